#pragma once
// Pictures kept on the X server, each once, so that the overlay's snow is
// drawn on the desktop by copies instead of by sending pixels: each flake
// picture as its straight colours, and the region of its pixels of at least
// half opacity, both cut to that region's bounds. Most flakes look as they
// did a second ago, at another place. A region, unlike a clip mask, is
// turned into rectangles once, not at each draw.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>

#include "core/backend.h"

namespace platform::x11 {

struct ServerPicture {
    RECT bounds;            // of the shown pixels, in the picture; empty when none shows
    Pixmap colours;         // straight colours within the bounds, at the screen's depth
    XserverRegion visible;  // where the picture shows, relative to the bounds' corner
    std::size_t bytes;      // what it takes of the server's memory, about
};

class ServerPictures {
public:
    // The least recently used go first, to keep the server's memory for
    // them within `budget` bytes.
    explicit ServerPictures(std::size_t budget) : m_budget(budget) {}

    // Starts an update. A picture got since stays kept until the next one,
    // even past the budget, so that what an update draws is never dropped
    // while it draws.
    void beginUpdate() { ++m_update; }
    // The kept picture of `picture.contents`, made from its pixels if there
    // is none; null when it cannot be made.
    const ServerPicture* get(Display* display, Window root, const PlacedPicture& picture);
    // Frees every kept picture, and the means of making them.
    void clear(Display* display);

    std::size_t bytes() const { return m_bytes; }
    std::uint64_t hits() const { return m_hits; }
    std::uint64_t misses() const { return m_misses; }

private:
    struct Entry {
        std::uint64_t contents;
        ServerPicture picture;
        std::uint64_t update;  // the last one that got it
    };
    using Entries = std::list<Entry>;  // the most recently used first

    void drop(Display* display, Entries::iterator entry);

    std::size_t m_budget;
    std::size_t m_bytes = 0;
    std::uint64_t m_hits = 0;
    std::uint64_t m_misses = 0;
    std::uint64_t m_update = 0;
    Entries m_entries;
    std::unordered_map<std::uint64_t, Entries::iterator> m_index;
    GC m_gc = nullptr;  // uploads colours: no clip
};

}  // namespace platform::x11
