#pragma once
// The live windows of the process: one record per window with its class,
// styles, owner, place, the object attached to it and the desktop's own part
// of it. Handles are never reused, so a stale handle simply finds nothing.
#include <memory>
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

// What a window is for, told by the core from its styles, so that each
// desktop shows it by its role instead of guessing from the styles.
enum class WindowRole {
    ordinary,  // takes pointer input where its pixels show
    overlay,   // click-through: no pixel takes pointer input; may go over the whole screen
    tooltip,   // a tooltip window: never focused, above everything
};

struct WindowRecord {
    HWND hwnd;
    const WindowClass* windowClass;  // null for the tooltip windows
    DWORD style;
    DWORD exStyle;
    HWND owner;         // null for an unowned window
    RECT rect;          // screen pixels
    CWnd* object;       // attached framework object, or null
    std::string title;  // UTF-8
    // What the desktop must do for the window, from its styles.
    bool topmost;       // above ordinary windows
    bool toolWindow;    // kept off the taskbar and pager
    bool clickThrough;  // no pixel takes pointer input
    WindowRole role;
    bool destroying = false;
    std::unique_ptr<BackendWindow> backend;  // made by Backend::createWindow
};

// Makes a window and attaches the object to it (which may be null). A null
// class name makes a tooltip window. Null when the class is unknown, the
// owner is gone or the desktop refuses the window.
HWND createWindow(CWnd* object, DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int width,
                  int height, HWND owner);
// Registers a class; true also when it is already registered.
bool registerClass(const WNDCLASSW& wc);
// Lets tests make the next class registration fail.
void failNextClassRegistration();

// The live window for a handle, or null.
WindowRecord* findWindow(HWND hwnd);
// Live windows in creation order.
std::vector<WindowRecord*> allWindows();
std::vector<HWND> liveWindows();
// Moves a window and tells the backend (pointer-driven moves, positioned updates).
void moveWindowTo(HWND hwnd, int x, int y);
// Shows a surface on a window and records its new size: `size` in program
// pixels, the surface's device pixels at its scale.
void presentSurface(HWND hwnd, const SurfaceView& surface, const DrawnArea& drawn, SIZE size);
// Takes a window off the screen until its next surface.
void hideWindow(HWND hwnd);
void setWindowTitle(HWND hwnd, const std::string& utf8);

}  // namespace platform
