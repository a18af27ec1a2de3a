#pragma once
// Where a window's new surface may differ from the one it showed: only
// where either was drawn on, since elsewhere both are transparent. Each
// such place is handled once, however many draws overlap there.
#include <vector>

#include "core/backend.h"

namespace platform {

// The places drawn on in `before` or in `now`, for a window of `width` x
// `height`: the whole window if either was drawn on all over, otherwise
// their rectangles merged (see mergeOverlapping).
std::vector<RECT> changedPlaces(const DrawnArea& before, const DrawnArea& now, int width, int height);

// `rects` with those that overlap much, or touch along a side, replaced by
// the box around them where it is no larger than they are apart: fewer
// requests, and no more pixels. What they cover stays covered. `width` x
// `height` is the window's size.
std::vector<RECT> mergeOverlapping(const std::vector<RECT>& rects, int width, int height);

}  // namespace platform
