#pragma once
// What backends report to the core. Positions are screen pixels; `target`
// is the window that takes the pointer there (whose input shape is under it,
// or that holds the pointer while a button is down), or null.
#include <cstdint>

#include "platform/win32.h"

namespace platform::input {

void pointerMoved(HWND target, POINT screen, std::uint64_t time);
void buttonChanged(HWND target, bool pressed, POINT screen, std::uint64_t time);
// The window manager moved a window.
void windowMoved(HWND hwnd, POINT topLeft);
// The user asked the window manager to close a window.
void closeRequested(HWND hwnd);
// The primary screen or its work area changed (a new mode, monitors added,
// removed or rearranged); the backend has already reported where each window
// now lies in the new screen coordinates.
void displayChanged();

}  // namespace platform::input
