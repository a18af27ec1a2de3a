/*
 * Orders reads and writes of a picture's pixels: both first make what the picture owes, and a
 * writer of borrowed pixels first paints every section and settles every owed picture, since those
 * may still draw from the pixels as they are.
 */
#include "imaging/picture_pixels.h"

#include "imaging/dib_section.h"
#include "imaging/picture_state.h"

namespace platform {

ReadablePixels::ReadablePixels(cairo_surface_t* picture) : m_surface(picture) {
    settlePicture(picture);
    cairo_surface_flush(picture);
}

WritablePixels::WritablePixels(cairo_surface_t* picture) : m_surface(picture) {
    const PictureState* state = pictureState(picture);
    if (state && state->borrowed) {
        DibSection::paintAll();
        settleAllPictures();
    }
    settlePicture(picture);
}

WritablePixels::~WritablePixels() {
    // After owe() the state is already renewed and owed; renewing again here would drop that debt.
    if (!m_owed) renewPictureState(m_surface, false, m_contents, std::move(m_recipe));
}

void WritablePixels::made(std::uint64_t contents, std::shared_ptr<const PictureRecipe> recipe) {
    m_contents = contents;
    m_recipe = std::move(recipe);
}

void WritablePixels::owe(std::uint64_t contents, std::shared_ptr<const PictureRecipe> recipe, const RECT& inked) {
    owePicture(m_surface, contents, std::move(recipe), inked);
    m_owed = true;
}

}  // namespace platform
