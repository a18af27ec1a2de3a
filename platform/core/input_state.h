#pragma once
// The core's view of the pointer: which window it is over, hover and leave
// requests, double clicks and a window move in progress.
#include "platform/win32.h"

namespace platform {

// The pointer's last known place, in screen pixels.
POINT pointerScreenPosition();
// Starts moving the window with the pointer while the button stays down.
void beginWindowMove(HWND hwnd);
// Drops every reference to a window that is going away.
void forgetWindowInput(HWND hwnd);
// A new run starts with no requests and nothing pressed.
void resetInput();

}  // namespace platform
