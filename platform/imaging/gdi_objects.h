#pragma once
// Device contexts and the bitmaps selected into them, by handle. A memory
// DC holds one bitmap at a time; the imaging classes draw into the DIB
// section selected there. Handles are numbers from one counter and never
// reused, so a stale or mistaken handle finds nothing.
#include <memory>

#include "imaging/dib_section.h"
#include "platform/win32.h"

namespace platform {

// A DC of the window, or of the screen for a null one.
HDC addWindowDc(HWND hwnd);
// False unless `hdc` is a DC of that window (or of the screen) from addWindowDc.
bool releaseWindowDc(HWND hwnd, HDC hdc);
// The window of a window DC, or the window whose DC a memory DC was made
// compatible with; null for the screen or an unknown DC.
HWND windowOfDc(HDC hdc);
// Whether `hdc` is a live DC.
bool isDc(HDC hdc);

// A bitmap handle for the section.
HBITMAP addSection(std::unique_ptr<DibSection> dib);
// The section selected into a memory DC, or null.
DibSection* selectedDib(HDC hdc);

}  // namespace platform
