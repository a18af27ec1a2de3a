#pragma once
// A real X desktop for end-to-end tests: a private Xvfb (its own display
// number, so tests run side by side), bare or with openbox, with or without
// xcompmgr, a 40 px panel at the bottom; under the window managers of KDE
// (kwin_x11, compositing) and MATE (marco, compositing) with that panel;
// under i3 with its i3bar at the bottom; or XWayland under a headless sway.
// And the tivorel program on it.
#include <X11/Xlib.h>

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "geometry.h"
#include "process.h"
#include "program.h"

namespace e2e {

// BareWithoutShm: a server without MIT-SHM, as a remote display looks.
// OpenboxWithoutDamage: a server without the DAMAGE extension.
// I3: i3 publishes no work area; its i3bar, a dock of kI3bar pixels, takes the bottom.
// Sway: XWayland in a Wayland session, with no panel.
// OpenboxAt2x, OpenboxCompositedAt2x: a HiDPI screen, 3840 x 2160 with
// `Xft.dpi: 192` loaded by xrdb before the program starts, and a panel of
// twice the size.
enum class Session {
    Bare,
    BareWithoutShm,
    Openbox,
    OpenboxWithoutDamage,
    OpenboxComposited,
    KWin,
    I3,
    Marco,
    Sway,
    OpenboxAt2x,
    OpenboxCompositedAt2x
};
std::string sessionName(Session session);
// Test names and failures show the session by its name.
void PrintTo(Session session, std::ostream* os);

// Desktop programs that show icons over the whole screen, in a window of
// their own of type _NET_WM_WINDOW_TYPE_DESKTOP.
enum class IconDesktop { Pcmanfm, Xfdesktop };
std::string iconDesktopName(IconDesktop which);

class Sway;

class Desktop {
public:
    // The screen of every session at a scale of 1, in its pixels.
    static constexpr int kWidth = 1920;
    static constexpr int kHeight = 1080;
    static constexpr int kPanel = 40;  // reserved at the bottom of X servers: the work area ends at 1040
    static constexpr int kI3bar = 20;

    explicit Desktop(Session session);
    ~Desktop();

    // The session's screen in device pixels, and its scale: the program's
    // sizes and places (400 x 240, the icons) times scale() are the device
    // pixels the tests see.
    int width() const { return kWidth * m_scale; }
    int height() const { return kHeight * m_scale; }
    int scale() const { return m_scale; }
    Rect workArea() const;
    // A compositing manager blends the program's alpha (the snow is then in
    // a window over the screen, not on the desktop).
    bool composited() const { return m_composited; }
    // Loads `Xft.dpi: <dpi>` into the root's resources with xrdb, as a desktop's settings do.
    void setDpi(int dpi);
    // Plays a settings daemon (XSETTINGS) that publishes Xft/DPI: the first
    // call takes the selection and announces it, later ones change the
    // value; stopping destroys the daemon's window, as its end would.
    void setSettingsDpi(int dpi);
    void stopSettings();

    Display* display() const { return m_display; }
    const std::string& name() const { return m_name; }  // ":N"
    void stopServer();                                  // the X server goes away under the program

    // The program, with a stand-in xdg-open first on PATH, and `env`
    // ("NAME=value") added to its environment.
    void startProgram(const std::vector<std::string>& env = {});
    Process& program() { return m_program->process(); }
    std::string programErrors() const { return m_program->errors(); }
    std::vector<std::string> openedUrls() const { return m_program->openedUrls(); }

    // Viewable windows of the program (class "tivorel"), by size or name.
    Window findProgramWindow(int width, int height) const;
    Window findProgramWindow(const std::string& name) const;
    // Also unmapped: without a compositor the snow's window stays unmapped
    // (the snow falls on the desktop) but keeps the primary monitor's place.
    Window findProgramWindowShownOrNot(int width, int height) const;
    Rect rootRect(Window w) const;
    // Position in the root's stacking order (higher is above) of the
    // top-level window that holds `w`: a frame, or `w` itself.
    int stackingIndex(Window w) const;

    // A plain opaque window of one colour that reports button presses, with
    // no decorations where a window manager runs.
    Window makeSolidWindow(Rect rect, unsigned long rgb);
    // Gives the desktop (the root window) a plain colour, painted at once.
    void setRootBackground(unsigned long rgb);
    // Waits for the next press of the right button on `w`: how many presses
    // of the left came before it, or -1 when it does not come within `ms`.
    int leftPressesBeforeRight(Window w, int ms = 8000);
    // Gives `w` the keyboard focus as a user would: through the window
    // manager where one runs. The window that has the focus now.
    void focus(Window w);
    Window focused() const;

    // A native Wayland window of the same green, that takes the whole
    // output (sway tiles it). Sway only.
    void showNativeWindow();

    // Starts a desktop program of icons, in a home of its own (the same for
    // each start) with three files on its desktop, and waits for its
    // desktop window to show. One started before is stopped first.
    void startIcons(IconDesktop which);
    void stopIcons();
    Window desktopWindow() const;  // the viewable desktop window over the screen, or None

    // 0xRRGGBB pixels of the screen, row by row.
    std::vector<std::uint32_t> grab(Rect rect) const;
    // The whole screen as a PNG, for people to look at (X servers: import).
    void saveScreenshot(const std::string& path) const;

    // The pointer and its left button (or the right one), as a user's mouse
    // moves them: xdotool on X servers, sway's own cursor under Wayland.
    void movePointer(int x, int y) const;
    void pressButton(bool right = false) const;
    void releaseButton(bool right = false) const;
    void click(bool right = false) const;
    // A press and release sent at once, as a quick touchpad tap gives them;
    // and the button held as long as a person's click holds it.
    void instantClick() const;
    void personsClick() const;

    // RandR, through this connection: what it makes lasts as long as the
    // desktop. A new mode for the one output (at most kWidth x kHeight), and
    // RandR 1.5 monitors that replace the ones set before (none: the output's
    // own monitor alone).
    void setMode(int width, int height);
    struct Monitor {
        Rect rect;
        bool primary;
    };
    void setMonitors(const std::vector<Monitor>& monitors);

private:
    void xdotool(const std::vector<std::string>& args) const;
    void startWindowManager(Session session);

    int m_bottomPanel = 0;  // what the panel or dock takes at the bottom
    bool m_composited = false;
    bool m_wmRunning = false;
    std::string m_home;  // the window manager's own, made fresh for it

    std::unique_ptr<Sway> m_sway;  // or an Xvfb:
    std::unique_ptr<Process> m_server;
    std::vector<std::unique_ptr<Process>> m_helpers;  // window manager, compositor, native window
    std::unique_ptr<Program> m_program;
    std::unique_ptr<Process> m_icons;
    std::string m_iconsHome;
    Display* m_display = nullptr;
    std::string m_name;
    int m_scale = 1;
    Window m_settings = None;  // the settings daemon's window, while it plays one
    int m_settingsSerial = 0;
    std::vector<Atom> m_monitors;  // names of the monitors set by setMonitors
};

}  // namespace e2e
