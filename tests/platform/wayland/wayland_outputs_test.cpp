// Outputs that go and come under the native backend, on a compositor of the
// test's own (see fake_compositor.h): the windows shown move to the output
// left, or wait while there is none, making no layer surface, and show on
// the next output with the frames they last had, the mascot in its corner;
// a hidden window stays hidden throughout.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/reset.h"
#include "core/window_table.h"
#include "fake_compositor.h"
#include "wayland/wayland_platform.h"

namespace {

using platform::wayland::test::FakeCompositor;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

class WaylandOutputs : public ::testing::Test {
protected:
    void SetUp() override {
        output = compositor.addOutput(kWidth, kHeight);
        setenv("TIVOREL_BACKEND", "wayland", 1);
        std::string error;
        ASSERT_EQ(platform::openDesktop(error), platform::Backend::OpenResult::opened) << error;
        platform::resetCore();
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = L"WaylandOutputsTest";
        ASSERT_TRUE(platform::registerClass(wc));
    }
    void TearDown() override {
        platform::resetCore();
        platform::backend().close();
        unsetenv("TIVOREL_BACKEND");
    }

    HWND window(DWORD exStyle, int x, int y, int width, int height) {
        return platform::createWindow(nullptr, WS_EX_LAYERED | exStyle,
                                      exStyle == ~0u ? nullptr : L"WaylandOutputsTest", L"", WS_POPUP, x, y, width,
                                      height, nullptr);
    }
    // A frame of one colour, drawn all over.
    void present(HWND hwnd, std::uint32_t colour) {
        const platform::WindowRecord* w = platform::findWindow(hwnd);
        const int width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, colour);
        platform::presentSurface(hwnd, {pixels.data(), width * 4, width, height}, platform::DrawnArea{},
                                 {width, height});
    }
    // Lets the backend take the compositor's events until `done`, for at most two seconds.
    bool settle(const std::function<bool()>& done) {
        for (int i = 0; i < 200; ++i) {
            if (done()) return true;
            platform::backend().waitEvents(platform::backend().now() + 10);
        }
        return done();
    }
    // The layer surfaces of ours, not the ones that measure the output,
    // that were shown on `output` and that the backend has not destroyed:
    // their names, sorted. It destroys those the compositor closes.
    std::vector<std::string> shownOn(int output) const {
        std::vector<std::string> names;
        for (const FakeCompositor::Layer& layer : compositor.layers())
            if (layer.output == output && layer.shown && !layer.destroyed && layer.nameSpace != "tivorel-measure")
                names.push_back(layer.nameSpace);
        std::sort(names.begin(), names.end());
        return names;
    }
    std::size_t layersMade() const { return compositor.layers().size(); }
    static std::vector<LONG> corners(HWND hwnd) {
        const RECT& r = platform::findWindow(hwnd)->rect;
        return {r.left, r.top, r.right, r.bottom};
    }

    FakeCompositor compositor;
    int output = -1;
};

