// A least-recently-used map from draw keys to the pixels they produced.
#include "core/draw_memo.h"

#include <bit>
#include <cstring>
#include <functional>

#include "core/placed_picture.h"

namespace platform {
namespace {

// What the overlay's turned flakes draw again within a spin, about 93 % of
// them at 1920 x 1080 and at 2560 x 1440 (bench/: OverlayTick), while a
// picture drawn at ever new angles costs no more than this.
constexpr std::size_t kBudget = 24u << 20;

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

// Every field mixed into every bit, as made() mixes them, with the source's
// version standing for its contents.
std::size_t DrawKeyHash::operator()(const DrawKey& key) const { return key.made(key.source); }

DrawMemo::DrawMemo(std::size_t budget) : m_budget(budget) {}

std::size_t DrawMemo::cost(const Result& result) const {
    return sizeof(Result) + result.rows.size() * sizeof(Span) + result.pixels.size() * sizeof(std::uint32_t);
}

bool DrawMemo::holds(const DrawKey& key) {
    auto found = m_index.find(key);
    if (found == m_index.end()) {
        ++m_misses;
        return false;
    }
    ++m_hits;
    m_entries.splice(m_entries.begin(), m_entries, found->second);
    return true;
}

bool DrawMemo::recall(const DrawKey& key, cairo_surface_t* target) {
    if (!holds(key)) return false;
    const Result& result = m_entries.front();
    cairo_surface_flush(target);
    const std::uint32_t* pixels = result.pixels.data();
    for (std::size_t y = 0; y < result.rows.size(); y++) {
        const Span span = result.rows[y];
        std::memcpy(row(target, result.top + static_cast<int>(y)) + span.left, pixels, span.width * sizeof *pixels);
        pixels += span.width;
    }
    cairo_surface_mark_dirty(target);
    return true;
}

void DrawMemo::remember(const DrawKey& key, cairo_surface_t* target) {
    const int width = cairo_image_surface_get_width(target);
    const int height = cairo_image_surface_get_height(target);
    if (m_index.count(key) != 0 || width > UINT16_MAX) return;
    cairo_surface_flush(target);

    Result result;
    result.key = key;
    for (int y = 0; y < height; y++) {
        const std::uint32_t* pixels = row(target, y);
        int left = 0, right = width;
        while (left < right && pixels[left] == 0) left++;
        while (right > left && pixels[right - 1] == 0) right--;
        if (result.rows.empty()) {
            if (left == right) continue;  // rows above the first pixel are left out
            result.top = y;
        }
        result.rows.push_back({static_cast<std::uint16_t>(left), static_cast<std::uint16_t>(right - left)});
        result.pixels.insert(result.pixels.end(), pixels + left, pixels + right);
    }
    while (!result.rows.empty() && result.rows.back().width == 0) result.rows.pop_back();
    result.rows.shrink_to_fit();
    result.pixels.shrink_to_fit();

    const std::size_t size = cost(result);
    if (size > m_budget) return;
    while (m_bytes + size > m_budget) {
        m_bytes -= cost(m_entries.back());
        m_index.erase(m_entries.back().key);
        m_entries.pop_back();
    }
    m_entries.push_front(std::move(result));
    m_index.emplace(key, m_entries.begin());
    m_bytes += size;
}

void DrawMemo::clear() {
    m_index.clear();
    m_entries.clear();
    m_bytes = 0;
}

DrawMemo& drawMemo() {
    static DrawMemo memo(kBudget);
    return memo;
}

}  // namespace platform
