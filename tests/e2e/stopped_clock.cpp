// Loaded into the program (LD_PRELOAD) by tests that need its snow to hold
// still: once the file named by TIVOREL_E2E_STOP_CLOCK exists, its
// monotonic clock stops where it was. Its timers then never come due, so
// nothing moves; whatever it draws from then on, it draws in answer to the
// X server's events alone.
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

extern "C" int clock_gettime(clockid_t clock, timespec* time) {
    using ClockGettime = int (*)(clockid_t, timespec*);
    static const auto real = reinterpret_cast<ClockGettime>(dlsym(RTLD_NEXT, "clock_gettime"));
    static const char* const stopFile = std::getenv("TIVOREL_E2E_STOP_CLOCK");
    static bool stopped = false;
    static timespec stoppedAt{};
    if (clock != CLOCK_MONOTONIC || !stopFile) return real(clock, time);
    if (!stopped) {
        const int result = real(clock, time);
        if (result != 0 || access(stopFile, F_OK) != 0) return result;
        stopped = true;
        stoppedAt = *time;
    }
    *time = stoppedAt;
    return 0;
}
