/*
 * Draws pictures onto image surfaces and keeps the records that let a placed picture be shown
 * again later. drawPictureOn first tries layOver, a direct pixman OVER composite used when the
 * matrix is an identity with a whole-pixel offset and the sizes match. Every other draw goes
 * through a Cairo context with bilinear sampling. placePicture builds a PlacedPicture that holds
 * either the picture's surface or its recipe, together with the version seen at that moment.
 * placedUnchanged later compares that version, and placedPixels redraws the held picture into a
 * fresh pixel buffer.
 */
#include "core/placed_picture.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <optional>

#include "core/imaging_pixels.h"

namespace platform {
namespace {

// Only a live ARGB32 image surface can be handed to pixman as a8r8g8b8 pixels; any other kind, or
// a surface in error, sends the draw to Cairo.
bool isArgbImage(cairo_surface_t* surface) {
    return cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE &&
           cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
           cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32;
}

// The same pixels as a pixman image, which shares them.
pixman_image_t* pixmanImage(cairo_surface_t* surface) {
    // Null when pixman cannot make the image; the caller checks both images and reports no memory.
    return pixman_image_create_bits(PIXMAN_a8r8g8b8, cairo_image_surface_get_width(surface),
                                    cairo_image_surface_get_height(surface),
                                    reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface)),
                                    cairo_image_surface_get_stride(surface));
}

// A picture drawn at its own size to a whole-pixel place is its pixels laid
// over the target's, with no sampling. pixman does that directly at about a
// third of what Cairo's context, pattern and path cost around it for a
// flake-sized picture, and makes the very same pixels. Nothing when the
// draw is not such a one.
std::optional<cairo_status_t> layOver(cairo_surface_t* target, const cairo_matrix_t& matrix, cairo_surface_t* source,
                                      int x, int y, int width, int height) {
    // Offsets of 1e9 or more are refused so the later 64- and 32-bit casts stay in range; NaN also
    // fails, because fabs(NaN) < 1e9 is false.
    const auto whole = [](double v) { return std::fabs(v) < 1e9 && std::trunc(v) == v; };
    // Any scale, turn or fractional offset needs sampling, so such a draw takes the Cairo path.
    if (matrix.xx != 1 || matrix.yy != 1 || matrix.xy != 0 || matrix.yx != 0 || !whole(matrix.x0) || !whole(matrix.y0))
        return std::nullopt;
    // A source whose size differs from the rectangle would be scaled, so that draw also takes the
    // Cairo path.
    if (!isArgbImage(target) || !isArgbImage(source) || width != cairo_image_surface_get_width(source) ||
        height != cairo_image_surface_get_height(source))
        return std::nullopt;

    // The target's pixels that the picture covers, worked out in 64 bits so
    // that no place far off the target overflows.
    const std::int64_t left = x + static_cast<std::int64_t>(matrix.x0);
    const std::int64_t top = y + static_cast<std::int64_t>(matrix.y0);
    // The covered span is clipped to the target. For example, left = -3, width 10 and a target 8
    // wide give x0 = 0 and x1 = min(7, 8) = 7, so 7 columns are drawn starting at source column 3.
    const std::int64_t x0 = std::max<std::int64_t>(left, 0);
    const std::int64_t y0 = std::max<std::int64_t>(top, 0);
    const std::int64_t x1 = std::min<std::int64_t>(left + width, cairo_image_surface_get_width(target));
    const std::int64_t y1 = std::min<std::int64_t>(top + height, cairo_image_surface_get_height(target));
    // A picture lying wholly off the target draws nothing and still succeeds.
    if (x0 >= x1 || y0 >= y1) return CAIRO_STATUS_SUCCESS;

    // Flushing both surfaces before pixman reads or writes their memory makes any pending Cairo
    // drawing land first.
    cairo_surface_flush(source);
    cairo_surface_flush(target);
    pixman_image_t* from = pixmanImage(source);
    pixman_image_t* onto = pixmanImage(target);
    if (from && onto) {
        const auto i = [](std::int64_t v) { return static_cast<std::int32_t>(v); };
        // Source offsets x0 - left and y0 - top skip the picture's clipped-off columns and rows;
        // with no mask, the mask coordinates are zero.
        pixman_image_composite32(PIXMAN_OP_OVER, from, nullptr, onto, i(x0 - left), i(y0 - top), 0, 0, i(x0), i(y0),
                                 i(x1 - x0), i(y1 - y0));
        // Tells Cairo that pixman changed these target pixels outside Cairo.
        cairo_surface_mark_dirty_rectangle(target, i(x0), i(y0), i(x1 - x0), i(y1 - y0));
    }
    if (from) pixman_image_unref(from);
    if (onto) pixman_image_unref(onto);
    // A missing pixman image leaves the target untouched and reports no memory instead of falling
    // back to Cairo.
    return from && onto ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_NO_MEMORY;
}

}  // namespace

// Takes its own reference on the source, released in the destructor, so the recipe keeps the
// picture alive.
PictureRecipe::PictureRecipe(cairo_surface_t* s, const DrawKey& k) : source(cairo_surface_reference(s)), key(k) {}

PictureRecipe::~PictureRecipe() { cairo_surface_destroy(source); }

