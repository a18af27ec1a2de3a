// Posted messages, timers and the message loop's wait.
//
// Order of service, as the program relies on: posted messages (input
// included) first; then the desktop's pending events and the core's own
// deadlines; WM_TIMER only when nothing else waits. A timer that is late
// by several periods yields one WM_TIMER, not a backlog: its next tick is
// counted from the moment it is delivered.
#include "core/message_queue.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "core/backend.h"
#include "core/window_table.h"
#include "platform/mfc.h"

namespace platform {
namespace {

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT period;
    std::uint64_t due;
};

struct Deadline {
    std::uint64_t time;
    DeadlineId id;
    std::function<void()> fn;
};

std::deque<MSG> g_posted;
bool g_quitPosted = false;
int g_quitCode = 0;
std::vector<Timer> g_timers;
std::vector<Deadline> g_deadlines;
DeadlineId g_nextDeadlineId = 1;

// The timers of a window that nobody can see wait: they neither tick nor
// wake the loop.
bool waits(const Timer& t) {
    WindowRecord* w = findWindow(t.hwnd);
    return w != nullptr && backend().unseen(*w);
}

std::uint64_t nextWake() {
    std::uint64_t wake = kNoDeadline;
    for (const Timer& t : g_timers)
        if (!waits(t)) wake = std::min(wake, t.due);
    for (const Deadline& d : g_deadlines) wake = std::min(wake, d.time);
    return wake;
}

// Runs the earliest deadline that is due; false when none is.
bool runDueDeadline(std::uint64_t now) {
    auto due = std::min_element(g_deadlines.begin(), g_deadlines.end(),
                                [](const Deadline& a, const Deadline& b) { return a.time < b.time; });
    if (due == g_deadlines.end() || due->time > now) return false;
    std::function<void()> fn = std::move(due->fn);
    g_deadlines.erase(due);
    fn();
    return true;
}

// The next message without waiting, or false.
bool nextMessage(MSG* msg, bool remove) {
    for (;;) {
        if (!g_posted.empty()) {
            *msg = g_posted.front();
            if (remove) g_posted.pop_front();
            return true;
        }
        if (g_quitPosted) {
            *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(g_quitCode), 0, 0, {0, 0}};
            if (remove) g_quitPosted = false;
            return true;
        }
        Backend& b = backend();
        b.waitEvents(0);  // take what the desktop has ready, without waiting
        if (!g_posted.empty()) continue;
        std::uint64_t now = b.now();
        if (runDueDeadline(now)) continue;

        Timer* due = nullptr;
        for (Timer& t : g_timers)
            if ((!due || t.due < due->due) && t.due <= now && !waits(t)) due = &t;
        if (!due) return false;
        *msg = MSG{due->hwnd, WM_TIMER, due->id, 0, static_cast<DWORD>(now), {0, 0}};
        if (remove) due->due = now + due->period;
        return true;
    }
}

}  // namespace

DeadlineId addDeadline(std::uint64_t time, std::function<void()> fn) {
    g_deadlines.push_back(Deadline{time, g_nextDeadlineId, std::move(fn)});
    return g_nextDeadlineId++;
}

void cancelDeadline(DeadlineId id) {
    std::erase_if(g_deadlines, [id](const Deadline& d) { return d.id == id; });
}

void killTimersOf(HWND hwnd) {
    std::erase_if(g_timers, [hwnd](const Timer& t) { return t.hwnd == hwnd; });
}

void resetMessageQueue() {
    g_posted.clear();
    g_quitPosted = false;
    g_quitCode = 0;
    g_timers.clear();
    g_deadlines.clear();
}

LRESULT callWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* w = findWindow(hwnd);
    if (w == nullptr) return 0;
    if (w->object != nullptr) return w->object->WindowProc(message, wParam, lParam);
    if (w->windowClass != nullptr && w->windowClass->wndProc != nullptr)
        return w->windowClass->wndProc(hwnd, message, wParam, lParam);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace platform

using namespace platform;

BOOL GetMessageW(LPMSG lpMsg, HWND, UINT, UINT) {
    while (!nextMessage(lpMsg, true)) backend().waitEvents(nextWake());
    return lpMsg->message != WM_QUIT;
}

BOOL PeekMessageW(LPMSG lpMsg, HWND, UINT, UINT, UINT wRemoveMsg) {
    return nextMessage(lpMsg, (wRemoveMsg & PM_REMOVE) != 0) ? TRUE : FALSE;
}

// There are no keyboard messages to translate into characters.
BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageW(const MSG* lpMsg) {
    if (lpMsg == nullptr) return 0;
    return callWindowProc(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

BOOL PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (hWnd != nullptr && findWindow(hWnd) == nullptr) return FALSE;
    g_posted.push_back(MSG{hWnd, Msg, wParam, lParam, static_cast<DWORD>(backend().now()), {0, 0}});
    return TRUE;
}

LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    return callWindowProc(hWnd, Msg, wParam, lParam);
}

void PostQuitMessage(int nExitCode) {
    g_quitPosted = true;
    g_quitCode = nExitCode;
}

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
    // Ticks arrive as WM_TIMER messages; timer procedures are not offered.
    if (findWindow(hWnd) == nullptr || lpTimerFunc != nullptr) return 0;
    UINT period = std::max<UINT>(uElapse, 10);  // the shortest period a timer has
    std::uint64_t due = backend().now() + period;
    for (Timer& t : g_timers) {
        if (t.hwnd == hWnd && t.id == nIDEvent) {
            t.period = period;
            t.due = due;
            return nIDEvent != 0 ? nIDEvent : 1;
        }
    }
    g_timers.push_back(Timer{hWnd, nIDEvent, period, due});
    return nIDEvent != 0 ? nIDEvent : 1;
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
    auto removed = std::erase_if(g_timers, [&](const Timer& t) { return t.hwnd == hWnd && t.id == uIDEvent; });
    return removed != 0 ? TRUE : FALSE;
}
