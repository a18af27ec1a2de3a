#pragma once
// One invisible hit box of the mascot's panel, laid over one of its icons:
// the box as position and size, then the same box as a rectangle whose right
// and bottom edges lie just outside it. The hit test and the tooltip use rc.
#include "platform/win32.h"

struct tagDUIControl {
    int x;
    int y;
    int cx;
    int cy;
    RECT rc;
};
