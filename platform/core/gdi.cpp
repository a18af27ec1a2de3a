// Device contexts, DIB sections and layered-window updates. A memory DC
// holds one bitmap at a time; the imaging classes draw into the DIB
// selected there, and UpdateLayeredWindow shows a part of it on a window.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include "core/gdi_objects.h"
#include "core/placed_picture.h"
#include "core/window_table.h"

namespace platform {
namespace {

// The largest side Cairo draws on; it also keeps a DIB's size well inside int.
constexpr LONG kMaxDibSide = 32767;
// Past this many drawings a section counts as drawn all over: clearing and
// comparing it whole is then as cheap as following each one.
constexpr std::size_t kMaxDrawnRects = 4096;
// Window sizes whose freed sections are kept for reuse.
constexpr std::size_t kMaxSpares = 4;

struct GdiBitmap {
    std::unique_ptr<DibSection> dib;  // null for the stock placeholder
    HDC selectedInto = nullptr;       // a DIB is selected into at most one DC
};

enum class DcKind { Screen, Window, Memory };

struct DeviceContext {
    DcKind kind;
    HWND hwnd;         // the window of a window DC
    HGDIOBJ selected;  // the bitmap selected into a memory DC
};

// A new section is all zeros, and no pictures at all, unless the program
// holds its memory and may have written anything there.
DrawnArea newDrawnArea(bool bitsHeld) { return {bitsHeld, {}, !bitsHeld, {}}; }

// Makes `drawn` what newDrawnArea(bitsHeld) gives, keeping the memory of its
// lists: a section reused every tick fills them again with about as many.
void restartDrawnArea(DrawnArea& drawn, bool bitsHeld) {
    drawn.whole = bitsHeld;
    drawn.rects.clear();
    drawn.onlyPictures = !bitsHeld;
    drawn.pictures.clear();
}

// Handles are numbers from one counter and never reused, so a stale or
// mistaken handle finds nothing instead of someone else's object.
struct GdiTable {
    std::uintptr_t lastHandle = 0;
    std::unordered_map<std::uintptr_t, DeviceContext> dcs;
    std::unordered_map<std::uintptr_t, GdiBitmap> bitmaps;
    HGDIOBJ stockBitmap;  // what a new memory DC holds: selectable anywhere, never freed
    // Sections freed whose memory the program never held, the last one of
    // each size, the latest last. A window updated every tick makes and
    // frees a section of its size each time: reusing the memory saves
    // mapping and zeroing megabytes, since only what was drawn on it needs
    // clearing. One per size, so that the mascot's updates do not evict the
    // overlay's.
    std::vector<std::unique_ptr<DibSection>> spares;

    std::unique_ptr<DibSection> takeSpare(std::int64_t width, std::int64_t height) {
        for (auto it = spares.begin(); it != spares.end(); ++it) {
            if ((*it)->width == width && (*it)->height == height) {
                std::unique_ptr<DibSection> dib = std::move(*it);
                spares.erase(it);
                return dib;
            }
        }
        return nullptr;
    }
    void keepSpare(std::unique_ptr<DibSection> dib) {
        // The pictures' sources go now, not when the section is reused. If
        // none was painted, nothing at all was written: the section is blank.
        if (dib->drawn.onlyPictures && dib->painted == 0) {
            restartDrawnArea(dib->drawn, false);
        } else {
            dib->drawn.onlyPictures = false;
            dib->drawn.pictures.clear();
            dib->painted = 0;
        }
        takeSpare(dib->width, dib->height);  // an older one of that size goes
        if (spares.size() == kMaxSpares) spares.erase(spares.begin());
        spares.push_back(std::move(dib));
    }

    GdiTable() { stockBitmap = addBitmap(nullptr); }

    std::uintptr_t nextHandle() { return ++lastHandle; }

    HGDIOBJ addBitmap(std::unique_ptr<DibSection> dib) {
        std::uintptr_t id = nextHandle();
        bitmaps[id].dib = std::move(dib);
        return reinterpret_cast<HGDIOBJ>(id);
    }

    HDC addDc(DeviceContext dc) {
        std::uintptr_t id = nextHandle();
        dcs.emplace(id, dc);
        return reinterpret_cast<HDC>(id);
    }

    DeviceContext* findDc(HDC hdc) {
        auto it = dcs.find(reinterpret_cast<std::uintptr_t>(hdc));
        return it == dcs.end() ? nullptr : &it->second;
    }

