#pragma once
// Remembers what drawing a picture onto a blank picture produced, so the
// same draw made again costs a copy instead of a resampling.
//
// The overlay turns each spinning flake by drawing its template onto a new
// bitmap, through a turn, every tick. Turned bilinear sampling has no SIMD
// path in pixman and was most of the overlay's cost, yet the results repeat:
// a flake spins in steps of the same few angles, at one of a few sizes. A
// draw onto a blank picture depends only on what the key holds, so a
// remembered result is the very pixels the draw would make.
//
// What it keeps is counted in the bytes it really takes: the pixels, and
// the list node, index node and bucket of each result. A turned flake's
// rows hold zeros at both ends (a third of its box): each row is kept
// without them.
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <unordered_map>
#include <vector>

namespace platform {

struct DrawKey {
    std::uint64_t source;  // the drawn picture's version (see PictureState)
    int targetWidth, targetHeight;
    int x, y, width, height;  // the rectangle the picture is scaled into
    double world[6];          // the target's transform: xx, yx, xy, yy, x0, y0

    bool operator==(const DrawKey& other) const;
    // Identifies the pixels that the draw makes on a blank picture, given
    // the drawn picture's contents (see PictureState): the same across
    // pictures and versions, unlike the key.
    std::uint64_t resultContents(std::uint64_t sourceContents) const;
};

struct DrawKeyHash {
    std::size_t operator()(const DrawKey& key) const;
};

class DrawMemo {
    struct Result;

public:
    // Results are dropped to keep within `budget` bytes, the oldest first
    // unless it was found since it was last passed over: close to least
    // recently used first, while a hit moves nothing. A result that would
    // take more than `entryCap` bytes is not kept.
    DrawMemo(std::size_t budget, std::size_t entryCap);
    DrawMemo(const DrawMemo&) = delete;  // it holds a place in its own list
    DrawMemo& operator=(const DrawMemo&) = delete;

    // A remembered result: the box around its pixels that are not zero, in
    // the target's coordinates. The rest of the target is zero.
    class Box {
    public:
        int left, top, width, height;
        // Writes the box's pixels into `to`, the top left of a `width` x
        // `height` area with rows `stride` bytes apart; the zeros at the
        // rows' ends only with `zeros`, for an area that may hold others.
        void unpack(std::uint32_t* to, std::ptrdiff_t stride, bool zeros) const;

    private:
        friend class DrawMemo;
        Box(int l, int t, int w, int h, const std::uint32_t* rows) : left(l), top(t), width(w), height(h), m_rows(rows) {}
        const std::uint32_t* m_rows;  // for each row: its first pixel and its count (16 bits each), then those pixels
    };
    // Where a result of one key was found, for whoever will look for it
    // again: the next find then needs no look-up while the memo has
    // dropped nothing since. A flake's turn is looked at when its bitmap
    // owes it and found again when it is painted, after all the others.
    class Ticket {
    public:
        Ticket() = default;

    private:
        friend class DrawMemo;
        Ticket(Result* result, std::uint64_t drops) : m_result(result), m_drops(drops) {}
        Result* m_result = nullptr;
        std::uint64_t m_drops = 0;
    };
    // The remembered result of `key`, marked as used; nothing when there is
    // none. Its pixels stay until the memo next keeps a result. A ticket
    // given is one for `key`, and is set to where it was found.
    std::optional<Box> find(const DrawKey& key, Ticket* ticket = nullptr);
    // The same without counting it or marking it used: a look at where a
    // result that is not drawn yet will be inked.
    std::optional<Box> peek(const DrawKey& key, Ticket* ticket = nullptr);
    // Writes the remembered result of `key` into `target`, a blank ARGB32
    // surface of the key's size; false when there is none.
    bool recall(const DrawKey& key, cairo_surface_t* target);
    // Keeps what `target` holds after `key` was drawn on it while blank;
    // gives it as find() would, or nothing when it is not kept (too large,
    // or no memory for it).
    std::optional<Box> remember(const DrawKey& key, cairo_surface_t* target);
    // Whether a result of `width` x `height` pixels could be kept at all.
    bool mayKeep(int width, int height) const;
    void clear();

    std::size_t bytes() const { return m_bytes; }
    // The heap blocks it holds: what a count of the program's own blocks
    // leaves out.
    std::size_t blocks() const;
    std::size_t budget() const { return m_budget; }
    // Takes effect as results are next kept; tests shrink it so that
    // results are dropped and made again.
    void setBudget(std::size_t budget) { m_budget = budget; }
    std::uint64_t hits() const { return m_hits; }
    std::uint64_t misses() const { return m_misses; }

private:
    // Only the box, each row without its zeros at either end (see Box).
    struct Result {
        DrawKey key;
        int left = 0, top = 0, width = 0, height = 0;
        std::vector<std::uint32_t> rows;
        bool used = false;  // found since it was kept or last passed over
        Box box() const { return Box(left, top, width, height, rows.data()); }
    };
    using Entries = std::list<Result>;  // most recently kept or passed over first

    static std::size_t cost(const Result& result);

    std::size_t m_budget;
    std::size_t m_entryCap;
    std::size_t m_bytes = 0;
    std::uint64_t m_hits = 0;
    std::uint64_t m_misses = 0;
    std::uint64_t m_drops = 0;  // results dropped so far: tickets hold while it stays
    Entries m_entries;
    Entries::iterator m_last;  // the result found last, or end()
    std::unordered_map<DrawKey, Entries::iterator, DrawKeyHash> m_index;
};

// The library's memo, emptied when the library shuts down.
DrawMemo& drawMemo();

}  // namespace platform
