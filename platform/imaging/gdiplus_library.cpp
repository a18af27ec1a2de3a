// Start-up and shut-down of the imaging library, its heap, and the counters
// that let tests see both.
#include <cstdlib>
#include <new>

#include "imaging/draw_memo.h"
#include "imaging/imaging_counters.h"
#include "imaging/imaging_library.h"
#include "imaging/spare_sections.h"
#include "imaging/surface_pool.h"

namespace platform {
namespace {

int startedCount = 0;  // start-ups not yet matched by a shut-down
double g_bitmapScale = 1;
std::uint64_t g_screenChanges = 1;

}  // namespace

ImagingCounters& imagingCounters() {
    static ImagingCounters counters;
    return counters;
}

bool imagingCallAllowed() {
    if (startedCount > 0) return true;
    ++imagingCounters().callsWhileShutDown;
    return false;
}

double bitmapScale() { return g_bitmapScale; }
std::uint64_t screenChanges() { return g_screenChanges; }
void screenChanged(double scale) {
    SpareSections::instance().clear();
    ++g_screenChanges;
    g_bitmapScale = scale > 0 ? scale : 1;
}

Gdiplus::Status statusFromCairo(cairo_status_t status) {
    switch (status) {
    case CAIRO_STATUS_SUCCESS: return Gdiplus::Ok;
    case CAIRO_STATUS_NO_MEMORY: return Gdiplus::OutOfMemory;
    case CAIRO_STATUS_INVALID_SIZE: return Gdiplus::InvalidParameter;
    default: return Gdiplus::GenericError;
    }
}

}  // namespace platform

namespace Gdiplus {

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output) {
    if (!token || !input || input->GdiplusVersion != 1) return InvalidParameter;
    // No background thread runs here, so there are no hooks to hand out.
    if (output) *output = {nullptr, nullptr};
    ++platform::imagingCounters().startups;
    ++platform::startedCount;
    *token = static_cast<ULONG_PTR>(platform::imagingCounters().startups);
    return Ok;
}

void GdiplusShutdown(ULONG_PTR) {
    ++platform::imagingCounters().shutdowns;
    // A shut-down with nothing started is itself a call while shut down.
    if (platform::imagingCallAllowed()) --platform::startedCount;
    // Remembered draws are of pictures that no longer exist once the last
    // user has gone, and no new bitmap or section will want a kept one.
    if (platform::startedCount == 0) {
        platform::drawMemo().clear();
        platform::SurfacePool::instance().clear();
        platform::SpareSections::instance().clear();
    }
}

void* GdipAlloc(std::size_t size) {
    int& failing = platform::imagingCounters().failNextAllocations;
    if (failing > 0) {
        --failing;
        return nullptr;
    }
    return std::malloc(size > 0 ? size : 1);
}

void GdipFree(void* ptr) { std::free(ptr); }

Status LastStatus::GetLastStatus() const {
    Status status = m_lastResult;
    m_lastResult = Ok;
    return status;
}

Status LastStatus::SetStatus(Status status) const {
    if (status != Ok) m_lastResult = status;
    return status;
}

}  // namespace Gdiplus
