#pragma once
// Program pixels and device pixels. The program works in program pixels (a
// 400 x 240 mascot, 5 px a tick); a screen of scale s shows s device pixels
// for each. One rule maps them, wherever the platform does:
//   a place goes to the device pixel nearest it:  floor(v * s + 0.5)
//   a size goes to its rounded product:            lround(v * s)
// so a picture drawn upright at its own size lands on whole device pixels
// at every scale (a flake never blurs by half a pixel), and a move by one
// program pixel moves by the same device pixels wherever it happens. Back
// from the device: a point lies in the program pixel that holds it, a size
// is its rounded quotient.
#include <algorithm>
#include <cmath>

namespace platform {

// Places far off any screen are held within half of int's range, so that
// no product overflows and sums of them still fit.
inline int heldInRange(double v) { return static_cast<int>(std::clamp(v, -1073741824.0, 1073741824.0)); }

inline int devicePlace(double programPlace, double scale) {
    return heldInRange(std::floor(programPlace * scale + 0.5));
}
inline int deviceSize(int programSize, double scale) { return heldInRange(std::round(programSize * scale)); }
inline int programPlace(double devicePlace, double scale) { return heldInRange(std::floor(devicePlace / scale)); }
inline int programSize(int deviceSize, double scale) { return heldInRange(std::round(deviceSize / scale)); }

}  // namespace platform
