// Gives the Wayland compositor's default seat a pointer device and keeps it
// until the compositor goes or this process is ended. A headless compositor
// has no input devices, and a seat without a pointer sends no pointer events
// to any client, XWayland included.
//
// With `FIFO WIDTH HEIGHT` it also moves and presses that pointer as a
// user's mouse would, through the compositor's own input path, from lines
// on the FIFO: `move X Y` (output pixels of a WIDTH x HEIGHT output),
// `down`, `up` (the left button; `right down`, `right up` the right one),
// and `size WIDTH HEIGHT` when the output's size changes. After each it prints how many it has done, once the
// compositor has had it. wlroots compositors (sway) offer a virtual
// pointer; KWin offers its fake input instead.
#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fake-input-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

struct Globals {
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* pointers = nullptr;
    org_kde_kwin_fake_input* fakeInput = nullptr;
};

void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals->seat)
        globals->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        globals->pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    else if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0)
        globals->fakeInput = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
}

void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener{onGlobal, onGlobalRemove};

// One command; false when it is not one.
bool perform(const Globals& g, zwlr_virtual_pointer_v1* pointer, const std::string& line, int& width, int& height) {
    int x, y;
    if (std::sscanf(line.c_str(), "size %d %d", &x, &y) == 2 && x > 0 && y > 0) {
        width = x;
        height = y;
        return true;
    }
    if (std::sscanf(line.c_str(), "move %d %d", &x, &y) == 2) {
        if (pointer) {
            zwlr_virtual_pointer_v1_motion_absolute(pointer, 0, x, y, width, height);
            zwlr_virtual_pointer_v1_frame(pointer);
        } else {
            org_kde_kwin_fake_input_pointer_motion_absolute(g.fakeInput, wl_fixed_from_int(x), wl_fixed_from_int(y));
        }
        return true;
    }
    const bool right = line.starts_with("right ");
    const std::string press = right ? line.substr(6) : line;
    if (press == "down" || press == "up") {
        const std::uint32_t pressed = press == "down" ? 1 : 0;
        const std::uint32_t button = right ? BTN_RIGHT : BTN_LEFT;
        if (pointer) {
            zwlr_virtual_pointer_v1_button(pointer, 0, button, pressed);
            zwlr_virtual_pointer_v1_frame(pointer);
        } else {
            org_kde_kwin_fake_input_button(g.fakeInput, button, pressed);
        }
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fputs("virtual_pointer: cannot connect to the Wayland display\n", stderr);
        return 1;
    }
    Globals g;
    wl_registry_add_listener(wl_display_get_registry(display), &kRegistryListener, &g);
    wl_display_roundtrip(display);
    zwlr_virtual_pointer_v1* pointer = nullptr;
    if (g.pointers)
        pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g.pointers, g.seat);
    else if (g.fakeInput)
        org_kde_kwin_fake_input_authenticate(g.fakeInput, "tivorel-e2e", "end-to-end tests");
    else {
        std::fputs("virtual_pointer: the compositor offers no virtual pointer nor fake input\n", stderr);
        return 1;
    }
    wl_display_roundtrip(display);
    if (argc != 4) {
        while (wl_display_dispatch(display) != -1) {}
        return 0;
    }

    // O_RDWR: the FIFO stays open between writers, so reads never see its end.
    const int commands = open(argv[1], O_RDWR | O_CLOEXEC);
    int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
    if (commands < 0 || width <= 0 || height <= 0) {
        std::fputs("virtual_pointer: usage: virtual_pointer [FIFO WIDTH HEIGHT]\n", stderr);
        return 1;
    }
    std::string pending;
    int done = 0;
    for (;;) {
        wl_display_flush(display);
        pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {commands, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue;
        if ((fds[0].revents & POLLIN) && wl_display_dispatch(display) == -1) return 0;
        if (fds[0].revents & (POLLHUP | POLLERR)) return 0;
        if (!(fds[1].revents & POLLIN)) continue;
        char chunk[256];
        const ssize_t got = read(commands, chunk, sizeof chunk);
        if (got <= 0) continue;
        pending.append(chunk, static_cast<std::size_t>(got));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!perform(g, pointer, line, width, height))
                std::fprintf(stderr, "virtual_pointer: not a command: %s\n", line.c_str());
            if (wl_display_roundtrip(display) == -1) return 0;
            std::printf("%d\n", ++done);
            std::fflush(stdout);
        }
    }
}
