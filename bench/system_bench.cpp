// The work that the program repeats while it runs: a snowfall step, a full
// render of the overlay, one turned flake, and a mascot tick that changes
// nothing on screen; and the floor that the overlay's update is held to.
#include <benchmark/benchmark.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "app/tivorel_app.h"
#include "imaging/compose.h"
#include "imaging/draw_memo.h"
#include "headless/headless_desktop.h"
#include "main_window_probe.h"
#include "platform/gdiplus.h"
#include "scripted_random.h"
#include "snow_window_probe.h"
#include "snowfall_probe.h"

namespace {

void ResetDesktop() {
    platform::headless::Desktop::instance().reset({1920, 1080}, {0, 0, 1920, 1040});
    CTivorelApp::RegisterWindowClass();
}

// Fills the simulation up to its cap, the flakes spread over the whole height.
void FillToCap(SnowWindowProbe& snow) {
    snow.SpawnFlakes(snow.m_nMaxFlakes - snow.m_nFlakeCount);
    for (int i = 0; i < snow.m_nFlakeCount; i++)
        snow.m_arrFlakes.GetAt(i)->y =
            static_cast<int>(static_cast<long long>(i) * snow.m_nHeight / snow.m_nFlakeCount);
}

void BM_StepFlakesAtTheCap(benchmark::State& state) {
    scripted_random::Reset();
    // The simulation alone: its closing render request composes nothing.
    SnowfallProbe snow(1920, 1080);
    snow.LoadFlakes();
    FillToCap(snow);
    for (auto _ : state) {
        snow.StepFlakes();
        if (snow.m_nFlakeCount < snow.m_nMaxFlakes - 32) {
            state.PauseTiming();
            FillToCap(snow);
            state.ResumeTiming();
        }
    }
    state.counters["flakes"] = snow.m_nMaxFlakes;
}
BENCHMARK(BM_StepFlakesAtTheCap)->Unit(benchmark::kMicrosecond);

// What the step's render request costs with nothing to draw: the screen-sized
// surface made, cleared and released. StepFlakesAtTheCap less this is the
// simulation itself.
void BM_EmptyUpdateOfTheScreen(benchmark::State& state) {
    SnowfallProbe snow(1920, 1080);
    for (auto _ : state) snow.UpdateLayered();
}
BENCHMARK(BM_EmptyUpdateOfTheScreen)->Unit(benchmark::kMicrosecond);

// The overlay's full update on a 1920 x 1080 screen, after a minute of
// snowfall: compose every flake, turned ones through their own bitmaps, and
// hand the surface to the desktop.
void BM_OverlayUpdate(benchmark::State& state) {
    ResetDesktop();
    scripted_random::Reset();
    SnowWindowProbe snow;
    if (!snow.Create(nullptr)) {
        state.SkipWithError("the overlay window could not be made");
        return;
    }
    for (int tick = 0; tick < 600; tick++) snow.StepFlakes();
    for (auto _ : state) snow.UpdateLayered();
    state.counters["flakes"] = snow.m_nFlakeCount;
    snow.DestroyWindow();
}
BENCHMARK(BM_OverlayUpdate)->Unit(benchmark::kMillisecond);

// The overlay's tick as it runs all day: the flakes step, turn and fall out,
// and new rows come, so turned flakes are remembered and recalled as they
// would be on a user's screen. Reports the flakes on screen, the time per
// flake, and the imaging library's remembered draws: their memory and how
// many of the turned and scaled draws they served. Arguments: the screen in
// program pixels, and its scale in percent (a 1920 x 1080 screen at 200 is
// a 3840 x 2160 one at scale 2).
void BM_OverlayTick(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    platform::headless::Desktop::instance().reset({width, height}, {0, 0, width, height - 40});
    platform::headless::Desktop::instance().changeScale(static_cast<double>(state.range(2)) / 100);
    CTivorelApp::RegisterWindowClass();
    scripted_random::Reset();
    SnowWindowProbe snow;
    if (!snow.Create(nullptr)) {
        state.SkipWithError("the overlay window could not be made");
        return;
    }
    for (int tick = 0; tick < 3000; tick++) snow.StepFlakes();  // five minutes of snowfall
    platform::DrawMemo& memo = platform::drawMemo();
    const std::uint64_t hits = memo.hits(), misses = memo.misses();
    std::int64_t flakes = 0;
    for (auto _ : state) {
        snow.StepFlakes();
        flakes += snow.m_nFlakeCount;
    }
    const double ticks = static_cast<double>(state.iterations());
    state.counters["flakes"] = static_cast<double>(flakes) / ticks;
    state.counters["s_per_flake"] =
        benchmark::Counter(static_cast<double>(flakes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["memo_MiB"] = static_cast<double>(memo.bytes()) / (1 << 20);
    state.counters["memo_hits_pct"] = 100.0 * static_cast<double>(memo.hits() - hits) /
                                      static_cast<double>(memo.hits() - hits + memo.misses() - misses);
    snow.DestroyWindow();
}
BENCHMARK(BM_OverlayTick)
    ->Args({1920, 1080, 100})
    ->Args({2560, 1440, 100})
    ->Args({1920, 1080, 200})
    ->Args({2560, 1440, 150})
    ->Unit(benchmark::kMillisecond);

// The least that a full-screen update could cost: clear one 1920 x 1080
// ARGB frame and copy it once. OverlayUpdate is read against this.
void BM_FrameMemoryFloor(benchmark::State& state) {
    const std::size_t pixels = std::size_t{1920} * 1080;
    std::vector<std::uint32_t> frame(pixels, 1), shown(pixels, 1);
    for (auto _ : state) {
        std::memset(frame.data(), 0, pixels * sizeof(std::uint32_t));
        std::memcpy(shown.data(), frame.data(), pixels * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(shown.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * pixels * sizeof(std::uint32_t));
}
BENCHMARK(BM_FrameMemoryFloor)->Unit(benchmark::kMillisecond);

// A remembered turn laid over a section, as each flake of a tick is: its
// rows, kept without the zeros at their ends, unpacked for pixman. A disc
// of `size` pixels across stands for a flake.
void BM_LayTurnFromMemo(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    cairo_surface_t* turned = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    auto* pixels = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(turned));
    const int stride = cairo_image_surface_get_stride(turned) / 4;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            const int dx = 2 * x + 1 - size, dy = 2 * y + 1 - size;
            if (dx * dx + dy * dy <= size * size) pixels[y * stride + x] = 0xc0c0c0c0;
        }
    cairo_surface_mark_dirty(turned);
    platform::DrawMemo memo(1 << 20, 1 << 20);
    const platform::DrawKey key{1, size, size, 0, 0, size, size, {1, 0, 0, 1, 0, 0}};
    memo.remember(key, turned);
    cairo_surface_t* section = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 256, 256);
    for (auto _ : state) benchmark::DoNotOptimize(platform::layBoxOver(section, *memo.find(key), 10, 10));
    cairo_surface_destroy(section);
    cairo_surface_destroy(turned);
}
BENCHMARK(BM_LayTurnFromMemo)->Arg(20)->Arg(40);

void BM_CreateRotatedBitmap(benchmark::State& state) {
    tagAnimationImage flake;
    CLayeredWnd::LoadImageResource(&flake, L"Snow01.png");
    flake.cx = static_cast<int>(state.range(0));
    flake.cy = flake.cx;
    flake.nAngle = 45;
    for (auto _ : state) {
        int width = 0;
        int height = 0;
        std::unique_ptr<Gdiplus::Bitmap> bitmap(CSnowWindow::CreateRotatedBitmap(&flake, width, height));
        benchmark::DoNotOptimize(bitmap.get());
    }
    delete flake.pImage;
}
BENCHMARK(BM_CreateRotatedBitmap)->Arg(20)->Arg(40);

// One WM_TIMER of the mascot, dispatched as the message loop does, on a
// tick that does not change the frame.
void BM_MascotTickWithoutRedraw(benchmark::State& state) {
    ResetDesktop();
    MainWindowProbe mascot;
    if (!mascot.Create()) {
        state.SkipWithError("the mascot window could not be made");
        return;
    }
    mascot.m_nTick = 0;
    mascot.m_nFrameTicks = INT_MAX;  // the entry never changes
    MSG msg{mascot.m_hWnd, WM_TIMER, 1, 0, 0, {0, 0}};
    for (auto _ : state) DispatchMessageW(&msg);
    state.counters["ticks"] = mascot.m_nTick;  // every dispatch reached StepFrame
    mascot.DestroyWindow();
}
BENCHMARK(BM_MascotTickWithoutRedraw);

}  // namespace

int main(int argc, char** argv) {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Gdiplus::GdiplusShutdown(token);
    return 0;
}
