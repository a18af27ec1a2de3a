#pragma once
// Runs the whole program from its entry on the headless desktop, in virtual
// time. A test sets the desktop up, schedules its steps (pointer moves,
// presses, looks at what is shown), then calls Run(), which returns the
// program's exit code once the program has ended. The snowfall draws from
// the scripted random source (scripted_random.h), started from a fixed seed.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "imaging/imaging_counters.h"
#include "headless/headless_desktop.h"
#include "platform/mfc.h"
#include "snow/snow_window.h"

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;

    // A fresh desktop; steps scheduled after this run during Run().
    void Start(SIZE screen = {1920, 1080}, RECT workArea = {0, 0, 1920, 1040});
    int Run();

    void At(std::uint64_t time, std::function<void()> fn) { desktop.at(time, std::move(fn)); }
    void MoveAt(std::uint64_t time, POINT screen);
    void PressAt(std::uint64_t time);
    void ReleaseAt(std::uint64_t time);
    // Posts the close that the cross icon would.
    void CloseAt(std::uint64_t time);
    // Rests the pointer on a rabbit; the panel comes up 10 ms later.
    void HoverAt(std::uint64_t time);
    // Moves the pointer onto panel icon 0, 1 or 2.
    void MoveToIconAt(std::uint64_t time, int nIcon);

    // The program's windows and controls while it runs (from steps).
    static HWND Mascot();
    static CSnowWindow* Overlay();
    static CToolTipCtrl* ToolTip();
    static RECT WindowRect(HWND hwnd);
    // A screen point over an opaque pixel of the window's last surface, or (-1, -1).
    POINT OpaquePoint(HWND hwnd) const;
    // The centre of panel icon 0, 1 or 2 on screen, for the mascot at its place now.
    static POINT IconCentre(int nIcon);

    platform::headless::Desktop& desktop = platform::headless::Desktop::instance();
};
