#pragma once
// The overlay's flake pictures as the desktop shows them, each made once:
// cut to the pixels of at least half opacity, in their straight colours.
// Most flakes look as they did a second ago, at another place, so an update
// of the snow on the desktop only copies kept pixels.
#include <X11/Xlib.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

#include "imaging/placed_picture.h"

namespace platform::x11 {

struct CutPicture {
    RECT bounds;                    // of the shown pixels, in the picture; empty when none shows
    std::vector<XRectangle> shown;  // where it shows, in the picture: YX-banded
    // The straight colours of each shown rectangle in turn, row by row:
    // only what shows is kept, about half of the bounds for a flake.
    std::vector<std::uint32_t> colours;
    std::size_t bytes;  // what it takes of our memory, its nodes in the cache included
};

// Copies the pixels of `cut` placed at `at` into `image` (32 bits a pixel),
// within `shown`, over what is there, and adds the rectangles they fill to
// `clip`.
void copyCut(const CutPicture& cut, POINT at, const RECT& shown, XImage& image, std::vector<XRectangle>& clip);

class CutPictures {
public:
    // The least recently used go first, to keep the memory for them within
    // `budget` bytes.
    explicit CutPictures(std::size_t budget) : m_budget(budget) {}

    // Starts an update. A picture got since stays kept until the next one,
    // even past the budget, so that what an update draws is never dropped
    // while it draws.
    void beginUpdate() { ++m_update; }
    // The cut of `picture.contents`, made from its pixels if there is none
    // kept; null without memory for it.
    const CutPicture* get(const PlacedPicture& picture);
    // The cut of `contents` if it is kept, as a picture got before: no use
    // is counted.
    const CutPicture* kept(std::uint64_t contents) const;
    void clear();
    // A new budget, followed from the next cut made on.
    void setBudget(std::size_t budget) { m_budget = budget; }

    std::uint64_t hits() const { return m_hits; }
    std::uint64_t misses() const { return m_misses; }

private:
    const CutPicture* cut(const PlacedPicture& picture);  // made and kept; throws without memory
    struct Entry {
        std::uint64_t contents;
        CutPicture picture;
        std::uint64_t update;  // the last one that got it
    };
    using Entries = std::list<Entry>;  // the most recently used first

    void drop(Entries::iterator entry);

    std::size_t m_budget;
    std::size_t m_bytes = 0;
    std::uint64_t m_hits = 0;
    std::uint64_t m_misses = 0;
    std::uint64_t m_update = 0;
    Entries m_entries;
    std::unordered_map<std::uint64_t, Entries::iterator> m_index;
};

}  // namespace platform::x11
