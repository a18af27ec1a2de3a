#pragma once
// What the imaging library has been asked to do, for tests that check the
// program's start and end: start-ups, shut-downs, and calls made while the
// library was not started. Also lets a test make allocations fail.

namespace platform {

struct ImagingCounters {
    int startups = 0;
    int shutdowns = 0;
    int callsWhileShutDown = 0;
    int failNextAllocations = 0;  // that many GdipAlloc calls return null
};

ImagingCounters& imagingCounters();

}  // namespace platform
