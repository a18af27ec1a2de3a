#include "imaging/compose.h"

#include <pixman.h>

#include <cmath>
#include <new>
#include <optional>
#include <vector>

#include "imaging/picture_pixels.h"
#include "imaging/picture_recipe.h"
#include "imaging/picture_state.h"

namespace platform {
namespace {

bool isArgbImage(cairo_surface_t* surface) {
    return cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE &&
           cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
           cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32;
}

// The same pixels as a pixman image, which shares them: a reference of the
// caller's own, or null without memory. Kept with the surface, since a
// tick of snow lays hundreds of flakes over the same one.
pixman_image_t* pixmanImage(cairo_surface_t* surface) {
    static const cairo_user_data_key_t kPixmanKey{};
    auto* image = static_cast<pixman_image_t*>(cairo_surface_get_user_data(surface, &kPixmanKey));
    if (!image) {
        image = pixman_image_create_bits(PIXMAN_a8r8g8b8, cairo_image_surface_get_width(surface),
                                         cairo_image_surface_get_height(surface),
                                         reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface)),
                                         cairo_image_surface_get_stride(surface));
        if (!image) return nullptr;
        if (cairo_surface_set_user_data(surface, &kPixmanKey, image, [](void* kept) {
                pixman_image_unref(static_cast<pixman_image_t*>(kept));
            }) != CAIRO_STATUS_SUCCESS)
            return image;  // not kept: the caller's reference is the only one
    }
    return pixman_image_ref(image);
}

// Lays the `width` x `height` top left part of `from` over `target` with
// its top left at (left, top): the part that falls on the target. pixman
// does this at about a third of what Cairo's context, pattern and path cost
// around it for a flake-sized picture, and makes the very same pixels as
// Cairo's draw at scale 1.
cairo_status_t layImageOver(cairo_surface_t* target, pixman_image_t* from, int width, int height, std::int64_t left,
                            std::int64_t top) {
    // Worked out in 64 bits, so that no place far off the target overflows.
    const std::int64_t x0 = std::max<std::int64_t>(left, 0);
    const std::int64_t y0 = std::max<std::int64_t>(top, 0);
    const std::int64_t x1 = std::min<std::int64_t>(left + width, cairo_image_surface_get_width(target));
    const std::int64_t y1 = std::min<std::int64_t>(top + height, cairo_image_surface_get_height(target));
    if (x0 >= x1 || y0 >= y1) return CAIRO_STATUS_SUCCESS;

    cairo_surface_flush(target);
    pixman_image_t* onto = pixmanImage(target);
    if (!onto) return CAIRO_STATUS_NO_MEMORY;
    const auto i = [](std::int64_t v) { return static_cast<std::int32_t>(v); };
    pixman_image_composite32(PIXMAN_OP_OVER, from, nullptr, onto, i(x0 - left), i(y0 - top), 0, 0, i(x0), i(y0),
                             i(x1 - x0), i(y1 - y0));
    cairo_surface_mark_dirty_rectangle(target, i(x0), i(y0), i(x1 - x0), i(y1 - y0));
    pixman_image_unref(onto);
    return CAIRO_STATUS_SUCCESS;
}

// The same for `width` x `height` premultiplied pixels, rows `stride` bytes apart.
cairo_status_t layPixelsOver(cairo_surface_t* target, const std::uint32_t* pixels, int stride, int width, int height,
                             std::int64_t left, std::int64_t top) {
    // pixman only reads the pixels drawn from.
    pixman_image_t* from =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, const_cast<std::uint32_t*>(pixels), stride);
    if (!from) return CAIRO_STATUS_NO_MEMORY;
    const cairo_status_t status = layImageOver(target, from, width, height, left, top);
    pixman_image_unref(from);
    return status;
}

// Where results of the memo are unpacked for pixman: one image kept from
// one flake to the next, grown to the largest result laid, of which each
// result takes the top left part.
class Unpacked {
public:
    ~Unpacked() {
        if (m_image) pixman_image_unref(m_image);
    }
    // An image at least `width` x `height`; null without memory.
    pixman_image_t* image(int width, int height) {
        if (width <= m_width && height <= m_height) return m_image;
        const int w = std::max(width, m_width), h = std::max(height, m_height);
        if (m_image) pixman_image_unref(m_image);
        m_image = nullptr;
        m_width = m_height = 0;
        try {
            m_pixels.assign(static_cast<std::size_t>(w) * h, 0);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        m_image = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, m_pixels.data(), w * 4);
        if (m_image) m_width = w, m_height = h;
        return m_image;
    }
    std::uint32_t* pixels() { return m_pixels.data(); }
    std::ptrdiff_t stride() const { return static_cast<std::ptrdiff_t>(m_width) * 4; }

private:
    std::vector<std::uint32_t> m_pixels;
    int m_width = 0, m_height = 0;
    pixman_image_t* m_image = nullptr;
};

