// tivorel_record [seconds] [output.gif]
//
// Runs the whole program on a 1280 x 720 virtual desktop for the given
// virtual time (default 10 s) and writes what a user would see, ten frames a
// second, as an animated GIF. Midway the pointer comes to rest on the
// rabbits, so the panel shows, then on the close icon, so its tooltip
// shows; then it moves away. The snowfall's generator has a fixed seed, so
// every recording of the same length is the same.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "backdrop.h"
#include "gif_writer.h"
#include "headless/headless_desktop.h"
#include "platform/mfc.h"
#include "seeded_snow.h"

namespace {

constexpr SIZE kScreen{1280, 720};
constexpr int kPanelHeight = 32;
constexpr std::uint64_t kFrameMs = 100;
constexpr int kPaletteSamples = 12;

int Usage() {
    std::fprintf(stderr, "usage: tivorel_record [seconds (1-600)] [output.gif]\n");
    return 2;
}

// Runs the program once from the start, handing every frame to onFrame.
// Returns the program's exit code.
int Record(std::uint64_t end, const std::function<void(std::uint64_t, const platform::headless::Image&)>& onFrame) {
    auto& desktop = platform::headless::Desktop::instance();
    desktop.reset(kScreen, RECT{0, 0, kScreen.cx, kScreen.cy - kPanelHeight});
    desktop.setBackdrop(DrawBackdrop(kScreen.cx, kScreen.cy, kPanelHeight));
    RestartSnowSeed();

    for (std::uint64_t t = kFrameMs; t <= end; t += kFrameMs) {
        desktop.at(t, [&desktop, &onFrame, t] {
            platform::headless::Image frame = desktop.snapshot();
            DrawPointer(frame, desktop.pointer().x, desktop.pointer().y);
            onFrame(t, frame);
        });
    }

    // The mascot sits at the bottom-right of the work area; its rabbits
    // stand on its bottom edge, its close icon is at (379, 6) in it.
    const POINT mascot{kScreen.cx - 400, kScreen.cy - kPanelHeight - 240};
    desktop.movePointer(200, 200);
    desktop.at(end * 3 / 10, [&] { desktop.movePointer(mascot.x + 60, mascot.y + 150); });
    desktop.at(end * 3 / 10 + 40, [&] { desktop.movePointer(mascot.x + 62, mascot.y + 152); });
    desktop.at(end * 5 / 10, [&] { desktop.movePointer(mascot.x + 387, mascot.y + 14); });
    desktop.at(end * 8 / 10, [&] { desktop.movePointer(300, 260); });
    desktop.at(end + 1, [] {
        if (CWnd* main = AfxGetMainWnd()) PostMessageW(main->m_hWnd, WM_CLOSE, 0, 0);
    });
    return AfxWinMain();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 3) return Usage();
    int seconds = 10;
    if (argc > 1) {
        char* end = nullptr;
        long value = std::strtol(argv[1], &end, 10);
        if (*end != 0 || value < 1 || value > 600) return Usage();
        seconds = static_cast<int>(value);
    }
    std::string path = argc > 2 ? argv[2] : "tivorel-demo.gif";
    const std::uint64_t end = static_cast<std::uint64_t>(seconds) * 1000;

    try {
        // The first run picks the palette from frames spread over the
        // recording; the second, identical run writes the frames.
        std::vector<platform::headless::Image> samples;
        const std::uint64_t every = std::max<std::uint64_t>(kFrameMs, end / kPaletteSamples / kFrameMs * kFrameMs);
        Record(end, [&](std::uint64_t t, const platform::headless::Image& frame) {
            if (t % every == 0) samples.push_back(frame);
        });
        GifWriter gif(path, kScreen.cx, kScreen.cy, GifWriter::MakePalette(samples));
        samples.clear();
        int code = Record(
            end, [&](std::uint64_t, const platform::headless::Image& frame) { gif.AddFrame(frame, kFrameMs / 10); });
        if (!gif.Finish()) {
            std::fprintf(stderr, "tivorel_record: %s\n", gif.Error().c_str());
            return 1;
        }
        if (code != 0) {
            std::fprintf(stderr, "tivorel_record: the program ended with code %d\n", code);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tivorel_record: %s\n", e.what());
        return 1;
    }
    std::printf("%s\n", path.c_str());
    return 0;
}
