#pragma once
// Places on the screen, in pixels, for end-to-end tests.
namespace e2e {

struct Point {
    int x, y;
    bool operator==(const Point&) const = default;
};

struct Rect {
    int x, y, width, height;
    bool operator==(const Rect&) const = default;
};

}  // namespace e2e
