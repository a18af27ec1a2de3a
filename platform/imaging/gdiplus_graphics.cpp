// Drawing images onto the DIB selected into a device context, or onto
// another image, through a world transform.
#include <algorithm>
#include <cmath>
#include <new>
#include <optional>

#include "imaging/compose.h"
#include "imaging/device_pixels.h"
#include "imaging/draw_memo.h"
#include "imaging/gdi_objects.h"
#include "imaging/image_pixels.h"
#include "imaging/imaging_library.h"
#include "imaging/picture_pixels.h"
#include "imaging/picture_recipe.h"
#include "imaging/picture_state.h"
#include "imaging/shared_records.h"

namespace Gdiplus {

struct Graphics::Target {
    // Either a memory DC, whose selected DIB is looked up at each call so a
    // DIB swapped out or freed in the meantime is never written to...
    HDC hdc = nullptr;
    // ...or an image's picture, held by a reference of our own so it
    // outlives the image if need be, with its density.
    cairo_surface_t* picture = nullptr;
    double pictureScale = 1;
    // Drawing coordinates to display coordinates, in program pixels.
    cairo_matrix_t world;

    Target(HDC dc, cairo_surface_t* surface, double scale) : hdc(dc), picture(surface), pictureScale(scale) {
        cairo_matrix_init_identity(&world);
    }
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
    if (dib.bottomUp()) cairo_matrix_init(&base, 1, 0, 0, -1, 0, dib.height());
    return base;
}

bool isIdentity(const cairo_matrix_t& m) {
    return m.xx == 1 && m.yy == 1 && m.xy == 0 && m.yx == 0 && m.x0 == 0 && m.y0 == 0;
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

// Onto `dib`, the section selected into the target's DC, through `world`.
Status drawOnSection(platform::DibSection* dib, const cairo_matrix_t& world, cairo_surface_t* source, INT x, INT y,
                     INT width, INT height) {
    const int sourceWidth = cairo_image_surface_get_width(source);
    const int sourceHeight = cairo_image_surface_get_height(source);
    cairo_matrix_t toDisplay;
    cairo_matrix_init(&toDisplay, static_cast<double>(width) / sourceWidth, 0, 0,
                      static_cast<double>(height) / sourceHeight, x, y);
    cairo_matrix_multiply(&toDisplay, &toDisplay, &world);
    const RECT touched = reach(toDisplay, sourceWidth, sourceHeight, platform::pictureState(source));
    const cairo_matrix_t base = dibBase(*dib);
    cairo_matrix_t toSurface;
    cairo_matrix_multiply(&toSurface, &world, &base);

    // 1. Upright at a whole-pixel place onto a section that records
    //    pictures: recorded, and painted only if someone asks for its pixels.
    if (isIdentity(toSurface) && dib->recordsPictures()) {
        const std::optional<platform::PlacedPicture> placed = platform::placePicture(source, x, y, width, height);
        if (placed && dib->recordPicture(touched, *placed)) return Ok;
    }
    // 2. Anything else: drawn on the section's pixels.
    cairo_surface_t* pixels = dib->pixelsToWrite(touched);
    if (!pixels) return OutOfMemory;
    const cairo_status_t status = platform::drawPictureOn(pixels, toSurface, source, x, y, width, height);
    cairo_surface_destroy(pixels);
    return platform::statusFromCairo(status);
}

// Onto `picture`, through `world`.
Status drawOnPicture(cairo_surface_t* picture, const cairo_matrix_t& world, cairo_surface_t* source, INT x, INT y,
                     INT width, INT height) {
    platform::WritablePixels target(picture);
    const platform::PictureState* targetState = platform::pictureState(target.surface());
    const platform::PictureState* sourceState = platform::pictureState(source);
    const cairo_matrix_t& toSurface = world;
    // 3. Onto anything but a blank picture, or of a picture the library
    //    knows nothing of: drawn.
    if (!targetState || !targetState->blank || !sourceState)
        return platform::statusFromCairo(
            platform::drawPictureOn(target.surface(), toSurface, source, x, y, width, height));

    // A draw onto a blank picture gives the same pixels each time it is made
    // the same way: the result is identified by the key and the source's
    // contents, and kept in the memo.
    const platform::DrawKey key{sourceState->version,
                                cairo_image_surface_get_width(target.surface()),
                                cairo_image_surface_get_height(target.surface()),
                                x,
                                y,
                                width,
                                height,
                                {toSurface.xx, toSurface.yx, toSurface.xy, toSurface.yy, toSurface.x0, toSurface.y0}};
    const std::uint64_t contents = key.resultContents(sourceState->contents);
    // 4. Of a picture that has no recipe of its own, onto another: owed. The
    //    pixels are made only when someone reads them or draws on them; a
    //    section lays them straight from the memo, and a desktop that keeps
    //    pictures by their contents may never need them.
    if (!sourceState->recipe && source != target.surface()) {
        // Without memory for it, drawn at once below.
        std::shared_ptr<const platform::PictureRecipe> recipe =
            platform::shareNew<const platform::PictureRecipe>(source, key);
        if (recipe) {
            const std::optional<platform::DrawMemo::Box> box = platform::drawMemo().peek(key, &recipe->found);
            const RECT inked = box ? RECT{box->left, box->top, box->left + box->width, box->top + box->height}
                                   : RECT{0, 0, key.targetWidth, key.targetHeight};
            target.owe(contents, std::move(recipe), inked);
            return Ok;
        }
    }
    // 5. Otherwise: copied from the memo, or drawn and then kept there.
    if (!platform::drawMemo().recall(key, target.surface())) {
        const cairo_status_t status = platform::drawPictureOn(target.surface(), toSurface, source, x, y, width, height);
        if (status != CAIRO_STATUS_SUCCESS) return platform::statusFromCairo(status);
        platform::drawMemo().remember(key, target.surface());
    }
    target.made(contents, nullptr);
    return Ok;
}

// A draw as the program asks for it, in program pixels, and as the engine
// makes it, in the target's device pixels.
struct Draw {
    cairo_matrix_t world;
    INT x, y, width, height;
};

// The draw at `scale` device pixels per program pixel, by the rule of
// device_pixels.h: upright, its place snaps to the device pixel nearest it
// and its size is rounded, so that a picture drawn at its own size and
// density is copied pixel for pixel; turned, the transform is the same one
// in device pixels. At scale 1 nothing changes.
Draw inDevicePixels(const Draw& d, double scale) {
    if (scale == 1) return d;
    const cairo_matrix_t& w = d.world;
    Draw device{};
    device.width = platform::deviceSize(d.width, scale);
    device.height = platform::deviceSize(d.height, scale);
    if (w.xx == 1 && w.yy == 1 && w.xy == 0 && w.yx == 0) {
        cairo_matrix_init_identity(&device.world);
        device.x = platform::devicePlace(d.x + w.x0, scale);
        device.y = platform::devicePlace(d.y + w.y0, scale);
        return device;
    }
    cairo_matrix_t down, up;
    cairo_matrix_init_scale(&down, 1 / scale, 1 / scale);
    cairo_matrix_init_scale(&up, scale, scale);
    cairo_matrix_multiply(&device.world, &down, &w);
    cairo_matrix_multiply(&device.world, &device.world, &up);
    device.x = platform::devicePlace(d.x, scale);
    device.y = platform::devicePlace(d.y, scale);
    return device;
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
    m_target = new (std::nothrow) Target(hdc, nullptr, 1);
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
    cairo_surface_t* picture = image->m_pixels->toDrawOn();
    if (!picture) {
        SetStatus(OutOfMemory);
        return;
    }
    m_target = new (std::nothrow) Target(nullptr, cairo_surface_reference(picture), image->m_pixels->density);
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
// area is simply nothing to draw. What a draw does depends on its target
// alone; the cases are listed in drawOnSection and drawOnPicture.
Status Graphics::DrawImage(Image* image, INT x, INT y, INT width, INT height) {
    if (!platform::imagingCallAllowed()) return SetStatus(GdiplusNotInitialized);
    if (!m_target || !image || !image->m_pixels) return SetStatus(InvalidParameter);
    if (width <= 0 || height <= 0) return Ok;
    // Looked up at each call, so a section swapped out or freed in the
    // meantime is never written to.
    platform::DibSection* dib = nullptr;
    double scale = m_target->pictureScale;
    if (m_target->hdc) {
        dib = platform::selectedDib(m_target->hdc);
        if (!dib) return SetStatus(InvalidParameter);
        scale = dib->scale();
    }
    cairo_surface_t* source = image->m_pixels->forScale(scale);
    if (!source) return SetStatus(OutOfMemory);
    const Draw d = inDevicePixels({m_target->world, x, y, width, height}, scale);
    if (d.width <= 0 || d.height <= 0) return Ok;
    const Status status = dib ? drawOnSection(dib, d.world, source, d.x, d.y, d.width, d.height)
                              : drawOnPicture(m_target->picture, d.world, source, d.x, d.y, d.width, d.height);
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
