#pragma once
#include "headless/headless_desktop.h"

// A quiet winter evening to put behind the program: a dusk sky, far hills,
// a few lit windows, and a panel along the bottom like a desktop's taskbar.
platform::headless::Image DrawBackdrop(int width, int height, int panelHeight);

// Draws a small arrow pointer with its tip at (x, y).
void DrawPointer(platform::headless::Image& image, int x, int y);