    GdiBitmap* findBitmap(HGDIOBJ h) {
        auto it = bitmaps.find(reinterpret_cast<std::uintptr_t>(h));
        return it == bitmaps.end() ? nullptr : &it->second;
    }
};

GdiTable& gdiTable() {
    static GdiTable table;
    return table;
}

DeviceContext* findMemoryDc(HDC hdc) {
    DeviceContext* dc = gdiTable().findDc(hdc);
    return dc && dc->kind == DcKind::Memory ? dc : nullptr;
}

}  // namespace

SurfaceView DibSection::view() const {
    const std::ptrdiff_t rowBytes = static_cast<std::ptrdiff_t>(width) * sizeof(std::uint32_t);
    if (!bottomUp) return {bits.get(), rowBytes, width, height};
    return {bits.get() + static_cast<std::ptrdiff_t>(height - 1) * width, -rowBytes, width, height};
}

cairo_surface_t* DibSection::surface() const {
    if (!cairoSurface) {
        cairo_surface_t* made =
            cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(bits.get()), CAIRO_FORMAT_ARGB32,
                                                width, height, width * static_cast<int>(sizeof(std::uint32_t)));
        if (cairo_surface_status(made) != CAIRO_STATUS_SUCCESS) return made;  // an error surface, tried again next time
        cairoSurface.reset(made);
    }
    return cairo_surface_reference(cairoSurface.get());
}

namespace {

// `r` cut to the section; false when nothing of it is left.
bool clip(const DibSection& dib, RECT& r) {
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, dib.width);
    r.bottom = std::min<LONG>(r.bottom, dib.height);
    return r.left < r.right && r.top < r.bottom;
}

void addArea(DrawnArea& drawn, const RECT& r) {
    if (drawn.whole) return;
    if (drawn.rects.size() == kMaxDrawnRects) {
        drawn.whole = true;
        drawn.rects.clear();
        return;
    }
    drawn.rects.push_back(r);
}

}  // namespace

void DibSection::markDrawn(RECT r) {
    if (!clip(*this, r)) return;  // nothing on the section changed
    drawn.onlyPictures = false;
    drawn.pictures.clear();
    painted = 0;
    addArea(drawn, r);
}

bool DibSection::placeUnpainted(RECT r, const PlacedPicture& placed) {
    if (!drawn.onlyPictures || drawn.pictures.size() == kMaxDrawnRects) return false;
    if (!clip(*this, r)) return true;  // wholly outside: painting it would change nothing
    drawn.pictures.push_back(placed);
    addArea(drawn, r);
    return true;
}

void DibSection::paintPictures() {
    if (painted == drawn.pictures.size()) return;
    // Sections that hold pictures are the ones whose memory the program was
    // never given, and those store rows top-down: no flip.
    cairo_surface_t* pixels = surface();
    // Without memory to make a picture again, its place stays blank.
    for (; painted < drawn.pictures.size(); ++painted) {
        const PlacedPicture& p = drawn.pictures[painted];
        p.source->drawOn(pixels, p.rect.left, p.rect.top);
    }
    cairo_surface_destroy(pixels);
}

void DibSection::clearDrawn() {
    if (drawn.whole) {
        std::fill_n(bits.get(), static_cast<std::size_t>(width) * height, 0u);
    } else {
        const SurfaceView pixels = view();
        for (const RECT& r : drawn.rects)
            for (LONG y = r.top; y < r.bottom; ++y)
                std::fill_n(const_cast<std::uint32_t*>(pixels.row(y)) + r.left, r.right - r.left, 0u);
    }
    restartDrawnArea(drawn, bitsHeld);
    painted = 0;
}

DibSection* selectedDib(HDC hdc) {
    DeviceContext* dc = findMemoryDc(hdc);
    if (!dc) return nullptr;
    GdiBitmap* bitmap = gdiTable().findBitmap(dc->selected);
    return bitmap ? bitmap->dib.get() : nullptr;
}

void paintAllPictures() {
    for (auto& [handle, bitmap] : gdiTable().bitmaps)
        if (bitmap.dib) bitmap.dib->paintPictures();
}

}  // namespace platform

using platform::DcKind;
using platform::gdiTable;

HDC GetDC(HWND hWnd) {
    if (hWnd && !platform::findWindow(hWnd)) return nullptr;
    return gdiTable().addDc({hWnd ? DcKind::Window : DcKind::Screen, hWnd, nullptr});
}

int ReleaseDC(HWND hWnd, HDC hDC) {
    platform::DeviceContext* dc = gdiTable().findDc(hDC);
    if (!dc || dc->kind == DcKind::Memory || dc->hwnd != hWnd) return 0;
    gdiTable().dcs.erase(reinterpret_cast<std::uintptr_t>(hDC));
    return 1;
}

HDC CreateCompatibleDC(HDC hdc) {
    if (hdc && !gdiTable().findDc(hdc)) return nullptr;
    return gdiTable().addDc({DcKind::Memory, nullptr, gdiTable().stockBitmap});
}

