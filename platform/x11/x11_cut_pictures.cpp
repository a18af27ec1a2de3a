/*
 * A cache of cut pictures, kept in least recently used order and keyed by picture contents. A hit
 * in get moves the entry to the front and stamps it with the current update. A miss cuts the
 * picture, puts it at the front and indexes it, then evicts from the back, while over budget,
 * entries last got in older updates. copyCut copies a cut's kept colours into an image.
 */
#include "x11/x11_cut_pictures.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "imaging/copy_pixels.h"
#include "x11/x11_pixels.h"

namespace platform::x11 {
namespace {

// What the allocator adds to each block it gives, about.
constexpr std::size_t kBlockOverhead = 16;

// What a kept cut takes of our memory: its two blocks of pixels and
// rectangles, its list node and its index node.
std::size_t bytesOf(const CutPicture& cut) {
    // Estimates, not measured sizes: the list node is the Entry with two links, and the index node
    // is its key with three pointer-sized words.
    const std::size_t listNode = sizeof(CutPicture) + 2 * sizeof(std::uint64_t) + 2 * sizeof(void*) + kBlockOverhead;
    const std::size_t indexNode = sizeof(std::uint64_t) + 3 * sizeof(void*) + kBlockOverhead;
    return listNode + indexNode + cut.colours.capacity() * sizeof(std::uint32_t) + kBlockOverhead +
           cut.shown.capacity() * sizeof(XRectangle) + kBlockOverhead;
}

}  // namespace

const CutPicture* CutPictures::get(const PlacedPicture& picture) {
    if (auto found = m_index.find(picture.contents); found != m_index.end()) {
        ++m_hits;
        // splice moves the node to the front without invalidating the iterator the index keeps.
        m_entries.splice(m_entries.begin(), m_entries, found->second);
        // Stamping it with this update keeps the eviction loop in cut from dropping it before the
        // update ends.
        found->second->update = m_update;
        return &found->second->picture;
    }
    ++m_misses;
    // Without memory for its cut, a picture is not shown this time.
    try {
        // A bad_alloc leaves the cache as it was: either nothing was added yet, or cut undid its
        // push_front.
        return cut(picture);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

const CutPicture* CutPictures::cut(const PlacedPicture& picture) {
    std::vector<std::uint32_t> pixels = placedPixels(picture);
    if (pixels.empty()) return nullptr;
    const int width = picture.rect.right - picture.rect.left;
    const int height = picture.rect.bottom - picture.rect.top;
    const SurfaceView view{pixels.data(), width * static_cast<int>(sizeof(std::uint32_t)), width, height};

    // bounds starts as the empty {width, height, 0, 0}, so the first shown rectangle sets all four
    // sides; with none shown it stays empty, left above right.
    CutPicture made{{width, height, 0, 0}, visibleRectangles(view, kHalfOpaque), {}, 0};
    made.shown.shrink_to_fit();  // grown row by row: half its room would go unused for as long as it is kept
    RECT& b = made.bounds;
    std::size_t count = 0;
    for (const XRectangle& r : made.shown) {
        b = {std::min<LONG>(b.left, r.x), std::min<LONG>(b.top, r.y), std::max<LONG>(b.right, r.x + r.width),
             std::max<LONG>(b.bottom, r.y + r.height)};
        count += static_cast<std::size_t>(r.width) * r.height;
    }
    made.colours.resize(count);
    std::uint32_t* to = made.colours.data();
    for (const XRectangle& r : made.shown)
        for (int y = r.y; y < r.y + r.height; ++y, to += r.width) unpremultiply(view.row(y) + r.x, to, r.width);
    made.bytes = bytesOf(made);

    m_entries.push_front({picture.contents, std::move(made), m_update});
    try {
        m_index[picture.contents] = m_entries.begin();
    } catch (const std::bad_alloc&) {
        m_entries.pop_front();  // kept in the index, or not at all
        throw;
    }
    m_bytes += m_entries.front().picture.bytes;
    while (m_bytes > m_budget && m_entries.back().update != m_update) drop(std::prev(m_entries.end()));
    return &m_entries.front().picture;
}

const CutPicture* CutPictures::kept(std::uint64_t contents) const {
    const auto found = m_index.find(contents);
    return found == m_index.end() ? nullptr : &found->second->picture;
}

void CutPictures::drop(Entries::iterator entry) {
    m_bytes -= entry->picture.bytes;
    m_index.erase(entry->contents);
    m_entries.erase(entry);
}

void CutPictures::clear() {
    m_entries.clear();
    m_index.clear();
    m_bytes = 0;
}

void copyCut(const CutPicture& cut, POINT at, const RECT& shown, XImage& image, std::vector<XRectangle>& clip) {
    const std::uint32_t* colours = cut.colours.data();
    for (const XRectangle& r : cut.shown) {
        const LONG left = at.x + r.x, top = at.y + r.y;
        const LONG x0 = std::max<LONG>(left, shown.left), x1 = std::min<LONG>(left + r.width, shown.right);
        const LONG y0 = std::max<LONG>(top, shown.top), y1 = std::min<LONG>(top + r.height, shown.bottom);
        if (x0 < x1 && y0 < y1) {
            for (LONG y = y0; y < y1; ++y)
                copyPixels(colours + (y - top) * r.width + (x0 - left),
                           reinterpret_cast<std::uint32_t*>(image.data + y * image.bytes_per_line) + x0, x1 - x0);
            clip.push_back({static_cast<short>(x0), static_cast<short>(y0), static_cast<unsigned short>(x1 - x0),
                            static_cast<unsigned short>(y1 - y0)});
        }
        // Advances by the whole rectangle even when clipped or skipped, to stay aligned with the
        // next rectangle's colours.
        colours += static_cast<std::size_t>(r.width) * r.height;
    }
}

}  // namespace platform::x11
