/*
 * Helpers for the program fixture. Start resets the headless desktop, the seeded random source and
 * the imaging counters, and the *At helpers queue pointer and close steps on the desktop's clock.
 * Run enters the program through AfxWinMain. The lookups find the program's windows among the live
 * windows by the type of their MFC object.
 */
#include "program_fixture.h"

#include "core/window_table.h"
#include "scripted_random.h"

namespace {

// The snowfall's seed: every run shows the same flakes.
constexpr unsigned kSnowSeed = 4242;

// Returns the first live window whose permanent object is a T, or null; if several match, the
// order of liveWindows() decides.
template <class T>
T* FindObject() {
    for (HWND hwnd : platform::liveWindows()) {
        if (T* p = dynamic_cast<T*>(CWnd::FromHandlePermanent(hwnd))) return p;
    }
    return nullptr;
}

}  // namespace

void ProgramTest::SetUp() { Start(); }

void ProgramTest::Start(SIZE screen, RECT workArea) {
    desktop.reset(screen, workArea);
    // A test that forgets to end the program fails instead of running for an hour.
    desktop.setTimeLimit(120 * 1000);
    scripted_random::Reset(kSnowSeed);
    // The counters are zeroed on each Start, so checks of one startup and one shutdown count only
    // this run.
    platform::imagingCounters() = {};
}

int ProgramTest::Run() { return AfxWinMain(); }

void ProgramTest::MoveAt(std::uint64_t time, POINT screen) {
    At(time, [this, screen] { desktop.movePointer(screen.x, screen.y); });
}

void ProgramTest::PressAt(std::uint64_t time) {
    At(time, [this] { desktop.pressButton(); });
}

void ProgramTest::ReleaseAt(std::uint64_t time) {
    At(time, [this] { desktop.releaseButton(); });
}

void ProgramTest::CloseAt(std::uint64_t time) {
    At(time, [] { PostMessageW(Mascot(), WM_CLOSE, 0, 0); });
}

HWND ProgramTest::Mascot() {
    CWnd* pMain = AfxGetMainWnd();
    return pMain != nullptr ? pMain->m_hWnd : nullptr;
}

CSnowWindow* ProgramTest::Overlay() { return FindObject<CSnowWindow>(); }

CToolTipCtrl* ProgramTest::ToolTip() { return FindObject<CToolTipCtrl>(); }

RECT ProgramTest::WindowRect(HWND hwnd) {
    RECT rc{};
    GetWindowRect(hwnd, &rc);
    return rc;
}

void ProgramTest::HoverAt(std::uint64_t time) {
    At(time, [this] {
        POINT p = OpaquePoint(Mascot());
        ASSERT_NE(p.x, -1);
        desktop.movePointer(p.x, p.y);
    });
}

void ProgramTest::MoveToIconAt(std::uint64_t time, int nIcon) {
    At(time, [this, nIcon] {
        POINT p = IconCentre(nIcon);
        desktop.movePointer(p.x, p.y);
    });
}

POINT ProgramTest::OpaquePoint(HWND hwnd) const {
    platform::headless::Image surface = desktop.surfaceOf(hwnd);
    RECT rc = WindowRect(hwnd);
    // From the middle of the bottom half outwards, where the rabbits stand;
    // the surface is in device pixels, the screen in program pixels.
    const double scale = desktop.scale();
    const auto opaque = [&](int x, int y) {
        // Each program pixel is sampled at its centre: at scale 1.5, program pixel (10, 4) reads
        // device pixel (15, 6).
        const int dx = static_cast<int>((x + 0.5) * scale), dy = static_cast<int>((y + 0.5) * scale);
        return dx < surface.width && dy < surface.height && (surface.at(dx, dy) >> 24) == 0xFF;
    };
    const int width = static_cast<int>(rc.right - rc.left), height = static_cast<int>(rc.bottom - rc.top);
    // Tries rows from three quarters of the way down upward, and within each row tries columns
    // from the centre outwards, alternating right and left. For a 400 x 240 window, rows 180 up to
    // 61 are tried, each starting at column 200.
    for (int dy = 0; dy < height / 2; dy++) {
        for (int dx = 0; dx < width / 2; dx++) {
            for (int x : {width / 2 + dx, width / 2 - dx}) {
                int y = height * 3 / 4 - dy;
                if (opaque(x, y)) return POINT{rc.left + x, rc.top + y};
            }
        }
    }
    return POINT{-1, -1};
}

POINT ProgramTest::IconCentre(int nIcon) {
    RECT rc = WindowRect(Mascot());
    // Icon n starts 339 + 20n pixels from the left edge and 6 from the top, and its centre lies 8
    // further each way, so icon 2 is at (387, 14) from the corner.
    return POINT{rc.left + 339 + 20 * nIcon + 8, rc.top + 6 + 8};
}
