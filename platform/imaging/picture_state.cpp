/*
 * Keeps each picture's PictureState as Cairo user data on its surface, freed with it, plus a
 * registry of surfaces whose pixels are owed. Renewing assigns a fresh version and drops any debt;
 * owePicture records a debt instead of drawing and marks the recipe's source borrowed; settling
 * draws the recipe onto the still-blank surface.
 */
#include "imaging/picture_state.h"

#include <new>
#include <unordered_map>

#include "imaging/picture_recipe.h"

namespace platform {
namespace {

const cairo_user_data_key_t kPictureStateKey{};
// Counts across all surfaces, so each renewal gets a version no earlier state had.
std::uint64_t lastVersion = 0;

// The surfaces that owe their pixels, by their state. Never destroyed: a
// picture held by an object that outlives the program's statics still
// leaves it when freed.
std::unordered_map<const PictureState*, cairo_surface_t*>& owing() {
    static auto* surfaces = new std::unordered_map<const PictureState*, cairo_surface_t*>;
    return *surfaces;
}

}  // namespace

PictureState* pictureState(cairo_surface_t* surface) {
    return static_cast<PictureState*>(cairo_surface_get_user_data(surface, &kPictureStateKey));
}

void renewPictureState(cairo_surface_t* surface, bool blank, std::uint64_t contents,
                       std::shared_ptr<const PictureRecipe> recipe) {
    ++lastVersion;
    // A contents of 0 falls back to the fresh version, so those pixels match no other picture's;
    // inked starts as the whole surface.
    PictureState renewed{lastVersion,
                         blank,
                         contents ? contents : lastVersion,
                         false,
                         std::move(recipe),
                         false,
                         {0, 0, cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface)}};
    if (PictureState* state = pictureState(surface)) {
        // The debt leaves the registry, since the new pixels replace what the recipe would have
        // drawn.
        if (state->owed) owing().erase(state);
        *state = std::move(renewed);
        return;
    }
    auto* state = new (std::nothrow) PictureState(std::move(renewed));
    // If attaching fails, the state is deleted and the surface simply has none.
    if (state && cairo_surface_set_user_data(surface, &kPictureStateKey, state, [](void* data) {
                     auto* gone = static_cast<PictureState*>(data);
                     if (gone->owed) owing().erase(gone);
                     delete gone;
                 }) != CAIRO_STATUS_SUCCESS)
        delete state;
}

void owePicture(cairo_surface_t* surface, std::uint64_t contents, std::shared_ptr<const PictureRecipe> recipe,
                const RECT& inked) {
    PictureState* source = pictureState(recipe->source);
    renewPictureState(surface, false, contents, recipe);
    PictureState* state = pictureState(surface);
    if (!state || !source) {
        recipe->makeOn(surface);  // without a state to owe in, made at once
        return;
    }
    state->inked = inked;
    try {
        // If the registry cannot grow, the pixels are drawn at once and the state stays not owed.
        owing().emplace(state, surface);
    } catch (const std::bad_alloc&) {
        recipe->makeOn(surface);
        return;
    }
    source->borrowed = true;
    state->owed = true;
}

void settlePicture(cairo_surface_t* surface) {
    PictureState* state = pictureState(surface);
    if (!state || !state->owed) return;
    state->owed = false;
    owing().erase(state);
    state->recipe->makeOn(surface);
}

void settleAllPictures() {
    while (!owing().empty()) settlePicture(owing().begin()->second);
}

}  // namespace platform
