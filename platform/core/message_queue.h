#pragma once
// The UI thread's message queue, window timers and the core's own
// deadlines (hover reports). GetMessageW waits on the backend until the
// earliest of them.
#include <cstdint>
#include <functional>

#include "platform/win32.h"

namespace platform {

using DeadlineId = std::uint64_t;

// Runs fn from the message loop once the clock reaches `time`.
DeadlineId addDeadline(std::uint64_t time, std::function<void()> fn);
void cancelDeadline(DeadlineId id);

// Stops every timer of a window that is going away.
void killTimersOf(HWND hwnd);

// Calls the window's procedure: the attached object's WindowProc, else the
// class's procedure. 0 for a handle that is not a live window.
LRESULT callWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// A new run starts with an empty queue and no timers or deadlines.
void resetMessageQueue();

}  // namespace platform
