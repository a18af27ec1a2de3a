#pragma once
// For the tests' Wayland clients: every pointer event the client gets,
// printed on stdout as `enter X Y`, `leave`, `press X Y` and `release X Y`
// (the left button; `right X Y` for a press of the right one) in its own
// pixels. The only sure sign that a click reached a client.
#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>

namespace e2e {

// Prints a line, flushed at once: the tests read it while the client runs.
inline void say(const char* what, wl_fixed_t x, wl_fixed_t y) {
    std::printf("%s %d %d\n", what, wl_fixed_to_int(x), wl_fixed_to_int(y));
    std::fflush(stdout);
}
inline void say(const char* what) {
    std::printf("%s\n", what);
    std::fflush(stdout);
}

// Follows the seat's pointer from when it is made.
struct PointerLog {
    explicit PointerLog(wl_seat* seat);

    wl_pointer* pointer = nullptr;
    wl_fixed_t x = 0;
    wl_fixed_t y = 0;
};

inline PointerLog& pointerLogOf(void* data) { return *static_cast<PointerLog*>(data); }

inline const wl_pointer_listener kPointerLogListener{
    [](void* data, wl_pointer*, std::uint32_t, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
        pointerLogOf(data).x = x;
        pointerLogOf(data).y = y;
        say("enter", x, y);
    },
    [](void*, wl_pointer*, std::uint32_t, wl_surface*) { say("leave"); },
    [](void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
        pointerLogOf(data).x = x;
        pointerLogOf(data).y = y;
    },
    [](void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button, std::uint32_t state) {
        const PointerLog& log = pointerLogOf(data);
        const bool pressed = state == WL_POINTER_BUTTON_STATE_PRESSED;
        if (button == BTN_LEFT) say(pressed ? "press" : "release", log.x, log.y);
        if (button == BTN_RIGHT && pressed) say("right", log.x, log.y);
    },
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {},  // axis
    nullptr, nullptr, nullptr, nullptr, nullptr};                        // version 5 and later

inline const wl_seat_listener kPointerLogSeatListener{
    [](void* data, wl_seat* seat, std::uint32_t capabilities) {
        PointerLog& log = pointerLogOf(data);
        if ((capabilities & WL_SEAT_CAPABILITY_POINTER) && !log.pointer) {
            log.pointer = wl_seat_get_pointer(seat);
            wl_pointer_add_listener(log.pointer, &kPointerLogListener, &log);
        }
    },
    nullptr};  // name: version 2

inline PointerLog::PointerLog(wl_seat* seat) {
    if (seat) wl_seat_add_listener(seat, &kPointerLogSeatListener, this);
}

}  // namespace e2e
