/*
 * Keeps the handle table behind the GDI calls below. Window, screen and memory DCs and bitmaps
 * live in two maps keyed by numbers from one shared counter, and each handle is its number cast to
 * a handle type. A memory DC starts out holding the stock bitmap. SelectObject moves sections
 * between DCs and records which DC holds each one, so DeleteObject refuses a section still
 * selected and DeleteDC first lets go of its section. A deleted section's DIB goes to
 * SpareSections.
 */
#include "imaging/gdi_objects.h"

#include <cstdint>
#include <unordered_map>

#include "imaging/spare_sections.h"

namespace platform {
namespace {

struct GdiBitmap {
    std::unique_ptr<DibSection> dib;  // null for the stock placeholder
    HDC selectedInto = nullptr;       // a DIB is selected into at most one DC
};

enum class DcKind { Screen, Window, Memory };

struct DeviceContext {
    DcKind kind;
    HWND hwnd;         // the window of a window DC, or the one a memory DC is compatible with
    HGDIOBJ selected;  // the bitmap selected into a memory DC
};

struct GdiTable {
    std::uintptr_t lastHandle = 0;
    std::unordered_map<std::uintptr_t, DeviceContext> dcs;
    std::unordered_map<std::uintptr_t, GdiBitmap> bitmaps;
    HGDIOBJ stockBitmap;  // what a new memory DC holds: selectable anywhere, never freed

    // The stock bitmap is added first and takes handle 1; the counter is incremented before each
    // use, so no handle is ever 0, the null handle.
    GdiTable() { stockBitmap = addBitmap(nullptr); }

    HGDIOBJ addBitmap(std::unique_ptr<DibSection> dib) {
        const std::uintptr_t id = ++lastHandle;
        bitmaps[id].dib = std::move(dib);
        return reinterpret_cast<HGDIOBJ>(id);
    }

    HDC addDc(DeviceContext dc) {
        const std::uintptr_t id = ++lastHandle;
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

    // Window and screen DCs give null here, so DeleteDC and SelectObject turn them away.
    DeviceContext* findMemoryDc(HDC hdc) {
        DeviceContext* dc = findDc(hdc);
        return dc && dc->kind == DcKind::Memory ? dc : nullptr;
    }
};

GdiTable& gdiTable() {
    static GdiTable table;
    return table;
}

}  // namespace

HDC addWindowDc(HWND hwnd) { return gdiTable().addDc({hwnd ? DcKind::Window : DcKind::Screen, hwnd, nullptr}); }

bool releaseWindowDc(HWND hwnd, HDC hdc) {
    DeviceContext* dc = gdiTable().findDc(hdc);
    // A screen DC has a null hwnd, so it is released only when `hwnd` is null too.
    if (!dc || dc->kind == DcKind::Memory || dc->hwnd != hwnd) return false;
    gdiTable().dcs.erase(reinterpret_cast<std::uintptr_t>(hdc));
    return true;
}

HWND windowOfDc(HDC hdc) {
    const DeviceContext* dc = gdiTable().findDc(hdc);
    return dc ? dc->hwnd : nullptr;
}

bool isDc(HDC hdc) { return gdiTable().findDc(hdc) != nullptr; }

HBITMAP addSection(std::unique_ptr<DibSection> dib) { return static_cast<HBITMAP>(gdiTable().addBitmap(std::move(dib))); }

DibSection* selectedDib(HDC hdc) {
    DeviceContext* dc = gdiTable().findMemoryDc(hdc);
    if (!dc) return nullptr;
    GdiBitmap* bitmap = gdiTable().findBitmap(dc->selected);
    return bitmap ? bitmap->dib.get() : nullptr;
}

}  // namespace platform

using platform::gdiTable;

HDC CreateCompatibleDC(HDC hdc) {
    const platform::DeviceContext* like = hdc ? gdiTable().findDc(hdc) : nullptr;
    // A null `hdc` gives a DC compatible with the screen; a non-null one that is unknown gives
    // null.
    if (hdc && !like) return nullptr;
    return gdiTable().addDc({platform::DcKind::Memory, like ? like->hwnd : nullptr, gdiTable().stockBitmap});
}

BOOL DeleteDC(HDC hdc) {
    platform::DeviceContext* dc = gdiTable().findMemoryDc(hdc);
    if (!dc) return FALSE;  // DCs from GetDC go back through ReleaseDC
    // Clearing the section's owner lets it be deleted or selected into another DC later.
    if (platform::GdiBitmap* bitmap = gdiTable().findBitmap(dc->selected)) bitmap->selectedInto = nullptr;
    gdiTable().dcs.erase(reinterpret_cast<std::uintptr_t>(hdc));
    return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
    platform::DeviceContext* dc = gdiTable().findMemoryDc(hdc);
    platform::GdiBitmap* bitmap = gdiTable().findBitmap(h);
    if (!dc || !bitmap) return nullptr;
    // The stock bitmap has no DIB and never gets an owner, so it may sit in any number of DCs at
    // once.
    if (bitmap->dib && bitmap->selectedInto && bitmap->selectedInto != hdc) return nullptr;

    HGDIOBJ previous = dc->selected;
    // The old owner is cleared before the new one is set: reselecting a section into its own DC
    // would otherwise leave it with no owner.
    if (platform::GdiBitmap* old = gdiTable().findBitmap(previous)) old->selectedInto = nullptr;
    if (bitmap->dib) bitmap->selectedInto = hdc;
    dc->selected = h;
    return previous;
}

BOOL DeleteObject(HGDIOBJ ho) {
    platform::GdiBitmap* bitmap = gdiTable().findBitmap(ho);
    if (!bitmap || bitmap->selectedInto) return FALSE;
    if (ho == gdiTable().stockBitmap) return TRUE;  // stock objects are never freed; deleting one is harmless
    // The DIB's ownership passes to the spare pool before the table entry is erased.
    platform::SpareSections::instance().keep(std::move(bitmap->dib));
    gdiTable().bitmaps.erase(reinterpret_cast<std::uintptr_t>(ho));
    return TRUE;
}
