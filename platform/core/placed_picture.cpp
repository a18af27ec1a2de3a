#include "core/placed_picture.h"

#include <new>

#include "core/imaging_pixels.h"

namespace platform {

PictureRecipe::PictureRecipe(cairo_surface_t* s, const DrawKey& k) : source(cairo_surface_reference(s)), key(k) {}

PictureRecipe::~PictureRecipe() { cairo_surface_destroy(source); }

cairo_surface_t* PictureRecipe::make() const {
    cairo_surface_t* made = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, key.targetWidth, key.targetHeight);
    if (cairo_surface_status(made) == CAIRO_STATUS_SUCCESS && makeOn(made)) return made;
    cairo_surface_destroy(made);
    return nullptr;
}

bool PictureRecipe::makeOn(cairo_surface_t* target) const {
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, key.world[0], key.world[1], key.world[2], key.world[3], key.world[4], key.world[5]);
    return drawMemo().recall(key, target) ||
           drawPictureOn(target, matrix, source, key.x, key.y, key.width, key.height) == CAIRO_STATUS_SUCCESS;
}

PlacedSource::PlacedSource(cairo_surface_t* s, std::shared_ptr<const PictureRecipe> r, std::uint64_t v, int w, int h)
    : surface(s ? cairo_surface_reference(s) : nullptr), recipe(std::move(r)), version(v), width(w), height(h) {}

PlacedSource::~PlacedSource() {
    if (surface) cairo_surface_destroy(surface);
}

cairo_surface_t* PlacedSource::pixels() const { return surface ? cairo_surface_reference(surface) : recipe->make(); }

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
    std::shared_ptr<const PlacedSource> held;
    if (const std::shared_ptr<const PictureRecipe>& recipe = state->recipe) {
        PictureState* made = pictureState(recipe->source);
        if (!made) return std::nullopt;
        made->placed = true;
        held.reset(new (std::nothrow) PlacedSource(nullptr, recipe, made->version, width, height));
    } else {
        held.reset(new (std::nothrow) PlacedSource(source, nullptr, state->version, width, height));
    }
    if (!held) return std::nullopt;
    const auto w = static_cast<std::uint64_t>(width);
    const auto h = static_cast<std::uint64_t>(height);
    return PlacedPicture{fingerprint({state->contents, w, h}), {x, y, x + width, y + height}, std::move(held)};
}

bool placedUnchanged(const PlacedPicture& picture) {
    const PlacedSource& source = *picture.source;
    const PictureState* state = pictureState(source.surface ? source.surface : source.recipe->source);
    return state && state->version == source.version;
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
    cairo_surface_t* own = source.pixels();
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&identity);
    const bool drawn =
        own && drawPictureOn(target, identity, own, 0, 0, source.width, source.height) == CAIRO_STATUS_SUCCESS;
    if (own) cairo_surface_destroy(own);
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

cairo_status_t drawPictureOn(cairo_surface_t* target, const cairo_matrix_t& matrix, cairo_surface_t* source, int x,
                             int y, int width, int height) {
    cairo_t* cr = cairo_create(target);
    cairo_set_matrix(cr, &matrix);
    drawPicture(cr, source, x, y, width, height, matrix.xy == 0 && matrix.yx == 0);
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_flush(target);
    return status;
}

}  // namespace platform
