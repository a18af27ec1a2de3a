// libFuzzer target: bytes taken as an embedded "PNG" resource go the way the
// program's art goes: the loader copies them into a memory block, decodes
// them from a stream into an image and fills a record; the record is then
// drawn scaled into a surface and turned, as the overlay draws a flake.
#include <cstddef>
#include <cstdint>

#include "imaging/layered_wnd.h"
#include "platform/resources.h"
#include "snow/snow_window.h"

namespace {

// One resource whose bytes are each input in turn.
platform::EmbeddedResource g_input{L"FUZZ.PNG", L"PNG", nullptr, 0};
const platform::ResourceTableRegistration g_registration(&g_input, 1);

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    g_input.data = data;
    g_input.size = size;
    tagAnimationImage record;
    if (!CLayeredWnd::LoadImageResource(&record, L"FUZZ.PNG")) return 0;

    // Scaled down and turned, as a flake of 50 % to 100 % of its template.
    const int percent = 50 + static_cast<int>(size % 51);
    record.cx = record.cx * percent / 100;
    record.cy = record.cy * percent / 100;
    record.nAngle = static_cast<int>(size % 361);
    {
        Gdiplus::Bitmap surface(64, 64, PixelFormat32bppARGB);
        Gdiplus::Graphics graphics(&surface);
        graphics.DrawImage(record.pImage, 3, 5, record.cx, record.cy);
        int width = 0, height = 0;
        Gdiplus::Bitmap* turned = CSnowWindow::CreateRotatedBitmap(&record, width, height);
        graphics.DrawImage(turned, 0, 0, width, height);
        delete turned;
    }
    // Unlike the program's images, which live until it ends, each input's
    // image goes with its run; its memory block stays, as the loader's
    // blocks always do.
    delete record.pImage;
    return 0;
}
