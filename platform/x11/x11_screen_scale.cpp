// The scale the desktop asks for, read where it publishes it and followed
// while we run: the root's RESOURCE_MANAGER (xrdb, and GNOME's settings
// daemon for older programs) and the settings daemon's XSETTINGS. Whoever
// changes either, the windows are told their places anew in the program
// pixels of the new scale and redraw at it.
#include <X11/Xatom.h>

#include <algorithm>
#include <optional>

#include "core/input.h"
#include "x11/x11_platform.h"
#include "x11/x11_scale.h"

namespace platform::x11 {
namespace {

constexpr double kUnscaledDpi = 96;

// The whole value of an 8-bit property of `type`, or none.
std::optional<std::string> readBytes(Display* display, Window window, Atom property, Atom type) {
    Atom actualType;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::optional<std::string> bytes;
    // The length is in 32-bit units: far more than any resources hold.
    if (XGetWindowProperty(display, window, property, 0, 1 << 22, False, type, &actualType, &format, &count, &after,
                           &data) == Success &&
        actualType == type && format == 8 && data)
        bytes.emplace(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return bytes;
}

}  // namespace

// The settings daemon's value, else the resources', else none asked for.
double X11Backend::readScale() {
    std::optional<double> dpi;
    if (m_settingsOwner != None) {
        if (const auto blob =
                readBytes(m_display, m_settingsOwner, m_atoms.xsettingsSettings, m_atoms.xsettingsSettings))
            dpi = dpiFromSettings(reinterpret_cast<const unsigned char*>(blob->data()), blob->size());
    }
    if (!dpi) {
        if (const auto resources = readBytes(m_display, m_root, XA_RESOURCE_MANAGER, XA_STRING))
            dpi = dpiFromResources(*resources);
    }
    return scaleFromDpi(dpi.value_or(kUnscaledDpi));
}

// The daemon announces itself with a MANAGER message on the root and keeps
// its settings on the window that owns the selection; a window that goes
// away tells us so (DestroyNotify), a change of settings with a PropertyNotify.
// An owner gone before we select on it raises BadWindow, which is harmless.
void X11Backend::watchSettingsOwner() {
    m_settingsOwner = XGetSelectionOwner(m_display, m_atoms.xsettingsSelection);
    if (m_settingsOwner != None) XSelectInput(m_display, m_settingsOwner, PropertyChangeMask | StructureNotifyMask);
}

// A new scale: each window goes to its place at it (see placeAfterScale) on
// the root, at its size at that scale (see placeAtScale). Then the core
// hears of a new screen, and the windows redraw at the new scale.
void X11Backend::followScale() {
    const double scale = readScale();
    if (scale == m_scale) return;
    const RECT before = workArea();
    m_scale = scale;
    const RECT after = workArea();
    for (WindowRecord* record : allWindows()) {
        if (record->role == WindowRole::tooltip) continue;  // placed each time it shows
        input::windowMoved(record->hwnd, placeAfterScale(record->rect, before, after));
        placeAtScale(*record);
    }
    input::displayChanged();
}

}  // namespace platform::x11
