// The panel's hit boxes: which control a point of the window lies in.
#include <gtest/gtest.h>

#include "main_window_probe.h"

namespace {

TEST(PanelControls, NoControlsHitNothing) {
    MainWindowProbe window;
    EXPECT_EQ(window.HitTest(CPoint(339, 6)), -1);
    EXPECT_EQ(window.HitTest(CPoint(0, 0)), -1);
}

TEST(PanelControls, LeftAndTopEdgesBelongToABoxRightAndBottomDoNot) {
    MainWindowProbe window;
    // Without texts no tooltip is involved; the boxes hit all the same.
    window.AddControl(339, nullptr);
    window.AddControl(359, nullptr);
    window.AddControl(379, nullptr);

    struct Case {
        int x, y, hit;
    };
    const Case cases[] = {
        {339, 6, 0},
        {354, 21, 0},
        {355, 10, -1},
        {338, 10, -1},
        {339, 22, -1},
        {339, 5, -1},
        {359, 6, 1},
        {374, 21, 1},
        {379, 6, 2},
        {394, 21, 2},
        {395, 21, -1},
        // The gaps between the boxes.
        {356, 10, -1},
        {358, 10, -1},
        {375, 10, -1},
        {378, 10, -1},
        // Elsewhere on the window.
        {200, 120, -1},
        {0, 0, -1},
        {399, 239, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(window.HitTest(CPoint(c.x, c.y)), c.hit) << c.x << ", " << c.y;
}

}  // namespace
