// tivorel_soak HOURS WIDTHxHEIGHT
// Runs the whole program on the headless desktop for HOURS of virtual time
// on a screen of WIDTH x HEIGHT, with the snowfall's own random source, and
// checks that it can run all day:
//   - after every step of the overlay, the live flakes stay within the cap;
//   - heap blocks allocated with new, less the live flakes, stay at one
//     level from the end of the warm-up on: every record the snowfall makes
//     is deleted again;
//   - the heap in use and the resident set stay flat after the warm-up
//     (the imaging library's remembered draws left out).
// Prints one line of figures per virtual hour (or per 10 minutes for a
// short run) and a verdict; exits 0 when every check held.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "imaging/draw_memo.h"
#include "core/window_table.h"
#include "heap_blocks.h"
#include "headless/headless_desktop.h"
#include "platform/mfc.h"
#include "snow/snow_window.h"

namespace {

// Reads the overlay's protected counters through a member pointer formed
// in a derived class.
struct SnowWindowAccess : CSnowWindow {
    static int Flakes(const CSnowWindow* p) { return p->*(&SnowWindowAccess::m_nFlakeCount); }
    static int Cap(const CSnowWindow* p) { return p->*(&SnowWindowAccess::m_nMaxFlakes); }
};

const CSnowWindow* findOverlay() {
    for (HWND hwnd : platform::liveWindows())
        if (auto* p = dynamic_cast<const CSnowWindow*>(CWnd::FromHandlePermanent(hwnd))) return p;
    return nullptr;
}

long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long heapInUseKiB() { return static_cast<long>(mallinfo2().uordblks / 1024); }

struct Sample {
    long records;  // live new'd blocks less the live flakes
    long heapKiB;
    long residentKiB;
};

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line as it comes, also into a file
    int width = 0, height = 0;
    const long hours = argc == 3 ? std::atol(argv[1]) : 0;
    if (hours <= 0 || std::sscanf(argv[2], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
        std::fprintf(stderr, "usage: %s HOURS WIDTHxHEIGHT\n", argv[0]);
        return 2;
    }
    constexpr std::uint64_t kMinute = 60 * 1000;
    const std::uint64_t end = hours * 60 * kMinute;
    const std::uint64_t warmUp = 10 * kMinute;
    const std::uint64_t reportEvery = hours == 1 ? 10 * kMinute : 60 * kMinute;

    platform::headless::Desktop& desktop = platform::headless::Desktop::instance();
    desktop.reset({width, height}, {0, 0, width, height - 40});
    desktop.setTimeLimit(end + kMinute);

    long ticks = 0, overCap = 0, maxFlakes = 0, cap = 0;
    Sample settled{}, worst{};
    long recordDrift = 0;

    // After every step of the overlay (which steps on the hundreds).
    std::function<void()> afterStep = [&] {
        if (const CSnowWindow* overlay = findOverlay()) {
            const long flakes = SnowWindowAccess::Flakes(overlay);
            cap = SnowWindowAccess::Cap(overlay);
            maxFlakes = std::max(maxFlakes, flakes);
            overCap += flakes > cap;
            ++ticks;
            const std::uint64_t now = desktop.now();
            if (now >= warmUp && now % kMinute == 50) {
                // The imaging library's remembered draws are a cache bounded
                // by its own budget; emptied, so that what is counted is the
                // program's.
                platform::drawMemo().clear();
                const Sample s{LiveHeapBlocks() - flakes, heapInUseKiB(), residentKiB()};
                if (now == warmUp + 50) settled = worst = s;
                recordDrift = std::max(recordDrift, std::labs(s.records - settled.records));
                worst.heapKiB = std::max(worst.heapKiB, s.heapKiB);
                worst.residentKiB = std::max(worst.residentKiB, s.residentKiB);
                if (now % reportEvery == 50)
                    std::printf("%6.2f h  flakes %3ld (cap %ld)  records %ld  heap %ld KiB  RSS %ld KiB\n",
                                now / 3600000.0, flakes, cap, s.records, s.heapKiB, s.residentKiB);
            }
        }
        if (desktop.now() + 100 < end) desktop.at(desktop.now() + 100, afterStep);
    };
    desktop.at(150, afterStep);
    desktop.at(end, [] { PostMessageW(AfxGetMainWnd()->m_hWnd, WM_CLOSE, 0, 0); });

    const int exitCode = AfxWinMain();

    const long heapGrowth = worst.heapKiB - settled.heapKiB;
    const long residentGrowth = worst.residentKiB - settled.residentKiB;
    std::printf(
        "%ld h at %dx%d: %ld steps, most flakes %ld of cap %ld (over the cap: %ld), "
        "record drift %ld, heap growth %ld KiB, RSS growth %ld KiB, exit code %d\n",
        hours, width, height, ticks, maxFlakes, cap, overCap, recordDrift, heapGrowth, residentGrowth, exitCode);
    // Allocator slack aside, a day of flakes must not cost memory.
    constexpr long kSlackKiB = 512;
    const bool failed = exitCode != 0 || overCap > 0 || recordDrift != 0 || heapGrowth > kSlackKiB ||
                        residentGrowth > kSlackKiB || ticks < static_cast<long>(end / 100) - 2;
    std::puts(failed ? "soak: FAILED" : "soak: passed");
    return failed ? 1 : 0;
}
