// The window side of GDI: DCs of windows, sections made for a window, and
// showing a section on its window. Memory DCs, bitmaps and the pixels of
// sections are the imaging library's (imaging/gdi_objects.h).
#include <algorithm>
#include <cstdint>

#include "core/backend.h"
#include "core/window_table.h"
#include "imaging/device_pixels.h"
#include "imaging/gdi_objects.h"
#include "imaging/spare_sections.h"

namespace platform {
namespace {

// The largest side Cairo draws on; it also keeps a DIB's size well inside int.
constexpr LONG kMaxDibSide = 32767;

// Whether the desktop may show this DC's window from pictures alone: then
// a section made for it records the pictures drawn on it.
bool windowShowsPictures(HDC hdc) {
    const WindowRecord* w = findWindow(windowOfDc(hdc));
    return w && backend().showsPictures(*w);
}

// The scale a section for this DC is made at: a window's is drawn at its
// screen's device pixels, any other at one pixel a pixel.
double sectionScale(HDC hdc) { return findWindow(windowOfDc(hdc)) ? backend().scale() : 1; }

}  // namespace
}  // namespace platform

HDC GetDC(HWND hWnd) {
    if (hWnd && !platform::findWindow(hWnd)) return nullptr;
    return platform::addWindowDc(hWnd);
}

int ReleaseDC(HWND hWnd, HDC hDC) { return platform::releaseWindowDc(hWnd, hDC) ? 1 : 0; }

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, void* hSection, DWORD) {
    if (ppvBits) *ppvBits = nullptr;
    if (!pbmi || usage != DIB_RGB_COLORS || hSection) return nullptr;
    const BITMAPINFOHEADER& header = pbmi->bmiHeader;
    if (header.biBitCount != 32 || header.biCompression != BI_RGB) return nullptr;
    const std::int64_t width = header.biWidth;
    const std::int64_t height = header.biHeight < 0 ? -std::int64_t{header.biHeight} : header.biHeight;
    if (width <= 0 || height <= 0 || width > platform::kMaxDibSide || height > platform::kMaxDibSide) return nullptr;

    // Memory the program holds is written by it pixel by pixel, so it has
    // the size asked for; any other section is made at the device pixels
    // of the window it is for.
    const bool held = ppvBits != nullptr;
    const double scale = held ? 1 : platform::sectionScale(hdc);
    const std::int64_t deviceWidth = platform::deviceSize(static_cast<int>(width), scale);
    const std::int64_t deviceHeight = platform::deviceSize(static_cast<int>(height), scale);
    if (deviceWidth <= 0 || deviceHeight <= 0 || deviceWidth > platform::kMaxDibSide ||
        deviceHeight > platform::kMaxDibSide)
        return nullptr;
    std::unique_ptr<platform::DibSection> dib;
    if (!held)
        dib = platform::SpareSections::instance().take(static_cast<int>(deviceWidth), static_cast<int>(deviceHeight));
    if (!dib)
        dib = platform::DibSection::make(static_cast<int>(deviceWidth), static_cast<int>(deviceHeight), held,
                                         header.biHeight > 0);
    if (!dib) return nullptr;
    dib->setScale(scale);
    // Only a section whose memory the program holds keeps the bottom-up rows
    // that it asked for; the others store rows top-down, which Cairo and
    // pixman draw on without a flip (a flipped target sends pixman down its
    // slow paths).
    dib->setRecordsPictures(platform::windowShowsPictures(hdc));
    if (ppvBits) *ppvBits = dib->heldBits();
    return platform::addSection(std::move(dib));
}

// Only premultiplied per-pixel alpha is supported: ULW_ALPHA with
// AC_SRC_OVER, AC_SRC_ALPHA and a constant alpha of 255.
BOOL UpdateLayeredWindow(HWND hWnd, HDC, POINT* pptDst, SIZE* psize, HDC hdcSrc, POINT* pptSrc, COLORREF,
                         BLENDFUNCTION* pblend, DWORD dwFlags) {
    platform::WindowRecord* window = platform::findWindow(hWnd);
    if (!window || dwFlags != ULW_ALPHA || !pblend || !psize) return FALSE;
    if (pblend->BlendOp != AC_SRC_OVER || pblend->BlendFlags != 0 || pblend->SourceConstantAlpha != 255 ||
        pblend->AlphaFormat != AC_SRC_ALPHA) {
        return FALSE;
    }
    platform::DibSection* dib = platform::selectedDib(hdcSrc);
    if (!dib) return FALSE;
    // The part asked for, in program pixels, and the same part of the
    // section's device pixels.
    const POINT asked = pptSrc ? *pptSrc : POINT{0, 0};
    const double scale = dib->scale();
    if (asked.x < 0 || asked.y < 0 || psize->cx <= 0 || psize->cy <= 0 || asked.x > platform::kMaxDibSide ||
        asked.y > platform::kMaxDibSide || psize->cx > platform::kMaxDibSide || psize->cy > platform::kMaxDibSide)
        return FALSE;
    const POINT src{platform::devicePlace(asked.x, scale), platform::devicePlace(asked.y, scale)};
    const SIZE size{platform::deviceSize(psize->cx, scale), platform::deviceSize(psize->cy, scale)};
    if (std::int64_t{src.x} + size.cx > dib->width() || std::int64_t{src.y} + size.cy > dib->height()) return FALSE;

    if (pptDst) platform::moveWindowTo(hWnd, pptDst->x, pptDst->y);
    // The pictures stand for the pixels only for the whole section, only
    // while each still holds what it held when it was drawn, and only for a
    // window shown from them. Otherwise the pixels are needed.
    const bool whole = src.x == 0 && src.y == 0 && size.cx == dib->width() && size.cy == dib->height();
    if (whole && dib->holdsOnlyUnchangedPictures() && platform::backend().showsPictures(*window)) {
        platform::presentSurface(hWnd, {nullptr, 0, dib->width(), dib->height(), scale}, dib->drawn(), *psize);
        return TRUE;
    }
    const platform::SurfaceView pixels = dib->pixelsToRead();
    if (!pixels.topRow) return FALSE;  // no memory for them
    const platform::SurfaceView part{pixels.row(src.y) + src.x, pixels.strideBytes, size.cx, size.cy, scale};
    platform::DrawnArea drawn{dib->drawn().whole, {}, false, {}};
    for (const RECT& r : dib->drawn().rects) {
        const RECT inPart{std::max(r.left, src.x) - src.x, std::max(r.top, src.y) - src.y,
                          std::min(r.right, src.x + size.cx) - src.x, std::min(r.bottom, src.y + size.cy) - src.y};
        if (inPart.left < inPart.right && inPart.top < inPart.bottom) drawn.rects.push_back(inPart);
    }
    platform::presentSurface(hWnd, part, drawn, *psize);
    return TRUE;
}
