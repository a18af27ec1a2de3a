// The primary monitor (XRandR) and the part of it that panels leave free
// (_NET_WORKAREA, published by the window manager, else the docks' own
// struts); whether the X server is XWayland, inside a Wayland session.
#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <array>
#include <climits>
#include <string_view>

#include "core/input.h"
#include "core/window_table.h"
#include "x11/x11_platform.h"

namespace platform::x11 {

// RandR 1.5 monitors first (they also cover monitors made with
// `xrandr --setmonitor`): the one marked primary, else the first. Without
// them, the primary output's CRTC, else the first lit CRTC (no output is
// marked primary on Xvfb). Without XRandR, the whole root window.
RECT X11Backend::primaryMonitor() {
    RECT rect{0, 0, DisplayWidth(m_display, m_screen), DisplayHeight(m_display, m_screen)};
    if (!m_hasRandr) return rect;
    if (m_hasRandrMonitors) {
        int count = 0;
        if (XRRMonitorInfo* monitors = XRRGetMonitors(m_display, m_root, True, &count)) {
            const XRRMonitorInfo* chosen = count > 0 ? &monitors[0] : nullptr;
            for (int i = 0; i < count; ++i)
                if (monitors[i].primary) chosen = &monitors[i];
            if (chosen && chosen->width > 0 && chosen->height > 0)
                rect = {chosen->x, chosen->y, chosen->x + chosen->width, chosen->y + chosen->height};
            XRRFreeMonitors(monitors);
            if (chosen) return rect;
        }
    }
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(m_display, m_root);
    if (!resources) return rect;

    RRCrtc crtc = None;
    if (const RROutput primary = XRRGetOutputPrimary(m_display, m_root)) {
        if (XRROutputInfo* output = XRRGetOutputInfo(m_display, resources, primary)) {
            crtc = output->crtc;
            XRRFreeOutputInfo(output);
        }
    }
    for (int i = 0; crtc == None && i < resources->ncrtc; ++i) {
        if (XRRCrtcInfo* info = XRRGetCrtcInfo(m_display, resources, resources->crtcs[i])) {
            if (info->mode != None && info->noutput > 0) crtc = resources->crtcs[i];
            XRRFreeCrtcInfo(info);
        }
    }
    if (crtc != None) {
        if (XRRCrtcInfo* info = XRRGetCrtcInfo(m_display, resources, crtc)) {
            if (info->width > 0 && info->height > 0)
                rect = {info->x, info->y, info->x + static_cast<LONG>(info->width),
                        info->y + static_cast<LONG>(info->height)};
            XRRFreeCrtcInfo(info);
        }
    }
    XRRFreeScreenResources(resources);
    return rect;
}

// XWayland names itself with an extension (since 23.1) and, before that,
// names its outputs "XWAYLAND0", "XWAYLAND1", ...
bool X11Backend::insideWayland() {
    int opcode, event, error;
    if (XQueryExtension(m_display, "XWAYLAND", &opcode, &event, &error)) return true;
    if (!m_hasRandr) return false;
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(m_display, m_root);
    if (!resources) return false;
    bool found = false;
    for (int i = 0; !found && i < resources->noutput; ++i) {
        if (XRROutputInfo* output = XRRGetOutputInfo(m_display, resources, resources->outputs[i])) {
            found = std::string_view(output->name, output->nameLen).starts_with("XWAYLAND");
            XRRFreeOutputInfo(output);
        }
    }
    XRRFreeScreenResources(resources);
    return found;
}

// A new mode, or monitors added, removed or rearranged (a RandR screen change
// or a ConfigureNotify of the root). Windows stay where
// they are on the root, but the program's coordinates start at the primary
// monitor's corner, so each window is told its place anew before the core
// hears of the change.
void X11Backend::onScreenChange(XEvent& e) {
    XRRUpdateConfiguration(&e);
    const RECT primary = primaryMonitor();
    if (primary.left == m_primary.left && primary.top == m_primary.top && primary.right == m_primary.right &&
        primary.bottom == m_primary.bottom)
        return;
    m_primary = primary;
    m_origin = {primary.left, primary.top};
    m_desktopSnow->monitorChanged(primary);
    for (WindowRecord* record : allWindows()) {
        const POINT at = part(*record).position;
        input::windowMoved(record->hwnd, toScreen(at.x, at.y));
    }
    input::displayChanged();
}

SIZE X11Backend::screenSize() {
    const RECT m = primaryMonitor();
    return {programSize(m.right - m.left, m_scale), programSize(m.bottom - m.top, m_scale)};
}

RECT X11Backend::workArea() {
    RECT area = primaryMonitor();
    // _NET_WORKAREA has one x, y, width, height entry per desktop and spans
    // all monitors; the part of it on the primary monitor is ours.
    std::vector<long> desktop = readProperty32(m_display, m_root, m_atoms.netCurrentDesktop, XA_CARDINAL, 1);
    const long index = desktop.empty() ? 0 : desktop[0];
    const std::vector<long> entries =
        readProperty32(m_display, m_root, m_atoms.netWorkarea, XA_CARDINAL, 4 * (index + 1));
    if (index >= 0 && entries.size() >= static_cast<std::size_t>(4 * (index + 1))) {
        const long* e = &entries[4 * index];
        const RECT free{std::max<LONG>(area.left, e[0]), std::max<LONG>(area.top, e[1]),
                        std::min<LONG>(area.right, e[0] + e[2]), std::min<LONG>(area.bottom, e[1] + e[3])};
        if (free.left < free.right && free.top < free.bottom) area = free;
    } else {
        // Window managers that publish no work area (i3) still leave their
        // docks' reserved space to them.
        area =
            freeOfStruts(area, {DisplayWidth(m_display, m_screen), DisplayHeight(m_display, m_screen)}, dockStruts());
    }
    const POINT topLeft = toScreen(area.left, area.top), bottomRight = toScreen(area.right, area.bottom);
    return {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

// The struts of the docks shown. A dock is a top-level window, or a window
// manager's frame holds it, perhaps within a wrapper of its own.
std::vector<Strut> X11Backend::dockStruts() {
    std::vector<Strut> struts;
    findStruts(m_root, 0, struts);
    return struts;
}

void X11Backend::findStruts(Window window, int depth, std::vector<Strut>& struts) {
    constexpr int kDeepestDock = 3;  // root, frame, wrapper, dock
    if (depth > 0) {
        std::vector<long> strut = readProperty32(m_display, window, m_atoms.netWmStrutPartial, XA_CARDINAL, 12);
        if (strut.size() == 12) {
            struts.push_back({});
            std::copy(strut.begin(), strut.end(), struts.back().begin());
            return;
        }
        // The older form reserves whole edges.
        strut = readProperty32(m_display, window, m_atoms.netWmStrut, XA_CARDINAL, 4);
        if (strut.size() == 4) {
            constexpr long kWholeEdge = LONG_MAX;
            struts.push_back(
                {strut[0], strut[1], strut[2], strut[3], 0, kWholeEdge, 0, kWholeEdge, 0, kWholeEdge, 0, kWholeEdge});
            return;
        }
    }
    if (depth == kDeepestDock) return;
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(m_display, window, &root, &parent, &children, &count)) return;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(m_display, children[i], &attributes) && attributes.map_state == IsViewable)
            findStruts(children[i], depth + 1, struts);
    }
    if (children) XFree(children);
}

// Each strut takes a band along one edge of the root, over its span: the
// monitor loses what of the band falls on it.
RECT freeOfStruts(RECT monitor, SIZE root, const std::vector<Strut>& struts) {
    RECT free = monitor;
    const auto spans = [](long first, long last, LONG from, LONG to) { return first < to && last >= from; };
    for (const Strut& s : struts) {
        const auto [left, right, top, bottom] = std::array{s[0], s[1], s[2], s[3]};
        if (left > monitor.left && spans(s[4], s[5], monitor.top, monitor.bottom))
            free.left = std::max<LONG>(free.left, left);
        if (right > 0 && root.cx - right < monitor.right && spans(s[6], s[7], monitor.top, monitor.bottom))
            free.right = std::min<LONG>(free.right, root.cx - right);
        if (top > monitor.top && spans(s[8], s[9], monitor.left, monitor.right))
            free.top = std::max<LONG>(free.top, top);
        if (bottom > 0 && root.cy - bottom < monitor.bottom && spans(s[10], s[11], monitor.left, monitor.right))
            free.bottom = std::min<LONG>(free.bottom, root.cy - bottom);
    }
    return free.left < free.right && free.top < free.bottom ? free : monitor;
}

}  // namespace platform::x11
