#include "core/placed_picture.h"

#include <new>

#include "core/imaging_pixels.h"

namespace platform {

PlacedSource::PlacedSource(cairo_surface_t* s, std::uint64_t v, int w, int h)
    : surface(cairo_surface_reference(s)), version(v), width(w), height(h) {}

PlacedSource::~PlacedSource() { cairo_surface_destroy(surface); }

std::uint64_t fingerprint(std::initializer_list<std::uint64_t> values) {
    // splitmix64's finaliser over each value in turn: every input bit
    // reaches every output bit.
    std::uint64_t h = 0x9e3779b97f4a7c15ull;
    for (std::uint64_t v : values) {
        h ^= v;
        h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ull;
        h = (h ^ (h >> 27)) * 0x94d049bb133111ebull;
        h ^= h >> 31;
    }
    return h | (1ull << 63);
}

std::optional<PlacedPicture> placePicture(cairo_surface_t* source, int x, int y, int width, int height) {
    PictureState* state = pictureState(source);
    if (!state) return std::nullopt;
    state->placed = true;
    auto held =
        std::shared_ptr<const PlacedSource>(new (std::nothrow) PlacedSource(source, state->version, width, height));
    if (!held) return std::nullopt;
    const auto w = static_cast<std::uint64_t>(width);
    const auto h = static_cast<std::uint64_t>(height);
    return PlacedPicture{fingerprint({state->contents, w, h}), {x, y, x + width, y + height}, std::move(held)};
}

bool placedUnchanged(const PlacedPicture& picture) {
    const PictureState* state = pictureState(picture.source->surface);
    return state && state->version == picture.source->version;
}

std::vector<std::uint32_t> placedPixels(const PlacedPicture& picture) {
    const PlacedSource& source = *picture.source;
    std::vector<std::uint32_t> pixels;
    try {
        pixels.resize(static_cast<std::size_t>(source.width) * source.height);
    } catch (const std::bad_alloc&) {
        return {};
    }
    cairo_surface_t* target =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_ARGB32,
                                            source.width, source.height, source.width * 4);
    cairo_t* cr = cairo_create(target);
    drawPicture(cr, source.surface, 0, 0, source.width, source.height, true);
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_destroy(target);
    if (!drawn) return {};
    return pixels;
}

void drawPicture(cairo_t* cr, cairo_surface_t* source, int x, int y, int width, int height, bool upright) {
    const int sourceWidth = cairo_image_surface_get_width(source);
    const int sourceHeight = cairo_image_surface_get_height(source);
    cairo_translate(cr, x, y);
    cairo_scale(cr, static_cast<double>(width) / sourceWidth, static_cast<double>(height) / sourceHeight);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    if (upright) {
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_rectangle(cr, 0, 0, sourceWidth, sourceHeight);
        cairo_fill(cr);
    } else {
        // Filling a turned rectangle instead costs Cairo several times as
        // much, and the edge comes out soft either way.
        cairo_paint(cr);
    }
}

}  // namespace platform