TEST_F(WaylandOutputs, WindowsMoveToTheOutputLeftOrWaitForTheNextWithTheirFrames) {
    const std::vector<std::string> shown{"tivorel", "tivorel-snow"};
    struct Case {
        const char* name;
        bool spare;  // a second output is there when the first goes
    };
    for (const Case c : {Case{"another output is left", true}, Case{"no output is left", false}}) {
        SCOPED_TRACE(c.name);
        const int spare = c.spare ? compositor.addOutput(800, 600) : -1;
        const HWND snow = window(WS_EX_TRANSPARENT | WS_EX_TOPMOST, 0, 0, kWidth, kHeight);
        const SIZE screen = platform::backend().screenSize();
        const HWND mascot = window(WS_EX_TOPMOST, screen.cx - 100, screen.cy - 80, 100, 80);  // in the corner
        const HWND tooltip = window(~0u, 10, 10, 50, 20);
        for (HWND hwnd : {snow, mascot, tooltip}) present(hwnd, 0xff204060);
        platform::hideWindow(tooltip);
        ASSERT_TRUE(settle([&] { return shownOn(output) == shown; })) << "not shown at first";

        compositor.removeOutput(output);
        if (c.spare) {
            // At once, without a frame more: the mascot may have none to give.
            EXPECT_TRUE(settle([&] { return shownOn(spare) == shown; })) << "not moved to the output left";
            output = spare;
            EXPECT_EQ(corners(mascot), (std::vector<LONG>{700, 520, 800, 600}));
        } else {
            // The snow goes on falling with nowhere to show: each tick's
            // frame waits, and no layer surface is asked for.
            ASSERT_TRUE(settle([&] { return shownOn(output).empty(); })) << "the closed layer surfaces stayed";
            const std::size_t made = layersMade();
            for (int tick = 0; tick < 30; ++tick) {
                present(snow, 0xff000000 | static_cast<std::uint32_t>(tick));
                platform::backend().waitEvents(platform::backend().now() + 5);
            }
            EXPECT_EQ(layersMade(), made) << "layer surfaces made with no output";
            EXPECT_EQ(platform::backend().screenSize().cx, screen.cx) << "the screen changed with no output";
            EXPECT_EQ(corners(mascot), (std::vector<LONG>{screen.cx - 100, screen.cy - 80, screen.cx, screen.cy}));
            output = compositor.addOutput(1024, 768);
            EXPECT_TRUE(settle([&] { return shownOn(output) == shown; })) << "not shown on the next output";
            EXPECT_EQ(corners(mascot), (std::vector<LONG>{924, 688, 1024, 768}));
        }
        for (const FakeCompositor::Layer& layer : compositor.layers())
            EXPECT_NE(layer.output, -1) << layer.nameSpace << " was put on an output that had gone";
        EXPECT_EQ(compositor.faults(), std::vector<std::string>{});
        platform::resetCore();
        ASSERT_TRUE(settle([&] { return shownOn(output).empty(); })) << "the windows' layer surfaces stayed";
    }
}

// A window draws each frame into a buffer the compositor has let go of,
// and keeps no more buffers than the compositor makes it: two where the
// compositor reads the one it was given until the next comes, and one again
// once it lets go of each at its commit. It never draws into one the
// compositor holds.
TEST_F(WaylandOutputs, AWindowKeepsASecondBufferOnlyWhileTheCompositorHoldsTheFirst) {
    const HWND snow = window(WS_EX_TRANSPARENT | WS_EX_TOPMOST, 0, 0, kWidth, kHeight);
    auto& part = static_cast<platform::wayland::WaylandWindow&>(*platform::findWindow(snow)->backend);
    const auto counted = [&](bool (*which)(const platform::wayland::Buffer&)) {
        return static_cast<std::size_t>(std::count_if(part.buffers.begin(), part.buffers.end(), which));
    };
    const auto made = [](const platform::wayland::Buffer& b) { return b.buffer != nullptr; };
    const auto busy = [](const platform::wayland::Buffer& b) { return b.busy; };
    struct Case {
        const char* name;
        bool held;            // until the next commit
        std::size_t buffers;  // made, after a few frames
    };
    int tick = 0;
    for (const Case c : {Case{"held until the next commit", true, 2}, Case{"let go of at each commit", false, 1}}) {
        SCOPED_TRACE(c.name);
        compositor.holdBuffers(c.held);
        for (int frame = 0; frame < 4; ++frame, ++tick) {
            present(snow, 0xff000000 | static_cast<std::uint32_t>(tick));
            // Shown, and what the compositor let go of heard.
            ASSERT_TRUE(settle([&] { return part.pending < 0 && !part.frame && counted(busy) == (c.held ? 1u : 0u); }))
                << "frame " << tick << " not shown";
        }
        EXPECT_EQ(counted(made), c.buffers);
    }
    EXPECT_EQ(compositor.faults(), std::vector<std::string>{});
}

}  // namespace
