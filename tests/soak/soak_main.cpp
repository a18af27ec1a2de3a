// tivorel_soak [--pictures] DURATION WIDTHxHEIGHT WIDTHxHEIGHT
// Runs the whole program on the headless desktop for DURATION of virtual
// time (in minutes or hours: 30m, 24h) with the snowfall's own random
// source, on a screen of the first size that changes to the second halfway,
// and checks that it can run all day with the imaging library's caches
// kept. With --pictures the desktop takes the overlay as placed pictures,
// as X does without a compositor; without, as pixels.
//
// Each screen's time settles in its first half: the memo is full within a
// virtual minute, and the sections of the screen's size come at the first
// step. Over the second half, the settled part:
//   - heap blocks allocated with new, less the live flakes and the memo's,
//     stay at one level: every record the snowfall makes is deleted again;
//   - the heap in use and the resident set level off: they grow by no more
//     than the allocator's slack, every cache within its budget;
//   - the memo finds at least kHitFloor of its draws every minute.
// Throughout, the live flakes stay within the cap after every step; and the
// second screen's resident set exceeds the first's by no more than its
// screen-sized buffers grew: what was kept for the old size is let go.
// Prints a line of figures every 10 virtual minutes (every hour in a run of
// more than two), what each screen settled at, and a verdict; exits 0 when
// every check held.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

#include "core/window_table.h"
#include "headless/headless_desktop.h"
#include "heap_blocks.h"
#include "imaging/draw_memo.h"
#include "platform/mfc.h"
#include "snow/snow_window.h"

namespace {

constexpr std::uint64_t kMinute = 60 * 1000;
constexpr std::uint64_t kHour = 60 * kMinute;

// Allocator slack aside, a day of flakes must not cost memory.
constexpr long kHeapSlackKiB = 512;
// The allocator keeps and gives back pages in steps of a few hundred KiB as
// the memo's results come and go: at 1280 x 720 the resident set rose by up
// to 756 KiB within a settled part, and wandered within 450 KiB over the
// next hour and a half. A cache that outgrows its budget takes megabytes a
// minute (the memo without one: 36 MiB in seven and a half).
constexpr long kResidentSlackKiB = 2048;
// What the memo finds at its budget, a minute at a time: 85-88 % of the
// draws at 1280 x 720, 91-93 % at 1920 x 1080, 88-93 % at 2560 x 1440. A new
// flake turns at first through angles of its own until it passes a whole
// turn, and those draws rarely come again: they weigh more where flakes
// cross the screen in fewer ticks. Below the flakes' working set the share
// falls fast (at 20 MiB some minutes at 1920 x 1080 come under 80 %, at
// 16 MiB 69 %); 80 % is five points under the lowest minute measured.
constexpr double kHitFloor = 80.0;
// The buffers of the screen's size: the desktop's copy of what the overlay
// shows and, unless taken as pictures, the overlay's section (one that
// records pictures is never painted).
long screenBuffers(bool pictures) { return pictures ? 1 : 2; }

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

// 30m or 24h, in milliseconds; 0 when it is not one.
std::uint64_t parseDuration(const char* text) {
    long count = 0;
    char unit = 0, rest = 0;
    if (std::sscanf(text, "%ld%c%c", &count, &unit, &rest) != 2 || count <= 0) return 0;
    if (unit == 'm') return count * kMinute;
    if (unit == 'h') return count * kHour;
    return 0;
}

bool parseSize(const char* text, SIZE& size) {
    int width = 0, height = 0;
    char rest = 0;
    if (std::sscanf(text, "%dx%d%c", &width, &height, &rest) != 2 || width <= 0 || height <= 0) return false;
    size = {width, height};
    return true;
}

long screenKiB(SIZE s) { return static_cast<long>(s.cx) * s.cy * 4 / 1024; }

// Taken once a virtual minute.
struct Sample {
    std::uint64_t time;
    long records;  // live new'd blocks less the live flakes and the memo's
    long heapKiB;
    long residentKiB;
    std::size_t memoBytes;
    std::uint64_t hits, misses;  // the memo's, since the start
};

// The memo's share of the draws it was asked for between two samples.
double hitRate(const Sample& from, const Sample& to) {
    const double hits = static_cast<double>(to.hits - from.hits);
    const double finds = hits + static_cast<double>(to.misses - from.misses);
    return finds > 0 ? 100.0 * hits / finds : 100.0;
}

// What one screen's settled part measured.
struct Settled {
    long recordDrift = 0;
    long heapGrowthKiB = 0;
    long residentGrowthKiB = 0;
    long residentKiB = 0;  // the highest
    double lowestHitRate = 100.0;
};

Settled settle(const std::vector<Sample>& samples, std::uint64_t from, std::uint64_t to) {
    Settled settled;
    const Sample* first = nullptr;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const Sample& s = samples[i];
        if (s.time < from || s.time >= to) continue;
        if (first == nullptr) first = &s;
        settled.recordDrift = std::max(settled.recordDrift, std::labs(s.records - first->records));
        settled.heapGrowthKiB = std::max(settled.heapGrowthKiB, s.heapKiB - first->heapKiB);
        settled.residentGrowthKiB = std::max(settled.residentGrowthKiB, s.residentKiB - first->residentKiB);
        settled.residentKiB = std::max(settled.residentKiB, s.residentKiB);
        settled.lowestHitRate = std::min(settled.lowestHitRate, hitRate(samples[i - 1], s));
    }
    return settled;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line as it comes, also into a file
    const bool pictures = argc > 1 && std::strcmp(argv[1], "--pictures") == 0;
    char** args = argv + 1 + pictures;
    SIZE screens[2]{};
    const std::uint64_t end = argc - 1 - pictures == 3 ? parseDuration(args[0]) : 0;
    // Ten minutes at least, so that each settled part has minutes to compare.
    if (end < 10 * kMinute || !parseSize(args[1], screens[0]) || !parseSize(args[2], screens[1])) {
        std::fprintf(stderr, "usage: %s [--pictures] DURATION WIDTHxHEIGHT WIDTHxHEIGHT\n", argv[0]);
        std::fprintf(stderr, "  DURATION: 10m or more, in minutes (30m) or hours (24h)\n");
        return 2;
    }
    const std::uint64_t half = end / 2;
    const std::uint64_t reportEvery = end > 2 * kHour ? kHour : 10 * kMinute;
    const auto workArea = [](SIZE s) { return RECT{0, 0, s.cx, s.cy - 40}; };

