// Drawing images onto the DIB selected into a device context, or onto
// another image, through a world transform.
#include <algorithm>
#include <cmath>
#include <new>

#include "core/draw_memo.h"
#include "core/gdi_objects.h"
#include "core/imaging_pixels.h"
#include "core/placed_picture.h"

namespace Gdiplus {

struct Graphics::Target {
    // Either a memory DC, whose selected DIB is looked up at each call so a
    // DIB swapped out or freed in the meantime is never written to...
    HDC hdc = nullptr;
    // ...or an image's picture, held by a reference of our own so it
    // outlives the image if need be.
    cairo_surface_t* picture = nullptr;
    // Drawing coordinates to display coordinates.
    cairo_matrix_t world;

    Target(HDC dc, cairo_surface_t* surface) : hdc(dc), picture(surface) { cairo_matrix_init_identity(&world); }
    ~Target() { cairo_surface_destroy(picture); }
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;
};

namespace {

// The flip that puts display row 0 at the bottom of the memory of a
// bottom-up DIB.
cairo_matrix_t dibBase(const platform::DibSection& dib) {
    cairo_matrix_t base;
    cairo_matrix_init_identity(&base);
    if (dib.bottomUp) cairo_matrix_init(&base, 1, 0, 0, -1, 0, dib.height);
    return base;
}

// The display pixels that drawing a sourceWidth x sourceHeight picture
// through `toDisplay` may touch: its rectangle grown by one source pixel,
// which bilinear sampling can reach past the edge; drawn at its own size to
// a whole-pixel place, no more than the part of it that is inked.
RECT reach(const cairo_matrix_t& toDisplay, int sourceWidth, int sourceHeight, const platform::PictureState* state) {
    // Clamped first: a picture drawn far off the surface must not overflow LONG.
    const auto pixel = [](double v) { return static_cast<LONG>(std::clamp(v, -1.0e6, 1.0e6)); };
    if (state && toDisplay.xx == 1 && toDisplay.yy == 1 && toDisplay.xy == 0 && toDisplay.yx == 0 &&
        std::trunc(toDisplay.x0) == toDisplay.x0 && std::trunc(toDisplay.y0) == toDisplay.y0) {
        const RECT& inked = state->inked;
        return {pixel(toDisplay.x0 + inked.left), pixel(toDisplay.y0 + inked.top), pixel(toDisplay.x0 + inked.right),
                pixel(toDisplay.y0 + inked.bottom)};
    }
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (double u : {-1.0, sourceWidth + 1.0}) {
        for (double v : {-1.0, sourceHeight + 1.0}) {
            double x = u, y = v;
            cairo_matrix_transform_point(&toDisplay, &x, &y);
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
    }
    return {pixel(std::floor(left)), pixel(std::floor(top)), pixel(std::ceil(right)), pixel(std::ceil(bottom))};
}

}  // namespace

Graphics::Graphics(HDC hdc) {
    if (!platform::imagingCallAllowed()) {
        SetStatus(GdiplusNotInitialized);
        return;
    }
    if (!platform::selectedDib(hdc)) {
        SetStatus(InvalidParameter);
        return;
    }
    m_target = new (std::nothrow) Target(hdc, nullptr);
    if (!m_target) SetStatus(OutOfMemory);
}

Graphics::Graphics(Image* image) {
    if (!platform::imagingCallAllowed()) {
        SetStatus(GdiplusNotInitialized);
        return;
    }
    if (!image || !image->m_pixels) {
        SetStatus(InvalidParameter);
        return;
    }
    cairo_surface_t* picture = image->m_pixels->surface;
    m_target = new (std::nothrow) Target(nullptr, cairo_surface_reference(picture));
    if (!m_target) {
        cairo_surface_destroy(picture);
        SetStatus(OutOfMemory);
    }
}

Graphics::~Graphics() {
    platform::imagingCallAllowed();  // after shut-down this only counts; the memory goes all the same
    delete m_target;
}

// A null image or one without a picture is an error; a rectangle with no
// area is simply nothing to draw.
Status Graphics::DrawImage(Image* image, INT x, INT y, INT width, INT height) {
    if (!platform::imagingCallAllowed()) return SetStatus(GdiplusNotInitialized);
    if (!m_target || !image || !image->m_pixels) return SetStatus(InvalidParameter);
    if (width <= 0 || height <= 0) return Ok;

    cairo_surface_t* source = image->m_pixels->surface;
    const int sourceWidth = cairo_image_surface_get_width(source);
    const int sourceHeight = cairo_image_surface_get_height(source);
    cairo_surface_t* surface;
    cairo_matrix_t toSurface = m_target->world;
    platform::DibSection* dib = nullptr;
    RECT touched{};
    const platform::PictureState* targetState = nullptr;
    if (m_target->hdc) {
        dib = platform::selectedDib(m_target->hdc);
        if (!dib) return SetStatus(InvalidParameter);
        cairo_matrix_t toDisplay;
        cairo_matrix_init(&toDisplay, static_cast<double>(width) / sourceWidth, 0, 0,
                          static_cast<double>(height) / sourceHeight, x, y);
        cairo_matrix_multiply(&toDisplay, &toDisplay, &m_target->world);
        touched = reach(toDisplay, sourceWidth, sourceHeight, platform::pictureState(source));
        const cairo_matrix_t base = dibBase(*dib);
        cairo_matrix_multiply(&toSurface, &m_target->world, &base);
        // Drawn upright at a whole-pixel place, the picture is exactly its
        // own pixels laid over the DIB's: recorded as such, and painted only
        // once someone needs the DIB's pixels.
        if (toSurface.xx == 1 && toSurface.yy == 1 && toSurface.xy == 0 && toSurface.yx == 0 && toSurface.x0 == 0 &&
            toSurface.y0 == 0 && platform::backend().takesPictures()) {
            const std::optional<platform::PlacedPicture> placed = platform::placePicture(source, x, y, width, height);
            if (placed && dib->placeUnpainted(touched, *placed)) return Ok;
        }
        dib->paintPictures();
        surface = dib->surface();
    } else {
        targetState = platform::pictureState(m_target->picture);
        // A DIB, or a picture that owes its pixels, may still lack this
        // picture as it is now.
        if (targetState && targetState->placed) {
            platform::paintAllPictures();
            platform::settleAllPictures();
        }
        platform::settlePicture(m_target->picture);
        surface = cairo_surface_reference(m_target->picture);
    }

    // A draw onto a blank picture gives the same pixels each time it is made
    // the same way, so those are remembered and, the next time, copied.
    const platform::PictureState* sourceState = platform::pictureState(source);
    platform::DrawKey key{};
    std::uint64_t made = 0;                                 // the fingerprint of what the draw makes on a blank picture
    std::shared_ptr<const platform::PictureRecipe> recipe;  // and how it makes it
    const bool memoable = targetState && targetState->blank && sourceState;
    if (memoable) {
        key = {sourceState->version,
               cairo_image_surface_get_width(surface),
               cairo_image_surface_get_height(surface),
               x,
               y,
               width,
               height,
               {toSurface.xx, toSurface.yx, toSurface.xy, toSurface.yy, toSurface.x0, toSurface.y0}};
        made = key.made(sourceState->contents);
        // A recipe is made only of a picture that has none, and never of
        // the target itself, so that no picture ever holds itself.
        if (!sourceState->recipe && source != m_target->picture)
            recipe = platform::shareNew<platform::PictureRecipe>(source, key);
        // With a recipe the remembered pixels are copied only once someone
        // needs them: a desktop that takes pictures shows the picture from
        // its recipe, and a DIB is drawn on straight from the memo.
        if (recipe) {
            if (const std::optional<platform::DrawMemo::Box> box = platform::drawMemo().find(key)) {
                platform::owePicture(surface, made, std::move(recipe),
                                     {box->left, box->top, box->left + box->width, box->top + box->height});
                cairo_surface_destroy(surface);
                return Ok;
            }
        } else if (platform::drawMemo().recall(key, surface)) {
            platform::renewPictureState(surface, false, made);
            cairo_surface_destroy(surface);
            return Ok;
        }
    }

    const Status status =
        platform::statusFromCairo(platform::drawPictureOn(surface, toSurface, source, x, y, width, height));
    if (memoable && status == Ok) platform::drawMemo().remember(key, surface);
    if (m_target->picture)
        platform::renewPictureState(surface, false, status == Ok ? made : 0,
                                    status == Ok ? std::move(recipe) : nullptr);
    cairo_surface_destroy(surface);
    if (dib) dib->markDrawn(touched);
    return SetStatus(status);
}

Status Graphics::SetTransform(const Matrix* matrix) {
    if (!platform::imagingCallAllowed()) return SetStatus(GdiplusNotInitialized);
    if (!m_target || !matrix) return SetStatus(InvalidParameter);
    REAL m[6];
    matrix->GetElements(m);
    cairo_matrix_t world;
    cairo_matrix_init(&world, m[0], m[1], m[2], m[3], m[4], m[5]);
    // A flat transform would put the Cairo context in an error state at the next draw.
    cairo_matrix_t inverse = world;
    if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) return SetStatus(InvalidParameter);
    m_target->world = world;
    return Ok;
}

}  // namespace Gdiplus
