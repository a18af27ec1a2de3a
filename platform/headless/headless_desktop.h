#pragma once
// The virtual desktop that tests, benchmarks and the demo recorder run the
// program on. It lives in memory with a virtual clock: when the program
// waits, the clock jumps to its next timer or to the next scripted step, so
// minutes of animation run in moments and every run is the same.
//
// Input is scripted: steps registered with at() run on the program's own
// thread when the clock reaches their time, and move or press the virtual
// pointer. Each pointer event goes to the topmost window whose pixel under
// the pointer is not fully transparent, never to a click-through window.
//
// A program that would wait with no timer and no step left, or past the
// time limit, makes the wait throw std::runtime_error instead of hanging.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/backend.h"
#include "platform/win32.h"

namespace platform {
struct WindowRecord;
}

namespace platform::headless {

// A picture of premultiplied ARGB32 pixels, top row first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    bool writePng(const std::string& path) const;
};

struct TooltipInfo {
    bool visible = false;
    std::string text;  // UTF-8
    RECT rect{};       // where the tip is drawn, screen (program) pixels
};

class Desktop {
public:
    static Desktop& instance();

    // Starts afresh: clock at 0, no steps, pointer at (0, 0), nothing
    // recorded, and an empty core (no windows, messages or timers).
    void reset(SIZE screen = {1920, 1080}, RECT workArea = {0, 0, 1920, 1040});
    // What lies under all windows in snapshots (default: mid grey).
    void setBackdrop(Image backdrop);
    // The screen takes a new size and work area while the program runs, as
    // after a change of mode (call from steps). Windows keep their place on
    // the screen.
    void changeScreen(SIZE screen, RECT workArea);
    // The screen's scale: device pixels per program pixel (default 1).
    // Surfaces and snapshots are in device pixels; the screen, the work
    // area, the pointer and the windows' places stay in program pixels.
    // Call before the program starts, or from steps as a change of scale.
    void changeScale(double scale);
    double scale() const { return m_scale; }

    std::uint64_t now() const { return m_now; }
    // Runs fn on the program's thread once the clock reaches `time`.
    void at(std::uint64_t time, std::function<void()> fn);
    // Moves the clock on without delivering anything, as a busy program would see it.
    void advance(std::uint64_t ms);
    // Waiting past this virtual time throws (default: one virtual hour).
    void setTimeLimit(std::uint64_t time) { m_timeLimit = time; }
    // Whether surfaces come with their placed pictures, as on an X desktop
    // without a compositor (default: no).
    void setTakesPictures(bool takes) { m_takesPictures = takes; }
    bool takesPictures() const { return m_takesPictures; }
    // Whether nothing a window shows can be seen, as the X desktop answers
    // for snow it cannot show above a window of icons (default: no).
    void setUnseen(HWND hwnd, bool unseen);
    bool unseen(HWND hwnd) const { return m_unseen.contains(hwnd); }

    // The pointer, acting at once (call these from steps).
    void movePointer(int x, int y);
    void pressButton();
    void releaseButton();
    POINT pointer() const { return m_pointer; }

    // The window that takes input at a point, or null.
    HWND windowAt(POINT screen) const;
    // Mapped windows, bottom to top.
    std::vector<HWND> stacking() const;
    // The last surface shown on a window (empty before the first).
    Image surfaceOf(HWND hwnd) const;
    int presentCount(HWND hwnd) const;
    // The composed desktop at device pixels: backdrop, then windows bottom
    // to top, then tooltips.
    Image snapshot() const;

    const std::vector<std::string>& openedUrls() const { return m_urls; }
    TooltipInfo tooltip() const;

    // The window creation that follows `after` more successful ones fails
    // (0: the next one). The next class registration fails.
    void failNextWindowCreation(int after = 0) { m_windowsBeforeFailure = after; }
    void failNextClassRegistration();

private:
    friend class HeadlessBackend;
    Desktop();
    ~Desktop();

    struct Step {
        std::uint64_t time;
        std::uint64_t order;
        std::function<void()> fn;
    };

    std::vector<const WindowRecord*> bottomToTop() const;
    // Reports the pointer to the window that takes it; button: 0 none, 1 press, -1 release.
    void deliverPointer(int button);
    // Runs the earliest step that is due; false when none is.
    bool runDueStep();

    SIZE m_screen{1920, 1080};
    RECT m_workArea{0, 0, 1920, 1040};
    double m_scale = 1;
    Image m_backdrop;
    std::uint64_t m_now = 0;
    std::uint64_t m_timeLimit = 3600 * 1000;
    bool m_takesPictures = false;
    std::set<HWND> m_unseen;
    std::uint64_t m_order = 0;
    std::vector<Step> m_steps;
    POINT m_pointer{0, 0};
    bool m_buttonDown = false;
    HWND m_grab = nullptr;            // the window pressed on, which has the pointer until the release
    int m_windowsBeforeFailure = -1;  // -1: no creation is to fail
    std::vector<std::string> m_urls;
};

// The desktop's part of a window: what the program last showed on it.
struct HeadlessWindow final : BackendWindow {
    bool mapped = false;
    int presents = 0;
    Image surface;
    DrawnArea drawn;          // of the surface shown
    bool asPictures = false;  // that surface came as placed pictures alone

    static HeadlessWindow* of(const WindowRecord* w);  // null for a null or unknown window
};

}  // namespace platform::headless
