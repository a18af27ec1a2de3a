// Start-up and shut-down of the imaging library, its heap, and the counters
// that let tests see both.
#include <cstdlib>
#include <new>
#include <unordered_map>

#include "core/draw_memo.h"
#include "core/imaging_counters.h"
#include "core/imaging_pixels.h"
#include "core/placed_picture.h"

namespace platform {
namespace {

int startedCount = 0;  // start-ups not yet matched by a shut-down

const cairo_user_data_key_t kPictureStateKey{};
std::uint64_t lastVersion = 0;

// The surfaces that owe their pixels, by their state. Never destroyed: a
// picture held by an object that outlives the program's statics still
// leaves it when freed.
std::unordered_map<const PictureState*, cairo_surface_t*>& owing() {
    static auto* surfaces = new std::unordered_map<const PictureState*, cairo_surface_t*>;
    return *surfaces;
}

}  // namespace

void renewPictureState(cairo_surface_t* surface, bool blank, std::uint64_t contents,
                       std::shared_ptr<const PictureRecipe> recipe) {
    ++lastVersion;
    PictureState renewed{lastVersion,
                         blank,
                         contents ? contents : lastVersion,
                         false,
                         std::move(recipe),
                         false,
                         {0, 0, cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface)}};
    if (PictureState* state = pictureState(surface)) {
        if (state->owed) owing().erase(state);
        *state = std::move(renewed);
        return;
    }
    auto* state = new (std::nothrow) PictureState(std::move(renewed));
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
    source->placed = true;
    try {
        owing().emplace(state, surface);
    } catch (const std::bad_alloc&) {
        recipe->makeOn(surface);
        return;
    }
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

PictureState* pictureState(cairo_surface_t* surface) {
    return static_cast<PictureState*>(cairo_surface_get_user_data(surface, &kPictureStateKey));
}

ImagingCounters& imagingCounters() {
    static ImagingCounters counters;
    return counters;
}

bool imagingCallAllowed() {
    if (startedCount > 0) return true;
    ++imagingCounters().callsWhileShutDown;
    return false;
}

Gdiplus::Status statusFromCairo(cairo_status_t status) {
    switch (status) {
    case CAIRO_STATUS_SUCCESS: return Gdiplus::Ok;
    case CAIRO_STATUS_NO_MEMORY: return Gdiplus::OutOfMemory;
    case CAIRO_STATUS_INVALID_SIZE: return Gdiplus::InvalidParameter;
    default: return Gdiplus::GenericError;
    }
}

}  // namespace platform

namespace Gdiplus {

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output) {
    if (!token || !input || input->GdiplusVersion != 1) return InvalidParameter;
    // No background thread runs here, so there are no hooks to hand out.
    if (output) *output = {nullptr, nullptr};
    ++platform::imagingCounters().startups;
    ++platform::startedCount;
    *token = static_cast<ULONG_PTR>(platform::imagingCounters().startups);
    return Ok;
}

void GdiplusShutdown(ULONG_PTR) {
    ++platform::imagingCounters().shutdowns;
    // A shut-down with nothing started is itself a call while shut down.
    if (platform::imagingCallAllowed()) --platform::startedCount;
    // Remembered draws are of pictures that no longer exist once the last
    // user has gone, and no new bitmap will want a kept surface.
    if (platform::startedCount == 0) {
        platform::drawMemo().clear();
        freeKeptSurfaces();
    }
}

void* GdipAlloc(std::size_t size) {
    int& failing = platform::imagingCounters().failNextAllocations;
    if (failing > 0) {
        --failing;
        return nullptr;
    }
    return std::malloc(size > 0 ? size : 1);
}

void GdipFree(void* ptr) { std::free(ptr); }

Status LastStatus::GetLastStatus() const {
    Status status = m_lastResult;
    m_lastResult = Ok;
    return status;
}

Status LastStatus::SetStatus(Status status) const {
    if (status != Ok) m_lastResult = status;
    return status;
}

}  // namespace Gdiplus
