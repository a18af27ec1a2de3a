// A map from draw keys to the pixels they produced, which drops first the
// results that have gone longest unused.
#include "imaging/draw_memo.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <iterator>
#include <new>

#include "imaging/copy_pixels.h"
#include "imaging/fingerprint.h"

namespace platform {
namespace {

// The overlay's working set: 10 spinning templates at 21 sizes and 36
// angles, about 7,400 results at 1920 x 1080. Kept row by row without
// their zeros they take about 17 MiB with each result's nodes (23 MiB as
// whole boxes). With 18 MiB about 93 % of the flakes' turns and copies are
// found again (92 % with 16 MiB, 77 % with 14; 96 % with 64, which it
// fills as well, since rarer draws keep coming); a picture drawn at ever
// new angles costs no more than this.
constexpr std::size_t kBudget = 18u << 20;
// The same budget at every scale. On a denser screen each result takes
// the square of the scale in pixels, and the working set with it: at
// 3840 x 2160 and scale 2 (BM_OverlayTick/1920/1080/200) 93 % are found
// with 72 MiB, 59 % with 36 and 38 % with 18, and each draw found saves
// about as much as any other. Growing the budget with the scale would take
// half again the program's memory there to save a tenth of a core; the
// share of the working set that this budget keeps still pays its way.
// A flake's result is a few KiB; one of 256 x 256 pixels is worth a place,
// anything larger is drawn each time rather than crowd out hundreds.
constexpr std::size_t kEntryCap = 256u * 256u * 4u;
// A row's first pixel and count share one word.
constexpr int kMostInRow = 0xffff;
// What the allocator adds to each block it gives, about.
constexpr std::size_t kBlockOverhead = 16;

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

std::uint64_t DrawKey::resultContents(std::uint64_t sourceContents) const {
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

DrawMemo::DrawMemo(std::size_t budget, std::size_t entryCap)
    : m_budget(budget), m_entryCap(entryCap), m_last(m_entries.end()) {}

// The list node (the result and two links), the index node (key, iterator,
// link and cached hash) with its bucket, and the pixels' own block.
std::size_t DrawMemo::cost(const Result& result) {
    const std::size_t listNode = sizeof(Result) + 2 * sizeof(void*) + kBlockOverhead;
    const std::size_t indexNode = sizeof(DrawKey) + 3 * sizeof(void*) + kBlockOverhead + sizeof(void*);
    const std::size_t pixels =
        result.rows.empty() ? 0 : result.rows.capacity() * sizeof(std::uint32_t) + kBlockOverhead;
    return listNode + indexNode + pixels;
}

bool DrawMemo::mayKeep(int width, int height) const {
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * sizeof(std::uint32_t) <= m_entryCap;
}

std::optional<DrawMemo::Box> DrawMemo::find(const DrawKey& key, Ticket* ticket) {
    const bool held = ticket && ticket->m_result && ticket->m_drops == m_drops;
    Result* found = held ? ticket->m_result : nullptr;
    if (!found && m_last != m_entries.end() && m_last->key == key) found = &*m_last;
    if (!found && peek(key)) found = &*m_last;
    if (!found) {
        ++m_misses;
        return std::nullopt;
    }
    ++m_hits;
    found->used = true;
    if (ticket) *ticket = Ticket{found, m_drops};
    return found->box();
}

// A picture that owes a result is mostly drawn right after it was looked
// at: then the draw finds it without another look-up.
std::optional<DrawMemo::Box> DrawMemo::peek(const DrawKey& key, Ticket* ticket) {
    auto found = m_index.find(key);
    if (found == m_index.end()) return std::nullopt;
    m_last = found->second;
    if (ticket) *ticket = Ticket{&*m_last, m_drops};
    return m_last->box();
}

// A flake's rows are a few dozen pixels: one fill of the whole area, then
// a short copy a row, costs fewer calls than filling each row's ends.
void DrawMemo::Box::unpack(std::uint32_t* to, std::ptrdiff_t stride, bool zeros) const {
    const auto line = [&](int y) {
        return reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(to) + y * stride);
    };
    if (zeros && height > 0) {
        if (stride == static_cast<std::ptrdiff_t>(width) * 4)
            std::fill_n(to, static_cast<std::size_t>(width) * height, 0u);
        else
            for (int y = 0; y < height; y++) std::fill_n(line(y), width, 0u);
    }
    const std::uint32_t* from = m_rows;
    for (int y = 0; y < height; y++) {
        const int first = static_cast<int>(*from >> 16), count = static_cast<int>(*from & 0xffff);
        copyPixels(from + 1, line(y) + first, count);
        from += 1 + count;
    }
}

bool DrawMemo::recall(const DrawKey& key, cairo_surface_t* target) {
    const std::optional<Box> box = find(key);
    if (!box) return false;
    cairo_surface_flush(target);
    if (box->height > 0) box->unpack(row(target, box->top) + box->left, cairo_image_surface_get_stride(target), false);
    cairo_surface_mark_dirty(target);
    return true;
}

std::optional<DrawMemo::Box> DrawMemo::remember(const DrawKey& key, cairo_surface_t* target) {
    if (auto found = m_index.find(key); found != m_index.end()) return found->second->box();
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
    if (right - left > kMostInRow) return std::nullopt;
    if (left < right) {
        result.left = left;
        result.top = top;
        result.width = right - left;
        result.height = bottom - top;
        std::size_t kept = 0;
        const auto span = [&](int y) {
            const std::uint32_t* pixels = row(target, y) + left;
            int first = 0, last = result.width;
            while (first < last && pixels[first] == 0) first++;
            while (last > first && pixels[last - 1] == 0) last--;
            return std::pair(first, last);
        };
        for (int y = top; y < bottom; y++) kept += 1 + span(y).second - span(y).first;
        try {
            result.rows.reserve(kept);
        } catch (const std::bad_alloc&) {
            return std::nullopt;  // not kept: the caller has the result drawn, and uses it
        }
        for (int y = top; y < bottom; y++) {
            const auto [first, last] = span(y);
            result.rows.push_back(static_cast<std::uint32_t>(first) << 16 | static_cast<std::uint32_t>(last - first));
            result.rows.insert(result.rows.end(), row(target, y) + left + first, row(target, y) + left + last);
        }
    }

    const std::size_t size = cost(result);
    if (size > std::min(m_budget, m_entryCap)) return std::nullopt;
    while (m_bytes + size > m_budget) {
        const Entries::iterator oldest = std::prev(m_entries.end());
        if (oldest->used) {  // a second chance
            oldest->used = false;
            m_entries.splice(m_entries.begin(), m_entries, oldest);
            continue;
        }
        if (m_last == oldest) m_last = m_entries.end();
        ++m_drops;
        m_bytes -= cost(*oldest);
        m_index.erase(oldest->key);
        m_entries.erase(oldest);
    }
    // Without memory for its nodes it is not kept either; what was dropped
    // to make room stays dropped.
    try {
        m_entries.push_front(std::move(result));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    try {
        m_index.emplace(key, m_entries.begin());
    } catch (const std::bad_alloc&) {
        m_entries.pop_front();
        return std::nullopt;
    }
    m_bytes += size;
    return m_entries.front().box();
}

// A list node and an index node a result, its pixels' block, and the
// index's buckets once it has more than the one held within it.
std::size_t DrawMemo::blocks() const {
    std::size_t blocks = m_index.bucket_count() > 1 ? 1 : 0;
    for (const Result& result : m_entries) blocks += result.rows.capacity() > 0 ? 3 : 2;
    return blocks;
}

void DrawMemo::clear() {
    ++m_drops;
    m_index.clear();
    m_entries.clear();
    m_last = m_entries.end();
    m_bytes = 0;
}

DrawMemo& drawMemo() {
    static DrawMemo memo(kBudget, kEntryCap);
    return memo;
}

}  // namespace platform
