// A map from draw keys to the pixels they produced, which drops first the
// results that have gone longest unused.
#include "core/draw_memo.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <iterator>

#include "core/placed_picture.h"

namespace platform {
namespace {

// What the overlay's flakes draw again, turned or scaled: about 94 % of
// their draws at 1920 x 1080 and 95 % at 2560 x 1440 (bench/: OverlayTick),
// while a picture drawn at ever new angles costs no more than this.
constexpr std::size_t kBudget = 32u << 20;

std::uint32_t* row(cairo_surface_t* surface, int y) {
    return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface) +
                                            static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface));
}

}  // namespace

bool DrawKey::operator==(const DrawKey& other) const {
    return source == other.source && targetWidth == other.targetWidth && targetHeight == other.targetHeight &&
           x == other.x && y == other.y && width == other.width && height == other.height &&
           std::memcmp(world, other.world, sizeof world) == 0;
}

std::uint64_t DrawKey::made(std::uint64_t sourceContents) const {
    const auto u = [](int v) { return static_cast<std::uint64_t>(v); };
    std::uint64_t h = fingerprint({sourceContents, u(targetWidth), u(targetHeight), u(x), u(y), u(width), u(height)});
    for (double v : world) h = fingerprint({h, std::bit_cast<std::uint64_t>(v)});
    return h;
}

// One multiply a field: the map compares whole keys anyway, so this need
// not tell contents apart as surely as made() must, only spread them.
std::size_t DrawKeyHash::operator()(const DrawKey& key) const {
    const auto pair = [](int a, int b) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32 | static_cast<std::uint32_t>(b);
    };
    std::uint64_t h = key.source;
    const auto mix = [&h](std::uint64_t v) { h = (std::rotl(h, 5) ^ v) * 0x9e3779b97f4a7c15ull; };
    mix(pair(key.targetWidth, key.targetHeight));
    mix(pair(key.x, key.y));
    mix(pair(key.width, key.height));
    for (double v : key.world) mix(std::bit_cast<std::uint64_t>(v));
    return static_cast<std::size_t>(h ^ (h >> 29));
}

DrawMemo::DrawMemo(std::size_t budget) : m_budget(budget), m_last(m_entries.end()) {}

std::size_t DrawMemo::cost(const Result& result) const {
    return sizeof(Result) + result.pixels.size() * sizeof(std::uint32_t);
}

std::optional<DrawMemo::Box> DrawMemo::find(const DrawKey& key) {
    // A picture that owes a result is mostly drawn right after it was found:
    // then no look-up is needed, and the draw that it serves is counted once.
    if (m_last == m_entries.end() || !(m_last->key == key)) {
        auto found = m_index.find(key);
        if (found == m_index.end()) {
            ++m_misses;
            return std::nullopt;
        }
        ++m_hits;
        m_last = found->second;
    }
    m_last->used = true;
    return Box{m_last->left, m_last->top, m_last->width, m_last->height, m_last->pixels.data()};
}

bool DrawMemo::recall(const DrawKey& key, cairo_surface_t* target) {
    const std::optional<Box> box = find(key);
    if (!box) return false;
    cairo_surface_flush(target);
    for (int y = 0; y < box->height; y++)
        std::memcpy(row(target, box->top + y) + box->left, box->pixels + static_cast<std::ptrdiff_t>(y) * box->width,
                    static_cast<std::size_t>(box->width) * sizeof *box->pixels);
    cairo_surface_mark_dirty(target);
    return true;
}

void DrawMemo::remember(const DrawKey& key, cairo_surface_t* target) {
    if (m_index.count(key) != 0) return;
    const int width = cairo_image_surface_get_width(target);
    const int height = cairo_image_surface_get_height(target);
    cairo_surface_flush(target);

    // The box around the pixels that are not zero.
    int left = width, right = 0, top = height, bottom = 0;
    for (int y = 0; y < height; y++) {
        const std::uint32_t* pixels = row(target, y);
        int first = 0, last = width;
        while (first < last && pixels[first] == 0) first++;
        while (last > first && pixels[last - 1] == 0) last--;
        if (first == last) continue;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y + 1;
    }
    Result result;
    result.key = key;
    if (left < right) {
        result.left = left;
        result.top = top;
        result.width = right - left;
        result.height = bottom - top;
        result.pixels.reserve(static_cast<std::size_t>(result.width) * result.height);
        for (int y = top; y < bottom; y++)
            result.pixels.insert(result.pixels.end(), row(target, y) + left, row(target, y) + right);
    }

    const std::size_t size = cost(result);
    if (size > m_budget) return;
    while (m_bytes + size > m_budget) {
        const Entries::iterator oldest = std::prev(m_entries.end());
        if (oldest->used) {  // a second chance
            oldest->used = false;
            m_entries.splice(m_entries.begin(), m_entries, oldest);
            continue;
        }
        if (m_last == oldest) m_last = m_entries.end();
        m_bytes -= cost(*oldest);
        m_index.erase(oldest->key);
        m_entries.erase(oldest);
    }
    m_entries.push_front(std::move(result));
    m_index.emplace(key, m_entries.begin());
    m_bytes += size;
}

void DrawMemo::clear() {
    m_index.clear();
    m_entries.clear();
    m_last = m_entries.end();
    m_bytes = 0;
}

DrawMemo& drawMemo() {
    static DrawMemo memo(kBudget);
    return memo;
}

}  // namespace platform
