#pragma once
// The live windows of the process: their class, styles, owner, place and
// the object attached to them. Handles are never reused, so a stale handle
// simply finds nothing.
#include <string>
#include <vector>

#include "core/backend.h"
#include "platform/win32.h"

class CWnd;

namespace platform {

struct WindowClass {
    std::wstring name;
    UINT style;
    WNDPROC wndProc;
};

struct WindowRecord {
    HWND hwnd;
    const WindowClass* windowClass;  // null for the tooltip windows
    DWORD style;
    DWORD exStyle;
    HWND owner;
    RECT rect;               // screen pixels
    CWnd* object;            // attached framework object, or null
    bool presented = false;  // a surface has been shown
    bool destroying = false;
};

// Makes a window and attaches the object to it (which may be null). A null
// class name makes a tooltip window. Null when the class is unknown, the
// owner is gone or the desktop refuses the window.
HWND createWindow(CWnd* object, DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y,
                  int width, int height, HWND owner);
// Registers a class; true also when it is already registered.
bool registerClass(const WNDCLASSW& wc);
// Lets tests make the next class registration fail.
void failNextClassRegistration();

// The live window for a handle, or null.
WindowRecord* findWindow(HWND hwnd);
// Live windows in creation order.
std::vector<HWND> liveWindows();
// Moves a window and tells the backend (pointer-driven moves, positioned updates).
void moveWindowTo(HWND hwnd, int x, int y);
// Shows a surface on a window and records its new size.
void presentSurface(HWND hwnd, const SurfaceView& surface);

}  // namespace platform