cairo_surface_t* PictureRecipe::make() const {
    // Cairo reports a failed creation through the surface's status rather than a null pointer,
    // hence the status check.
    cairo_surface_t* made = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, key.targetWidth, key.targetHeight);
    if (cairo_surface_status(made) == CAIRO_STATUS_SUCCESS && makeOn(made)) return made;
    cairo_surface_destroy(made);
    return nullptr;
}

bool PictureRecipe::makeOn(cairo_surface_t* target) const {
    cairo_matrix_t matrix;
    // The key's world array fills the matrix in Cairo's order: xx, yx, xy, yy, x0, y0.
    cairo_matrix_init(&matrix, key.world[0], key.world[1], key.world[2], key.world[3], key.world[4], key.world[5]);
    // The memo's stored pixels are used when it still holds them for this key; only otherwise is
    // the draw run again with the key's rectangle.
    return drawMemo().recall(key, target) ||
           drawPictureOn(target, matrix, source, key.x, key.y, key.width, key.height) == CAIRO_STATUS_SUCCESS;
}

// A null surface stays null, which marks the recipe as the source of the pixels.
PlacedSource::PlacedSource(cairo_surface_t* s, std::shared_ptr<const PictureRecipe> r, std::uint64_t v, int w, int h)
    : surface(s ? cairo_surface_reference(s) : nullptr), recipe(std::move(r)), version(v), width(w), height(h) {}

PlacedSource::~PlacedSource() {
    if (surface) cairo_surface_destroy(surface);
}

// Either way the caller gets a reference it must destroy: an extra reference to the held surface,
// or a surface freshly made from the recipe.
cairo_surface_t* PlacedSource::pixels() const { return surface ? cairo_surface_reference(surface) : recipe->make(); }

std::uint64_t fingerprint(std::initializer_list<std::uint64_t> values) {
    // splitmix64's finaliser over each value in turn: every input bit
    // reaches every output bit.
    std::uint64_t h = 0x9e3779b97f4a7c15ull;
    // Each value is mixed into the result of the ones before it, so the same values in another
    // order generally give another fingerprint.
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
    // The picture stays marked as placed even when the record cannot be made below.
    state->placed = true;
    std::shared_ptr<const PlacedSource> held;
    // A picture with a recipe is held through the recipe and its source's version, so its own
    // surface need not stay alive; the recipe's source is marked as placed too.
    if (const std::shared_ptr<const PictureRecipe>& recipe = state->recipe) {
        PictureState* made = pictureState(recipe->source);
        if (!made) return std::nullopt;
        made->placed = true;
        held.reset(new (std::nothrow) PlacedSource(nullptr, recipe, made->version, width, height));
    } else {
        held.reset(new (std::nothrow) PlacedSource(source, nullptr, state->version, width, height));
    }
    // The nothrow new yields null on failure, so a lack of memory means no record rather than an
    // exception.
    if (!held) return std::nullopt;
    const auto w = static_cast<std::uint64_t>(width);
    const auto h = static_cast<std::uint64_t>(height);
    // The id mixes the contents with the drawn size, so the same contents at another size get
    // another id; the rectangle's right and bottom are x + width and y + height.
    return PlacedPicture{fingerprint({state->contents, w, h}), {x, y, x + width, y + height}, std::move(held)};
}

bool placedUnchanged(const PlacedPicture& picture) {
    const PlacedSource& source = *picture.source;
    // A recipe-held record is checked against the recipe's source, the picture whose version it
    // stored.
    const PictureState* state = pictureState(source.surface ? source.surface : source.recipe->source);
    return state && state->version == source.version;
}

std::vector<std::uint32_t> placedPixels(const PlacedPicture& picture) {
    const PlacedSource& source = *picture.source;
    std::vector<std::uint32_t> pixels;
    try {
        // A failed allocation gives an empty vector, as a failed draw does below.
        pixels.resize(static_cast<std::size_t>(source.width) * source.height);
    } catch (const std::bad_alloc&) {
        return {};
    }
    // Wraps the zeroed vector as an ARGB32 surface with a stride of width * 4, so the picture is
    // drawn over transparent pixels straight into the vector.
    cairo_surface_t* target =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_ARGB32,
                                            source.width, source.height, source.width * 4);
    // This may remake the whole picture from its recipe.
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
    // Maps the source's own size onto width by height; for example, a source 32 pixels wide drawn
    // 16 wide scales x by 0.5.
    cairo_scale(cr, static_cast<double>(width) / sourceWidth, static_cast<double>(height) / sourceHeight);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    // Upright, the filled source rectangle in scaled space is exactly the target rectangle, and
    // PAD carries the edge pixels out to that edge instead of fading them.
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
    // The pixman path's answer, success or no memory, is final; only a draw it declines reaches
    // Cairo.
    if (const std::optional<cairo_status_t> laid = layOver(target, matrix, source, x, y, width, height)) return *laid;
    cairo_t* cr = cairo_create(target);
    cairo_set_matrix(cr, &matrix);
    // Upright means the matrix has no shear or turn terms, whatever its scale.
    drawPicture(cr, source, x, y, width, height, matrix.xy == 0 && matrix.yx == 0);
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_flush(target);
    return status;
}

}  // namespace platform