    platform::headless::Desktop& desktop = platform::headless::Desktop::instance();
    desktop.reset(screens[0], workArea(screens[0]));
    desktop.setTakesPictures(pictures);
    desktop.setTimeLimit(end + kMinute);
    const platform::DrawMemo& memo = platform::drawMemo();

    long ticks = 0, overCap = 0, maxFlakes = 0;
    std::vector<Sample> samples;
    Sample reported{};  // at the last line of figures

    // After every step of the overlay (which steps on the hundreds).
    std::function<void()> afterStep = [&] {
        if (const CSnowWindow* overlay = findOverlay()) {
            const long flakes = SnowWindowAccess::Flakes(overlay);
            const long cap = SnowWindowAccess::Cap(overlay);
            maxFlakes = std::max(maxFlakes, flakes);
            overCap += flakes > cap;
            ++ticks;
            const std::uint64_t now = desktop.now();
            if (now % kMinute == 50) {
                const long records = LiveHeapBlocks() - flakes - static_cast<long>(memo.blocks());
                samples.push_back(
                    {now, records, heapInUseKiB(), residentKiB(), memo.bytes(), memo.hits(), memo.misses()});
            }
            if (now % reportEvery == 50) {
                const Sample& s = samples.back();
                const SIZE screen = screens[now >= half];
                std::printf(
                    "%6.2f h  %dx%d  flakes %3ld (cap %ld)  records %ld  heap %ld KiB  RSS %ld KiB  "
                    "memo %.1f MiB, %.1f %% found\n",
                    static_cast<double>(now) / kHour, screen.cx, screen.cy, flakes, cap, s.records, s.heapKiB,
                    s.residentKiB, static_cast<double>(s.memoBytes) / (1 << 20), hitRate(reported, s));
                reported = s;
            }
        }
        if (desktop.now() + 100 < end) desktop.at(desktop.now() + 100, afterStep);
    };
    desktop.at(150, afterStep);
    desktop.at(half, [&] { desktop.changeScreen(screens[1], workArea(screens[1])); });
    desktop.at(end, [] { PostMessageW(AfxGetMainWnd()->m_hWnd, WM_CLOSE, 0, 0); });

    const int exitCode = AfxWinMain();

    bool failed = exitCode != 0 || overCap > 0 || ticks < static_cast<long>(end / 100) - 2;
    Settled settled[2];
    for (int i = 0; i < 2; ++i) {
        const std::uint64_t from = i * half, to = from + half;
        const Settled& s = settled[i] = settle(samples, from + half / 2, to);
        std::printf(
            "%dx%d from %.2f h: record drift %ld, heap growth %ld KiB, RSS %ld KiB growing %ld KiB, "
            "memo finds at least %.1f %% a minute\n",
            screens[i].cx, screens[i].cy, static_cast<double>(from + half / 2) / kHour, s.recordDrift, s.heapGrowthKiB,
            s.residentKiB, s.residentGrowthKiB, s.lowestHitRate);
        failed = failed || s.recordDrift != 0 || s.heapGrowthKiB > kHeapSlackKiB ||
                 s.residentGrowthKiB > kResidentSlackKiB || s.lowestHitRate < kHitFloor;
    }
    // Half the old screen's bytes: less than one buffer of the old size
    // left behind would take.
    const long allowedKiB = screenBuffers(pictures) * std::max(0L, screenKiB(screens[1]) - screenKiB(screens[0])) +
                            screenKiB(screens[0]) / 2;
    const long changeKiB = settled[1].residentKiB - settled[0].residentKiB;
    failed = failed || changeKiB > allowedKiB;
    std::printf(
        "%.2f h, %s: %ld steps, most flakes %ld (over the cap: %ld), RSS %+ld KiB at the new screen "
        "(at most %+ld KiB), exit code %d\n",
        static_cast<double>(end) / kHour, pictures ? "taken as pictures" : "taken as pixels", ticks, maxFlakes, overCap,
        changeKiB, allowedKiB, exitCode);
    std::puts(failed ? "soak: FAILED" : "soak: passed");
    return failed ? 1 : 0;
}