// The draw as Cairo makes it, with bilinear sampling.
cairo_status_t drawThroughCairo(cairo_surface_t* target, const cairo_matrix_t& matrix, cairo_surface_t* source, int x,
                                int y, int width, int height) {
    const int sourceWidth = cairo_image_surface_get_width(source);
    const int sourceHeight = cairo_image_surface_get_height(source);
    cairo_t* cr = cairo_create(target);
    cairo_set_matrix(cr, &matrix);
    cairo_translate(cr, x, y);
    cairo_scale(cr, static_cast<double>(width) / sourceWidth, static_cast<double>(height) / sourceHeight);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    if (matrix.xy == 0 && matrix.yx == 0) {
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_rectangle(cr, 0, 0, sourceWidth, sourceHeight);
        cairo_fill(cr);
    } else {
        // Filling a turned rectangle instead costs Cairo several times as
        // much, and the edge comes out soft either way.
        cairo_paint(cr);
    }
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_flush(target);
    return status;
}

// A draw upright to a whole-pixel place, laid over without Cairo: at its
// own size, the picture's pixels, or a recipe's from the memo for a picture
// that owes them; scaled, its scaled copy, which is the draw of the picture
// onto a blank picture of that size and is kept in the memo like any other.
// Nothing when the draw is not such a one.
std::optional<cairo_status_t> layOver(cairo_surface_t* target, const cairo_matrix_t& matrix, cairo_surface_t* source,
                                      int x, int y, int width, int height) {
    const auto whole = [](double v) { return std::fabs(v) < 1e9 && std::trunc(v) == v; };
    if (matrix.xx != 1 || matrix.yy != 1 || matrix.xy != 0 || matrix.yx != 0 || !whole(matrix.x0) ||
        !whole(matrix.y0) || !isArgbImage(target) || !isArgbImage(source))
        return std::nullopt;
    const std::int64_t left = x + static_cast<std::int64_t>(matrix.x0);
    const std::int64_t top = y + static_cast<std::int64_t>(matrix.y0);
    const PictureState* state = pictureState(source);
    if (width == cairo_image_surface_get_width(source) && height == cairo_image_surface_get_height(source)) {
        if (state && state->owed) return state->recipe->layOver(target, left, top);
        return layPictureOver(target, ReadablePixels(source).surface(), left, top);
    }

    if (!state || !drawMemo().mayKeep(width, height)) return std::nullopt;
    const ReadablePixels pixels(source);
    const DrawKey key{state->version, width, height, 0, 0, width, height, {1, 0, 0, 1, 0, 0}};
    if (const std::optional<DrawMemo::Box> box = drawMemo().find(key)) return layBoxOver(target, *box, left, top);
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&identity);
    cairo_status_t status = cairo_surface_status(copy);
    if (status == CAIRO_STATUS_SUCCESS) status = drawThroughCairo(copy, identity, pixels.surface(), 0, 0, width, height);
    if (status == CAIRO_STATUS_SUCCESS) {
        drawMemo().remember(key, copy);
        status = layPictureOver(target, copy, left, top);
    }
    cairo_surface_destroy(copy);
    return status;
}

}  // namespace

cairo_status_t layBoxOver(cairo_surface_t* target, const DrawMemo::Box& box, std::int64_t x, std::int64_t y) {
    static Unpacked unpacked;
    pixman_image_t* image = unpacked.image(box.width, box.height);
    if (!image) return CAIRO_STATUS_NO_MEMORY;
    box.unpack(unpacked.pixels(), unpacked.stride(), true);
    return layImageOver(target, image, box.width, box.height, x + box.left, y + box.top);
}

cairo_status_t layPictureOver(cairo_surface_t* target, cairo_surface_t* source, std::int64_t x, std::int64_t y) {
    cairo_surface_flush(source);
    return layPixelsOver(target, reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(source)),
                         cairo_image_surface_get_stride(source), cairo_image_surface_get_width(source),
                         cairo_image_surface_get_height(source), x, y);
}

cairo_status_t drawPictureOn(cairo_surface_t* target, const cairo_matrix_t& matrix, cairo_surface_t* source, int x,
                             int y, int width, int height) {
    if (const std::optional<cairo_status_t> laid = layOver(target, matrix, source, x, y, width, height)) return *laid;
    return drawThroughCairo(target, matrix, ReadablePixels(source).surface(), x, y, width, height);
}

}  // namespace platform