BOOL DeleteDC(HDC hdc) {
    platform::DeviceContext* dc = platform::findMemoryDc(hdc);
    if (!dc) return FALSE;  // DCs from GetDC go back through ReleaseDC
    if (platform::GdiBitmap* bitmap = gdiTable().findBitmap(dc->selected)) bitmap->selectedInto = nullptr;
    gdiTable().dcs.erase(reinterpret_cast<std::uintptr_t>(hdc));
    return TRUE;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, void* hSection, DWORD) {
    if (ppvBits) *ppvBits = nullptr;
    if (!pbmi || usage != DIB_RGB_COLORS || hSection) return nullptr;
    const BITMAPINFOHEADER& header = pbmi->bmiHeader;
    if (header.biBitCount != 32 || header.biCompression != BI_RGB) return nullptr;
    const std::int64_t width = header.biWidth;
    const std::int64_t height = header.biHeight < 0 ? -std::int64_t{header.biHeight} : header.biHeight;
    if (width <= 0 || height <= 0 || width > platform::kMaxDibSide || height > platform::kMaxDibSide) return nullptr;

    if (!ppvBits) {
        if (std::unique_ptr<platform::DibSection> spare = gdiTable().takeSpare(width, height)) {
            spare->clearDrawn();
            return static_cast<HBITMAP>(gdiTable().addBitmap(std::move(spare)));
        }
    }
    std::unique_ptr<std::uint32_t[]> bits(new (std::nothrow) std::uint32_t[width * height]());
    if (!bits) return nullptr;
    if (ppvBits) *ppvBits = bits.get();
    const bool held = ppvBits != nullptr;
    auto dib = std::make_unique<platform::DibSection>(
        platform::DibSection{static_cast<int>(width), static_cast<int>(height), held && header.biHeight > 0, held,
                             std::move(bits), platform::newDrawnArea(held)});
    return static_cast<HBITMAP>(gdiTable().addBitmap(std::move(dib)));
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
    platform::DeviceContext* dc = platform::findMemoryDc(hdc);
    platform::GdiBitmap* bitmap = gdiTable().findBitmap(h);
    if (!dc || !bitmap) return nullptr;
    if (bitmap->dib && bitmap->selectedInto && bitmap->selectedInto != hdc) return nullptr;

    HGDIOBJ previous = dc->selected;
    if (platform::GdiBitmap* old = gdiTable().findBitmap(previous)) old->selectedInto = nullptr;
    if (bitmap->dib) bitmap->selectedInto = hdc;
    dc->selected = h;
    return previous;
}

BOOL DeleteObject(HGDIOBJ ho) {
    platform::GdiBitmap* bitmap = gdiTable().findBitmap(ho);
    if (!bitmap || bitmap->selectedInto) return FALSE;
    if (ho == gdiTable().stockBitmap) return TRUE;  // stock objects are never freed; deleting one is harmless
    if (!bitmap->dib->bitsHeld) gdiTable().keepSpare(std::move(bitmap->dib));
    gdiTable().bitmaps.erase(reinterpret_cast<std::uintptr_t>(ho));
    return TRUE;
}

// Only premultiplied per-pixel alpha is supported: ULW_ALPHA with
// AC_SRC_OVER, AC_SRC_ALPHA and a constant alpha of 255.
BOOL UpdateLayeredWindow(HWND hWnd, HDC, POINT* pptDst, SIZE* psize, HDC hdcSrc, POINT* pptSrc, COLORREF,
                         BLENDFUNCTION* pblend, DWORD dwFlags) {
    if (!platform::findWindow(hWnd) || dwFlags != ULW_ALPHA || !pblend || !psize) return FALSE;
    if (pblend->BlendOp != AC_SRC_OVER || pblend->BlendFlags != 0 || pblend->SourceConstantAlpha != 255 ||
        pblend->AlphaFormat != AC_SRC_ALPHA) {
        return FALSE;
    }
    platform::DibSection* dib = platform::selectedDib(hdcSrc);
    if (!dib) return FALSE;
    const POINT src = pptSrc ? *pptSrc : POINT{0, 0};
    if (src.x < 0 || src.y < 0 || psize->cx <= 0 || psize->cy <= 0 || std::int64_t{src.x} + psize->cx > dib->width ||
        std::int64_t{src.y} + psize->cy > dib->height) {
        return FALSE;
    }

    if (pptDst) platform::moveWindowTo(hWnd, pptDst->x, pptDst->y);
    platform::SurfaceView whole = dib->view();
    platform::SurfaceView part{whole.row(src.y) + src.x, whole.strideBytes, psize->cx, psize->cy};
    platform::DrawnArea drawn{dib->drawn.whole, {}, false, {}};
    for (const RECT& r : dib->drawn.rects) {
        const RECT inPart{std::max(r.left, src.x) - src.x, std::max(r.top, src.y) - src.y,
                          std::min(r.right, src.x + psize->cx) - src.x, std::min(r.bottom, src.y + psize->cy) - src.y};
        if (inPart.left < inPart.right && inPart.top < inPart.bottom) drawn.rects.push_back(inPart);
    }
    // The pictures are handed on only for the whole section, only while
    // each still holds what it held when it was drawn, and only to a window
    // shown from them. Otherwise the pixels are needed.
    drawn.onlyPictures =
        dib->drawn.onlyPictures && src.x == 0 && src.y == 0 && psize->cx == dib->width && psize->cy == dib->height &&
        std::all_of(dib->drawn.pictures.begin(), dib->drawn.pictures.end(), platform::placedUnchanged) &&
        platform::backend().showsPictures(*platform::findWindow(hWnd));
    if (drawn.onlyPictures)
        drawn.pictures = dib->drawn.pictures;
    else
        dib->paintPictures();
    platform::presentSurface(hWnd, part, drawn);
    return TRUE;
}
