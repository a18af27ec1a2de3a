/*
 * Makes a recipe's pixels by drawing its source through the key's world transform, going through
 * the draw memo where it can. make and makeOn leave the pixels on a surface, drawOn draws without
 * the memo, and layOver composites them onto a target, from the memo's kept box when there is one.
 */
#include "imaging/picture_recipe.h"

#include <optional>

#include "imaging/compose.h"
#include "imaging/picture_pixels.h"
#include "imaging/surface_pool.h"

namespace platform {
namespace {

cairo_matrix_t worldOf(const DrawKey& key) {
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, key.world[0], key.world[1], key.world[2], key.world[3], key.world[4], key.world[5]);
    return matrix;
}

}  // namespace

// Its own reference, released in the destructor, keeps the source alive as long as the recipe.
PictureRecipe::PictureRecipe(cairo_surface_t* s, const DrawKey& k) : source(cairo_surface_reference(s)), key(k) {}

PictureRecipe::~PictureRecipe() { cairo_surface_destroy(source); }

cairo_surface_t* PictureRecipe::make() const {
    cairo_surface_t* made = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, key.targetWidth, key.targetHeight);
    // A failed create still returns a surface in an error state, so it is destroyed on either
    // failure.
    if (cairo_surface_status(made) == CAIRO_STATUS_SUCCESS && makeOn(made)) return made;
    cairo_surface_destroy(made);
    return nullptr;
}

bool PictureRecipe::makeOn(cairo_surface_t* target) const {
    if (drawMemo().recall(key, target)) return true;
    if (!drawOn(target)) return false;
    drawMemo().remember(key, target);
    return true;
}

bool PictureRecipe::drawOn(cairo_surface_t* target) const {
    return drawPictureOn(target, worldOf(key), source, key.x, key.y, key.width, key.height) == CAIRO_STATUS_SUCCESS;
}

cairo_status_t PictureRecipe::layOver(cairo_surface_t* target, std::int64_t x, std::int64_t y) const {
    if (const std::optional<DrawMemo::Box> box = drawMemo().find(key, &found)) return layBoxOver(target, *box, x, y);
    // Drawn on a blank surface of the pool's, kept in the memo, and laid
    // from there; laid from the surface itself when the memo keeps no such.
    cairo_surface_t* made = SurfacePool::instance().take(key.targetWidth, key.targetHeight);
    cairo_status_t status = cairo_surface_status(made);
    if (status == CAIRO_STATUS_SUCCESS) {
        // Opening the pool surface for writing settles whatever still draws from its old pixels;
        // its new version is given when this scope closes, after the draw.
        const WritablePixels pixels(made);
        status = drawPictureOn(made, worldOf(key), source, key.x, key.y, key.width, key.height);
    }
    if (status == CAIRO_STATUS_SUCCESS) {
        const std::optional<DrawMemo::Box> box = drawMemo().remember(key, made);
        status = box ? layBoxOver(target, *box, x, y) : layPictureOver(target, made, x, y);
    }
    // The pool surface goes back whether or not the draw succeeded.
    SurfacePool::instance().give(made);
    return status;
}

}  // namespace platform
