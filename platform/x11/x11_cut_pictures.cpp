#include "x11/x11_cut_pictures.h"

#include <algorithm>

#include "x11/x11_platform.h"

namespace platform::x11 {

const CutPicture* CutPictures::get(const PlacedPicture& picture) {
    if (auto found = m_index.find(picture.contents); found != m_index.end()) {
        ++m_hits;
        m_entries.splice(m_entries.begin(), m_entries, found->second);
        found->second->update = m_update;
        return &found->second->picture;
    }
    ++m_misses;
    std::vector<std::uint32_t> pixels = placedPixels(picture);
    if (pixels.empty()) return nullptr;
    const int width = picture.rect.right - picture.rect.left;
    const int height = picture.rect.bottom - picture.rect.top;
    const SurfaceView view{pixels.data(), width * static_cast<int>(sizeof(std::uint32_t)), width, height};

    CutPicture made{{width, height, 0, 0}, visibleRectangles(view, kHalfOpaque), {}, sizeof(CutPicture)};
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
    made.bytes += made.colours.size() * sizeof(std::uint32_t) + made.shown.size() * sizeof(XRectangle);

    m_entries.push_front({picture.contents, std::move(made), m_update});
    m_index[picture.contents] = m_entries.begin();
    m_bytes += m_entries.front().picture.bytes;
    while (m_bytes > m_budget && m_entries.back().update != m_update) drop(std::prev(m_entries.end()));
    return &m_entries.front().picture;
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

}  // namespace platform::x11
