#pragma once
// What the snow drawn on the desktop needs of the backend's connection to
// the X server: handed over once it is open, and valid until it closes.
#include <X11/Xlib.h>

#include <functional>

#include "x11/x11_atoms.h"

namespace platform::x11 {

struct DesktopConnection {
    Display* display;
    int screen;
    Window root;
    const Atoms* atoms;
    bool hasComposite;  // Composite with DAMAGE: a desktop window can be covered
    int damageEvent;    // DAMAGE's first event number
    // Whether a window is one of the program's own, never a desktop window.
    std::function<bool(Window)> ours;
};

}  // namespace platform::x11
