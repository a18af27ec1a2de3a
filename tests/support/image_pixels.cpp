/*
 * Reads an image back by drawing it through GDI+ into a zeroed 32-bit top-down DIB section
 * selected into a memory DC, then copying the bits out. empty() reports whether every copied pixel
 * is zero, that is, whether nothing was drawn.
 */
#include "image_pixels.h"

#include <algorithm>
#include <cstring>

bool ImagePixels::empty() const {
    return std::all_of(pixels.begin(), pixels.end(), [](std::uint32_t p) { return p == 0; });
}

ImagePixels PixelsOf(Gdiplus::Image* pImage, int width, int height) {
    ImagePixels result{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
    HDC hdc = CreateCompatibleDC(nullptr);
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = width;
    bmi.bmiHeader.biHeight = -height;  // top row first
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* pBits = nullptr;
    HBITMAP hBitmap = CreateDIBSection(hdc, &bmi, DIB_RGB_COLORS, &pBits, nullptr, 0);
    HGDIOBJ hOld = SelectObject(hdc, hBitmap);
    {
        // The Graphics lives in its own scope so that it releases the DC before the bits are
        // copied.
        Gdiplus::Graphics graphics(hdc);
        graphics.DrawImage(pImage, 0, 0, width, height);
    }
    // If CreateDIBSection fails, pBits stays null and the result keeps its all-zero pixels.
    if (pBits != nullptr) std::memcpy(result.pixels.data(), pBits, result.pixels.size() * sizeof(std::uint32_t));
    SelectObject(hdc, hOld);
    DeleteObject(hBitmap);
    DeleteDC(hdc);
    return result;
}
