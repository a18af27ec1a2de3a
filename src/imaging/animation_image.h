#pragma once
// The one sprite record of the program: a decoded image with the geometry and
// animation state that its user needs to place and animate it. It serves the
// mascot's panel and frames, the flake templates and every falling flake.
//
// Plain data. Every field starts at 0 (the zero state). Copying a record
// copies all ten fields, so the copy shares pImage; deleting a record never
// disposes of its image, since images live until the process ends and
// records are deleted after the imaging library has been shut down.

namespace Gdiplus {
class Image;
}

struct tagAnimationImage {
    Gdiplus::Image* pImage = nullptr;  // null when nothing was loaded
    int x = 0;                         // left edge as drawn (flakes only)
    int y = 0;                         // top edge as drawn; negative above the window (flakes only)
    int cx = 0;                        // drawn width; the loader stores the image's width
    int cy = 0;                        // drawn height; the loader stores the image's height
    int nDelay = 0;                    // ticks a frame entry stays on screen (mascot frames only)
    int nAngle = 0;                    // degrees 0..360; -1 marks a flake that never turns
    int nDriftTick = 0;                // ticks spent in the current drift phase; 0: none begun
    int nDriftTicks = 0;               // length bound of the current drift phase (30..120)
    int nDriftDir = 0;                 // 1 left, 2 right, 3 straight down
};
