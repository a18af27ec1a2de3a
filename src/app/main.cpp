// The tivorel executable's entry. It answers --help and --version itself,
// before any display is opened, so both work in a terminal without one; with
// no arguments it hands over to the framework's entry, which runs the
// application object.
#include "platform/mfc.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

constexpr const char usage[] = "Usage: tivorel [--help | --version]\n";

constexpr const char help[] =
    "A family of rabbits plays in a small window at the bottom-right corner of\n"
    "the desktop, and snow falls over the whole primary screen.\n"
    "\n"
    "Rest the pointer on the rabbits for a panel of three icons: the first two\n"
    "open the maker's web site in your browser, the cross quits. Press anywhere\n"
    "else on the rabbits to drag them. The snow stays above your windows and\n"
    "lets every click through to them. Closing the rabbits from the window\n"
    "manager also quits.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Under Wayland (KDE Plasma, sway and other compositors that offer the\n"
    "layer-shell) it runs natively on $WAYLAND_DISPLAY; elsewhere, GNOME\n"
    "included, on the X11 display named by $DISPLAY. TIVOREL_BACKEND=wayland\n"
    "or TIVOREL_BACKEND=x11 forces one.\n";

// Ends what goes to stdout with text and reports whether it all got there, so
// that a full disk or a closed pipe is an error rather than a silent success.
int Print(const char* text) {
    std::fputs(text, stdout);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return EXIT_SUCCESS;
    std::fprintf(stderr, "tivorel: write error: %s\n", std::strerror(errno));
    return EXIT_FAILURE;
}

// GNU tools' convention for a command line they do not understand: one line
// that names the fault, the usage, and exit status 2.
int Reject(const char* what, std::string_view argument) {
    std::fprintf(stderr, "tivorel: %s '%.*s'\n%sTry 'tivorel --help' for more information.\n", what,
                 int(argument.size()), argument.data(), usage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (optionsEnded || argument.empty() || argument[0] != '-') return Reject("extra operand", argument);
        if (argument == "-h" || argument == "--help") {
            std::fputs(usage, stdout);
            return Print(help);
        }
        if (argument == "--version") return Print("tivorel " TIVOREL_VERSION "\n");
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        return Reject("unrecognized option", argument);
    }
    return AfxWinMain();
}
