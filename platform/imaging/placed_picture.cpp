/*
 * Builds the records a desktop uses to show pictures placed on a section. placePicture holds
 * either the picture or, when it has a recipe, the recipe with its source's version, marks what it
 * holds borrowed, and keys the record by contents and size. PictureSource later redraws or checks
 * that source, and placedPixels renders a record into a fresh buffer.
 */
#include "imaging/placed_picture.h"

#include <limits>
#include <new>
#include <utility>

#include "imaging/compose.h"
#include "imaging/fingerprint.h"
#include "imaging/picture_recipe.h"
#include "imaging/picture_state.h"
#include "imaging/shared_records.h"

namespace platform {

PictureSource::PictureSource(cairo_surface_t* s, std::shared_ptr<const PictureRecipe> r, std::uint64_t v, int w, int h)
    : surface(s ? cairo_surface_reference(s) : nullptr), recipe(std::move(r)), version(v), width(w), height(h) {}

PictureSource::~PictureSource() {
    if (surface) cairo_surface_destroy(surface);
}

cairo_status_t PictureSource::drawOn(cairo_surface_t* target, int x, int y) const {
    // At the recipe's own size the result is composited from the memo; any other size needs whole
    // pixels to scale.
    if (recipe && width == recipe->key.targetWidth && height == recipe->key.targetHeight)
        return recipe->layOver(target, x, y);
    // Without a surface the recipe is made into a fresh one; either way `own` holds one reference,
    // dropped after the draw.
    cairo_surface_t* own = surface ? cairo_surface_reference(surface) : recipe->make();
    if (!own) return CAIRO_STATUS_NO_MEMORY;
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&identity);
    const cairo_status_t status = drawPictureOn(target, identity, own, x, y, width, height);
    cairo_surface_destroy(own);
    return status;
}

bool PictureSource::unchanged() const {
    // Compares the surface, or the recipe's source when only a recipe is held, with the version
    // recorded at placement; no state counts as changed.
    const PictureState* state = pictureState(surface ? surface : recipe->source);
    return state && state->version == version;
}

std::optional<PlacedPicture> placePicture(cairo_surface_t* picture, int x, int y, int width, int height) {
    // The record's rectangle must hold the place; a picture beyond it is
    // drawn on the pixels instead, where it is clipped.
    constexpr std::int64_t kMost = std::numeric_limits<LONG>::max();
    // Sums in 64 bits so that x + width cannot overflow int before the check.
    if (std::int64_t{x} + width > kMost || std::int64_t{y} + height > kMost) return std::nullopt;
    PictureState* state = pictureState(picture);
    if (!state) return std::nullopt;
    std::shared_ptr<const PictureSource> held;
    if (const std::shared_ptr<const PictureRecipe>& recipe = state->recipe) {
        PictureState* source = pictureState(recipe->source);
        if (!source) return std::nullopt;
        // Held through the recipe only, versioned by its source, so the picture's own bitmap may
        // be freed.
        held = shareNew<PictureSource>(nullptr, recipe, source->version, width, height);
        if (held) source->borrowed = true;
    } else {
        held = shareNew<PictureSource>(picture, nullptr, state->version, width, height);
    }
    if (!held) return std::nullopt;
    state->borrowed = true;
    const auto w = static_cast<std::uint64_t>(width);
    const auto h = static_cast<std::uint64_t>(height);
    // Size enters the fingerprint, so one picture placed at two sizes gives two contents.
    return PlacedPicture{fingerprint({state->contents, w, h}), {x, y, x + width, y + height}, std::move(held)};
}

std::vector<std::uint32_t> placedPixels(const PlacedPicture& picture) {
    const PictureSource& source = *picture.source;
    std::vector<std::uint32_t> pixels;
    try {
        // Multiplies in size_t so a large width times height does not overflow int.
        pixels.resize(static_cast<std::size_t>(source.width) * source.height);
    } catch (const std::bad_alloc&) {
        return {};
    }
    cairo_surface_t* target =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_ARGB32,
                                            source.width, source.height, source.width * 4);
    // Whoever asks keeps the pixels by their contents (a desktop's cut
    // pictures): the memo keeping a turn's result as well would hold the
    // same flakes twice.
    const PictureRecipe* recipe = source.recipe.get();
    const bool drawn = recipe && source.width == recipe->key.targetWidth && source.height == recipe->key.targetHeight
                           ? recipe->drawOn(target)
                           : source.drawOn(target, 0, 0) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(target);
    if (!drawn) return {};
    return pixels;
}

}  // namespace platform
