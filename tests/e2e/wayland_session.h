#pragma once
// A desktop session on Wayland that the shared session checks run in: its
// compositor, the window below the program, and what differs between them:
// natively on the layer-shell (sway, KWin), with a panel along the bottom;
// or an X client of XWayland under mutter and GNOME Shell, which offer no
// layer-shell. Places are in the pointer's pixels: logical ones natively,
// XWayland's device pixels under mutter; the program's own pixels are px()
// of them.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "client.h"
#include "compositor.h"
#include "geometry.h"

namespace e2e {

// Debian 12's sway 1.7 and KWin 5.27, Debian 13's sway 1.10 and KWin 6.3
// (SwayNested: Debian 12's sway in a window of another); Debian 12's mutter
// 43 and GNOME Shell 43 (with tivorel's extension enabled, or not), and
// Debian 13's mutter 48.
enum class Desktop { Sway, KWin, SwayTrixie, KWinTrixie, SwayNested, Mutter43, Mutter48, Shell43, Shell43WithoutExtension };

// A desktop and its output's scale: 1 on 1920 x 1080, any other on 3840 x
// 2160 device pixels. `name` ends the tests' names.
struct Session {
    Desktop desktop;
    double scale;
    const char* name;
};
inline void PrintTo(const Session& session, std::ostream* os) { *os << session.name; }

class WaylandSession {
public:
    // The output at scale 1, in which the program chooses its desktop.
    static constexpr int kWidth = 1920;
    static constexpr int kHeight = 1080;

    // Why `session` cannot run on this machine; "" when it can.
    static std::string unavailable(const Session& session);
    static std::unique_ptr<WaylandSession> start(const Session& session);
    virtual ~WaylandSession() = default;

    virtual Compositor& compositor() const = 0;
    // What the program needs in its environment to show there.
    virtual std::vector<std::string> programEnv() const = 0;
    // A native window that logs the pointer events it gets, once it can
    // take them.
    virtual std::unique_ptr<Client> openNativeWindow() = 0;

    // The program's pixels in the pointer's.
    virtual int px(int programPixels) const = 0;
    // What a panel along the bottom takes (the mascot keeps clear of it).
    virtual int bottomPanel() const { return 0; }
    // Where the mascot belongs: the bottom-right corner above the panel.
    Rect home() const;
    // Under the snow alone, high on the output.
    virtual Rect sky() const = 0;
    // Points under the snow alone that clicks must pass.
    virtual std::vector<Point> snowPoints() const = 0;
    // The panel along the bottom, a client of its own; null where there is none.
    virtual Client* panel() const { return nullptr; }

    // The program is an X client of XWayland: it follows the pointer as
    // its own move loop does on every X desktop, and its snow's input
    // shape is the X server's to keep.
    virtual bool xwayland() const = 0;
    virtual bool snows() const { return true; }
    virtual std::string expectedErrors() const { return ""; }
    // A new window opens below the one last clicked (mutter's placement).
    virtual bool opensNewWindowsBelowTheLastClicked() const { return false; }
    // Keeps a screenshot for people to look at, where TIVOREL_E2E_SHOTS
    // names a directory and the compositor can save one.
    virtual void keepScreenshot(const std::string& name, const std::string& session) const;
};

}  // namespace e2e
