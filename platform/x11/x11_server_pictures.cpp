/*
 * Keeps flake pictures on the X server, each under its contents key, in a list ordered by last use
 * with a hash index from key to list position. get either finds a kept picture and moves it to the
 * front, or builds one from the placed pixels and adds it at the front. Building uploads a colours
 * pixmap and an XFixes region covering only the pixels that show. After each addition, entries are
 * dropped from the back while the byte total is over budget. drop and clear free the server
 * objects and keep both containers and the byte total in step.
 */
#include "x11/x11_server_pictures.h"

#include <algorithm>
#include <vector>

#include "x11/x11_platform.h"

namespace platform::x11 {

const ServerPicture* ServerPictures::get(Display* display, Window root, const PlacedPicture& picture) {
    if (auto found = m_index.find(picture.contents); found != m_index.end()) {
        ++m_hits;
        // splice moves the node without invalidating the iterator that m_index holds for it.
        m_entries.splice(m_entries.begin(), m_entries, found->second);
        // Stamping with the current update keeps this entry out of the eviction loop until
        // beginUpdate advances m_update.
        found->second->update = m_update;
        return &found->second->picture;
    }
    ++m_misses;
    std::vector<std::uint32_t> pixels = placedPixels(picture);
    if (pixels.empty()) return nullptr;
    const int width = picture.rect.right - picture.rect.left;
    const int height = picture.rect.bottom - picture.rect.top;
    const auto shows = [&](int x, int y) {
        return (pixels[static_cast<std::size_t>(y) * width + x] >> 24) >= kHalfOpaque;
    };
    // Bounds start inverted at {width, height, 0, 0} so the min and max below can only shrink them
    // onto the shown pixels. For a 10 x 8 picture showing only x 3 to 5 on row 2, they end at {3,
    // 2, 6, 3}. When no pixel shows, left stays above right.
    ServerPicture made{{width, height, 0, 0}, None, None, sizeof(ServerPicture)};
    RECT& b = made.bounds;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (shows(x, y))
                b = {std::min<LONG>(b.left, x), std::min<LONG>(b.top, y), std::max<LONG>(b.right, x + 1),
                     std::max<LONG>(b.bottom, y + 1)};

    // When nothing shows, the entry is still kept, holding no pixmap or region, so later lookups
    // hit instead of rescanning.
    if (b.left < b.right) {
        const int w = b.right - b.left, h = b.bottom - b.top;
        // The bitmap layout of XCreateBitmapFromData: rows padded to whole
        // bytes, the leftmost pixel in the lowest bit.
        const int rowBytes = (w + 7) / 8;
        std::vector<char> maskBits(static_cast<std::size_t>(rowBytes) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (shows(b.left + x, b.top + y))
                    maskBits[static_cast<std::size_t>(y) * rowBytes + x / 8] |= 1 << (x % 8);
        // This comes after the mask, which is already taken from the alpha of the pixels as given.
        unpremultiply(pixels.data(), pixels.data(), static_cast<int>(pixels.size()));

        const Pixmap mask = XCreateBitmapFromData(display, root, maskBits.data(), w, h);
        if (!mask) return nullptr;
        made.visible = XFixesCreateRegionFromBitmap(display, mask);
        XFreePixmap(display, mask);
        if (!m_gc) m_gc = XCreateGC(display, root, 0, nullptr);
        made.colours = XCreatePixmap(display, root, w, h, DefaultDepth(display, DefaultScreen(display)));
        putStraightPixels(display, made.colours, m_gc, pixels.data(), width, height,
                          {static_cast<short>(b.left), static_cast<short>(b.top), static_cast<unsigned short>(w),
                           static_cast<unsigned short>(h)},
                          0, 0);
        made.bytes += static_cast<std::size_t>(w) * h * sizeof(std::uint32_t) + maskBits.size();
    }

    m_entries.push_front({picture.contents, made, m_update});
    m_index[picture.contents] = m_entries.begin();
    m_bytes += made.bytes;
    while (m_bytes > m_budget && m_entries.back().update != m_update) drop(display, std::prev(m_entries.end()));
    return &m_entries.front().picture;
}

void ServerPictures::drop(Display* display, Entries::iterator entry) {
    if (entry->picture.colours) XFreePixmap(display, entry->picture.colours);
    if (entry->picture.visible) XFixesDestroyRegion(display, entry->picture.visible);
    // The size recorded at creation is subtracted, so m_bytes matches the sum over the kept
    // entries.
    m_bytes -= entry->picture.bytes;
    m_index.erase(entry->contents);
    m_entries.erase(entry);
}

void ServerPictures::clear(Display* display) {
    while (!m_entries.empty()) drop(display, m_entries.begin());
    // The GC is made lazily by get, so it may not exist here.
    if (m_gc) XFreeGC(display, m_gc);
    m_gc = nullptr;
}

}  // namespace platform::x11
