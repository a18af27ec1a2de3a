#pragma once
// A headless GNOME Shell (Debian 12's, 43) with XWayland: of mutter's line,
// so driven and seen as mutter is (see mutter.h). It wants a system bus, and
// quits where it finds logind's files but no logind there: it gets a private
// bus, in a mount namespace whose /run/dbus and /run/systemd are its own and
// empty. tivorel's GNOME extension is in the user's folder, enabled at the
// start or not, and a helper of the tests' own that lets them ask the shell
// what it sees (its D-Bus Eval, which only an unsafe shell answers). The
// shell starts in its overview, which is closed before the session is
// handed over.
#include "mutter.h"

namespace e2e {

class GnomeShell final : public Mutter {
public:
    static constexpr const char* kExtension = "tivorel-snow@daroz.example";

    GnomeShell(int width, int height, bool extensionEnabled);

    // As a user would, with gnome-extensions; returns once the extension's
    // name on the session bus has come or gone.
    void enableExtension(bool enable);
    bool extensionRuns() const;  // its name has an owner
    // What `javascript` gives in the shell, as JSON; throws when it throws.
    std::string eval(const std::string& javascript) const;

private:
    std::vector<std::string> findXEnv() const override;
};

}  // namespace e2e
