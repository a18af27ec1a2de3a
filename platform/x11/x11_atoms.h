#pragma once
// The atoms the backend speaks, interned in one round trip at connection
// time from one table of slots and names, so that the two cannot drift apart.
#include <X11/Xlib.h>

#include <vector>

namespace platform::x11 {

struct Atoms {
    Atom utf8String;
    Atom netWmName;
    Atom netWmState;
    Atom netWmStateAbove;
    Atom netWmStateSkipTaskbar;
    Atom netWmStateSkipPager;
    Atom netWmWindowType;
    Atom netWmWindowTypeNormal;
    Atom netWmWindowTypeUtility;
    Atom netWmWindowTypeTooltip;
    Atom netWmWindowTypeDesktop;
    Atom netClientList;
    Atom netWmPid;
    Atom motifWmHints;
    Atom netSupportingWmCheck;
    Atom netSupported;
    Atom netWmMoveresize;
    Atom netWorkarea;
    Atom netWmStrut;
    Atom netWmStrutPartial;
    Atom netCurrentDesktop;
    Atom netWmCm;  // _NET_WM_CM_S<screen>: owned by the running compositor
    Atom wmProtocols;
    Atom wmDeleteWindow;
    Atom wmTakeFocus;
    Atom mutterVersion;  // on the window that names the manager, where mutter is one
    Atom xwaylandAllowCommits;
    Atom xsettingsSelection;  // _XSETTINGS_S<screen>: owned by the running settings daemon
    Atom xsettingsSettings;
    Atom manager;  // the client message that announces a new owner of such a selection
};

// One atom: where it goes and its name; a selection of one screen has the
// screen's number after the name.
struct AtomName {
    Atom Atoms::*slot;
    const char* name;
    bool perScreen = false;
};

inline constexpr AtomName kAtomNames[] = {
    {&Atoms::utf8String, "UTF8_STRING"},
    {&Atoms::netWmName, "_NET_WM_NAME"},
    {&Atoms::netWmState, "_NET_WM_STATE"},
    {&Atoms::netWmStateAbove, "_NET_WM_STATE_ABOVE"},
    {&Atoms::netWmStateSkipTaskbar, "_NET_WM_STATE_SKIP_TASKBAR"},
    {&Atoms::netWmStateSkipPager, "_NET_WM_STATE_SKIP_PAGER"},
    {&Atoms::netWmWindowType, "_NET_WM_WINDOW_TYPE"},
    {&Atoms::netWmWindowTypeNormal, "_NET_WM_WINDOW_TYPE_NORMAL"},
    {&Atoms::netWmWindowTypeUtility, "_NET_WM_WINDOW_TYPE_UTILITY"},
    {&Atoms::netWmWindowTypeTooltip, "_NET_WM_WINDOW_TYPE_TOOLTIP"},
    {&Atoms::netWmWindowTypeDesktop, "_NET_WM_WINDOW_TYPE_DESKTOP"},
    {&Atoms::netClientList, "_NET_CLIENT_LIST"},
    {&Atoms::netWmPid, "_NET_WM_PID"},
    {&Atoms::motifWmHints, "_MOTIF_WM_HINTS"},
    {&Atoms::netSupportingWmCheck, "_NET_SUPPORTING_WM_CHECK"},
    {&Atoms::netSupported, "_NET_SUPPORTED"},
    {&Atoms::netWmMoveresize, "_NET_WM_MOVERESIZE"},
    {&Atoms::netWorkarea, "_NET_WORKAREA"},
    {&Atoms::netWmStrut, "_NET_WM_STRUT"},
    {&Atoms::netWmStrutPartial, "_NET_WM_STRUT_PARTIAL"},
    {&Atoms::netCurrentDesktop, "_NET_CURRENT_DESKTOP"},
    {&Atoms::netWmCm, "_NET_WM_CM_S", true},
    {&Atoms::wmProtocols, "WM_PROTOCOLS"},
    {&Atoms::wmDeleteWindow, "WM_DELETE_WINDOW"},
    {&Atoms::wmTakeFocus, "WM_TAKE_FOCUS"},
    {&Atoms::mutterVersion, "_MUTTER_VERSION"},
    {&Atoms::xwaylandAllowCommits, "_XWAYLAND_ALLOW_COMMITS"},
    {&Atoms::xsettingsSelection, "_XSETTINGS_S", true},
    {&Atoms::xsettingsSettings, "_XSETTINGS_SETTINGS"},
    {&Atoms::manager, "MANAGER"},
};

// Every atom of the table, for `screen`.
Atoms internAtoms(Display* display, int screen);

// A property of 32-bit items of `type`, at most `maxItems` of them: empty
// when it is missing or of another type or format.
std::vector<long> readProperty32(Display* display, Window window, Atom property, Atom type, long maxItems);

}  // namespace platform::x11
