/*
 * Interns every atom of kAtomNames in one XInternAtoms call and stores each result through the
 * table's member pointer into an Atoms value; also reads a window property of 32-bit items into
 * longs.
 */
#include "x11/x11_atoms.h"

#include <iterator>
#include <string>

namespace platform::x11 {

Atoms internAtoms(Display* display, int screen) {
    std::string names[std::size(kAtomNames)];
    char* pointers[std::size(kAtomNames)];
    for (std::size_t i = 0; i < std::size(kAtomNames); ++i) {
        names[i] = kAtomNames[i].name;
        // For a selection of one screen, the screen's number follows the name: on screen 0,
        // "_NET_WM_CM_S" becomes "_NET_WM_CM_S0".
        if (kAtomNames[i].perScreen) names[i] += std::to_string(screen);
        // Points into names[i], which is not changed again before XInternAtoms reads it.
        pointers[i] = names[i].data();
    }
    Atom interned[std::size(kAtomNames)];
    XInternAtoms(display, pointers, std::size(kAtomNames), False, interned);
    Atoms atoms{};
    for (std::size_t i = 0; i < std::size(kAtomNames); ++i) atoms.*kAtomNames[i].slot = interned[i];
    return atoms;
}

std::vector<long> readProperty32(Display* display, Window window, Atom property, Atom type, long maxItems) {
    Atom actualType;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::vector<long> items;
    if (XGetWindowProperty(display, window, property, 0, maxItems, False, type, &actualType, &format, &count, &after,
                           &data) == Success &&
        actualType == type && format == 32) {
        // Xlib hands 32-bit items over as C longs.
        const long* values = reinterpret_cast<const long*>(data);
        items.assign(values, values + count);
    }
    if (data) XFree(data);
    return items;
}

}  // namespace platform::x11
