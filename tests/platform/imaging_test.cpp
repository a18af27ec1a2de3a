// Device contexts and DIB sections, and the imaging classes drawing into
// them: PNG decoding, bitmaps, scaled and transformed drawing, start-up and
// shut-down.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "imaging/compose.h"
#include "imaging/draw_memo.h"
#include "imaging/picture_state.h"
#include "imaging/gdi_objects.h"
#include "imaging/imaging_counters.h"
#include "imaging/fingerprint.h"
#include "imaging/image_pixels.h"
#include "imaging/imaging_library.h"
#include "imaging/placed_picture.h"
#include "core/window_table.h"
#include "demo_window.h"
#include "desktop_test.h"
#include "heap_blocks.h"
#include "platform/gdiplus.h"
#include "platform/win32.h"

namespace {

using Gdiplus::Bitmap;
using Gdiplus::Graphics;
using Gdiplus::Image;
using Gdiplus::Matrix;
using Gdiplus::MatrixOrder;
using Gdiplus::MatrixOrderAppend;
using Gdiplus::MatrixOrderPrepend;
using Gdiplus::REAL;
using Gdiplus::Status;

constexpr std::uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

// fixtures/tiny.png (4 x 3), premultiplied, top row first.
const std::vector<std::uint32_t> tinyPixels = {
    0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x00000000,  //
    0xFFFFFFFF, 0x80800000, 0xFF000000, 0xFF123456,  //
    0xFF808080, 0xFF00FFFF, 0xFFFF00FF, 0xFFFFFF00,
};

std::string resourceBytes(const wchar_t* name) {
    HRSRC resource = FindResourceW(nullptr, name, L"PNG");
    if (!resource) return {};
    return std::string(static_cast<const char*>(LockResource(LoadResource(nullptr, resource))),
                       SizeofResource(nullptr, resource));
}

// A fixture on a stream the way the program's loader makes one: the bytes
// copied into a global block that the stream frees at its end.
IStream* streamOnResource(const wchar_t* name) {
    const std::string bytes = resourceBytes(name);
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    IStream* stream = nullptr;
    EXPECT_EQ(CreateStreamOnHGlobal(block, TRUE, &stream), S_OK);
    return stream;
}

// An image of a fixture that holds the only reference to its stream.
std::unique_ptr<Image> loadImage(const wchar_t* name) {
    IStream* stream = streamOnResource(name);
    std::unique_ptr<Image> image(new Image(stream));
    stream->Release();
    return image;
}

BITMAPINFO dibInfo(LONG width, LONG height, WORD bitCount = 32, DWORD compression = BI_RGB) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, bitCount, compression, 0, 0, 0, 0, 0};
    return info;
}

// A memory DC with a 32-bit DIB selected, read back from its memory.
struct MemoryDib {
    int width, height;
    bool bottomUp;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    std::uint32_t* bits = nullptr;

    MemoryDib(int w, int h, bool bottomUpRows) : width(w), height(h), bottomUp(bottomUpRows) {
        const BITMAPINFO info = dibInfo(w, bottomUp ? h : -h);
        void* memory = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
        bits = static_cast<std::uint32_t*>(memory);
        previous = SelectObject(dc, bitmap);
    }
    ~MemoryDib() {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    MemoryDib(const MemoryDib&) = delete;
    MemoryDib& operator=(const MemoryDib&) = delete;

    // The pixel at display position (x, y): in a bottom-up DIB the bottom row comes first in memory.
    std::uint32_t at(int x, int y) const { return bits[(bottomUp ? height - 1 - y : y) * width + x]; }
    bool blank() const {
        for (int i = 0; i < width * height; ++i) {
            if (bits[i] != 0) return false;
        }
        return true;
    }
};

// An image's pixels, top row first, copied out by drawing it onto a clear DIB.
std::vector<std::uint32_t> pixelsOf(Image& image) {
    const int width = static_cast<int>(image.GetWidth()), height = static_cast<int>(image.GetHeight());
    if (width == 0 || height == 0) return {};
    MemoryDib dib(width, height, false);
    Graphics(dib.dc).DrawImage(&image, 0, 0, width, height);
    return std::vector<std::uint32_t>(dib.bits, dib.bits + width * height);
}

// Turns what `graphics` draws next by `angle` degrees about (centre, centre).
Gdiplus::Status turnAbout(Graphics& graphics, REAL angle, REAL centre) {
    Matrix matrix;
    matrix.Translate(centre, centre);
    matrix.Rotate(angle);
    matrix.Translate(-centre, -centre);
    return graphics.SetTransform(&matrix);
}

// Channel by channel, within `tolerance`.
bool near(std::uint32_t actual, std::uint32_t expected, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        if (std::abs(int((actual >> shift) & 0xff) - int((expected >> shift) & 0xff)) > tolerance) return false;
    }
    return true;
}

// A stream over fixed bytes that gives at most `chunk` bytes per read and
// only counts its references, so a test can watch them.
class ChunkedStream final : public IStream {
public:
    ChunkedStream(std::string bytes, ULONG chunk) : m_bytes(std::move(bytes)), m_chunk(chunk) {}

    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        ULONG count = std::min<ULONG>({cb, m_chunk, static_cast<ULONG>(m_bytes.size() - m_position)});
        std::memcpy(pv, m_bytes.data() + m_position, count);
        m_position += count;
        if (pcbRead) *pcbRead = count;
        return S_OK;
    }
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER*) override {
        if (origin != STREAM_SEEK_SET) return STG_E_INVALIDFUNCTION;
        m_position = static_cast<std::size_t>(move.QuadPart);
        return S_OK;
    }
    void seekToEnd() { m_position = m_bytes.size(); }

    ULONG refs = 1;

private:
    std::string m_bytes;
    ULONG m_chunk;
    std::size_t m_position = 0;
};

// ---- Device contexts and DIB sections -----------------------------------

TEST(Dib, RefusesAllButTopDownOrBottomUp32BitRgb) {
    struct Case {
        const char* what;
        BITMAPINFO info;
        UINT usage;
        void* section;
    };
    int mapping = 0;
    const Case cases[] = {
        {"no width", dibInfo(0, 4), DIB_RGB_COLORS, nullptr},
        {"no height", dibInfo(4, 0), DIB_RGB_COLORS, nullptr},
        {"negative width", dibInfo(-4, 4), DIB_RGB_COLORS, nullptr},
        {"24 bits", dibInfo(4, 4, 24), DIB_RGB_COLORS, nullptr},
        {"bit fields", dibInfo(4, 4, 32, 3), DIB_RGB_COLORS, nullptr},
        {"palette colours", dibInfo(4, 4), 1, nullptr},
        {"file mapping", dibInfo(4, 4), DIB_RGB_COLORS, &mapping},
        {"wider than Cairo draws", dibInfo(40000, 1), DIB_RGB_COLORS, nullptr},
        {"most negative height", dibInfo(4, INT32_MIN), DIB_RGB_COLORS, nullptr},
    };
    for (const Case& c : cases) {
        void* bits = &mapping;
        EXPECT_EQ(CreateDIBSection(nullptr, &c.info, c.usage, &bits, c.section, 0), nullptr) << c.what;
        EXPECT_EQ(bits, nullptr) << c.what;
    }
    EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
}

TEST(Dib, ViewRunsTopRowFirst) {
    for (bool bottomUp : {false, true}) {
        MemoryDib dib(3, 2, bottomUp);
        ASSERT_NE(dib.bits, nullptr);
        platform::DibSection* section = platform::selectedDib(dib.dc);
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(section->heldBits(), dib.bits);
        EXPECT_TRUE(dib.blank());
        dib.bits[0] = 1;  // the first row in memory
        const platform::SurfaceView view = section->pixelsToRead();
        EXPECT_EQ(view.width, 3);
        EXPECT_EQ(view.height, 2);
        EXPECT_EQ(view.row(bottomUp ? 1 : 0)[0], 1u) << "bottom-up " << bottomUp;
    }
}

TEST(Dib, SelectingAndDeleting) {
    HDC dc = CreateCompatibleDC(nullptr);
    HDC other = CreateCompatibleDC(dc);
    const BITMAPINFO info = dibInfo(2, 2);
    HBITMAP first = CreateDIBSection(dc, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    HBITMAP second = CreateDIBSection(dc, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    ASSERT_TRUE(dc && other && first && second);
    EXPECT_EQ(platform::selectedDib(dc), nullptr);

    HGDIOBJ stock = SelectObject(dc, first);
    EXPECT_NE(stock, nullptr);
    EXPECT_NE(stock, first);
    EXPECT_EQ(SelectObject(dc, second), first);
    EXPECT_EQ(SelectObject(other, second), nullptr) << "a DIB lives in one DC at a time";
    EXPECT_EQ(DeleteObject(second), FALSE) << "still selected";
    EXPECT_EQ(DeleteObject(first), TRUE);
    EXPECT_EQ(DeleteObject(first), FALSE) << "already gone";
    EXPECT_EQ(SelectObject(other, first), nullptr);

    // Deleting the DC lets go of its DIB.
    EXPECT_EQ(DeleteDC(dc), TRUE);
    EXPECT_EQ(DeleteDC(dc), FALSE);
    EXPECT_EQ(SelectObject(dc, stock), nullptr);
    EXPECT_EQ(SelectObject(other, second), stock);
    EXPECT_EQ(SelectObject(other, stock), second);
    EXPECT_EQ(DeleteObject(second), TRUE);
    EXPECT_EQ(DeleteObject(nullptr), FALSE);
    EXPECT_EQ(DeleteDC(other), TRUE);
}

TEST(Dib, ScreenDcsAreReleasedNotDeleted) {
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(DeleteDC(screen), FALSE);
    EXPECT_EQ(SelectObject(screen, GetDC(nullptr)), nullptr);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 0);
    HDC memory = CreateCompatibleDC(nullptr);
    EXPECT_EQ(ReleaseDC(nullptr, memory), 0);
    DeleteDC(memory);
}

using LayeredWindow = DesktopTest;

TEST_F(LayeredWindow, ShowsAPartOfTheDibAndMovesFirst) {
    CDemoWnd wnd;
    ASSERT_TRUE(wnd.Create(100, 100, 10, 10));
    HDC screen = GetDC(wnd.m_hWnd);
    ASSERT_NE(screen, nullptr);
    MemoryDib dib(6, 5, true);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) dib.bits[(4 - y) * 6 + x] = 0xFF000000u | (y << 8) | x;  // bottom row first
    }
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    POINT source{2, 1}, place{300, 200};
    SIZE size{3, 2};
    HDC bare = CreateCompatibleDC(screen);

    // Each refusal shows nothing and leaves the window where it is.
    struct Case {
        const char* what;
        HWND hwnd;
        HDC source;
        POINT origin;
        SIZE size;
        BLENDFUNCTION blend;
        DWORD flags;
    };
    const Case refused[] = {
        {"no window", nullptr, dib.dc, source, size, blend, ULW_ALPHA},
        {"colour key", wnd.m_hWnd, dib.dc, source, size, blend, ULW_COLORKEY},
        {"alpha and colour key", wnd.m_hWnd, dib.dc, source, size, blend, ULW_ALPHA | ULW_COLORKEY},
        {"constant alpha", wnd.m_hWnd, dib.dc, source, size, {AC_SRC_OVER, 0, 128, AC_SRC_ALPHA}, ULW_ALPHA},
        {"no per-pixel alpha", wnd.m_hWnd, dib.dc, source, size, {AC_SRC_OVER, 0, 255, 0}, ULW_ALPHA},
        {"no DIB", wnd.m_hWnd, bare, source, size, blend, ULW_ALPHA},
        {"past the right", wnd.m_hWnd, dib.dc, source, {5, 2}, blend, ULW_ALPHA},
        {"past the bottom", wnd.m_hWnd, dib.dc, {0, 4}, {1, 2}, blend, ULW_ALPHA},
        {"before the left", wnd.m_hWnd, dib.dc, {-1, 0}, size, blend, ULW_ALPHA},
        {"no size", wnd.m_hWnd, dib.dc, source, {0, 2}, blend, ULW_ALPHA},
    };
    for (const Case& c : refused) {
        POINT origin = c.origin, to = place;
        SIZE extent = c.size;
        BLENDFUNCTION how = c.blend;
        EXPECT_EQ(UpdateLayeredWindow(c.hwnd, screen, &to, &extent, c.source, &origin, 0, &how, c.flags), FALSE)
            << c.what;
    }
    EXPECT_EQ(UpdateLayeredWindow(wnd.m_hWnd, screen, &place, nullptr, dib.dc, &source, 0, &blend, ULW_ALPHA), FALSE);
    EXPECT_EQ(UpdateLayeredWindow(wnd.m_hWnd, screen, &place, &size, dib.dc, &source, 0, nullptr, ULW_ALPHA), FALSE);
    EXPECT_EQ(desktop.presentCount(wnd.m_hWnd), 0);
    RECT rect{};
    GetWindowRect(wnd.m_hWnd, &rect);
    EXPECT_EQ(rect.left, 100);

    ASSERT_EQ(UpdateLayeredWindow(wnd.m_hWnd, screen, &place, &size, dib.dc, &source, 0, &blend, ULW_ALPHA), TRUE);
    GetWindowRect(wnd.m_hWnd, &rect);
    EXPECT_EQ((std::vector<LONG>{rect.left, rect.top, rect.right, rect.bottom}),
              (std::vector<LONG>{300, 200, 303, 202}));
    const platform::headless::Image shown = desktop.surfaceOf(wnd.m_hWnd);
    ASSERT_EQ(shown.width, 3);
    ASSERT_EQ(shown.height, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) EXPECT_EQ(shown.at(x, y), 0xFF000000u | ((y + 1) << 8) | (x + 2)) << x << ", " << y;
    }

    // Without a place or a source point: where it is, from the DIB's corner.
    ASSERT_EQ(UpdateLayeredWindow(wnd.m_hWnd, nullptr, nullptr, &size, dib.dc, nullptr, 0, &blend, ULW_ALPHA), TRUE);
    GetWindowRect(wnd.m_hWnd, &rect);
    EXPECT_EQ(rect.left, 300);
    EXPECT_EQ(desktop.surfaceOf(wnd.m_hWnd).at(1, 1), 0xFF000101u);

    DeleteDC(bare);
    EXPECT_EQ(ReleaseDC(wnd.m_hWnd, screen), 1);
    HWND gone = wnd.m_hWnd;
    wnd.DestroyWindow();
    EXPECT_EQ(GetDC(gone), nullptr);
}

// ---- Device pixels -----------------------------------------------------

// A window on a screen of some scale, and what it shows of one draw.
class DevicePixels : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::GdiplusStartup(&m_token, &input, nullptr), Gdiplus::Ok);
    }
    void TearDown() override {
        platform::screenChanged(1);
        Gdiplus::GdiplusShutdown(m_token);
        DesktopTest::TearDown();
    }

    // Shows on a window of `size` program pixels what `draw` paints on a
    // section made for it, at the desktop's scale now; the surface shown.
    platform::headless::Image show(SIZE size, const std::function<void(Graphics&)>& draw) {
        CDemoWnd wnd;
        EXPECT_TRUE(wnd.Create(10, 10, size.cx, size.cy));
        HDC screen = GetDC(wnd.m_hWnd);
        HDC memory = CreateCompatibleDC(screen);
        const BITMAPINFO info = dibInfo(size.cx, size.cy);
        HBITMAP section = CreateDIBSection(memory, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
        HGDIOBJ previous = SelectObject(memory, section);
        {
            Graphics graphics(memory);
            draw(graphics);
        }
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        EXPECT_EQ(UpdateLayeredWindow(wnd.m_hWnd, screen, nullptr, &size, memory, nullptr, 0, &blend, ULW_ALPHA), TRUE);
        RECT rect{};
        GetWindowRect(wnd.m_hWnd, &rect);
        EXPECT_EQ(rect.right - rect.left, size.cx);  // the window's size stays in program pixels
        platform::headless::Image shown = desktop.surfaceOf(wnd.m_hWnd);
        SelectObject(memory, previous);
        DeleteObject(section);
        DeleteDC(memory);
        ReleaseDC(wnd.m_hWnd, screen);
        wnd.DestroyWindow();
        return shown;
    }

    ULONG_PTR m_token = 0;
};

// fixtures/tiny@2x.png: the same picture drawn at 2x, a gradient that no
// scaling of the 1x one gives.
std::uint32_t tinyAt2x(int x, int y) { return 0xFF000000u | (x * 30u) << 8 | y * 40u; }

TEST_F(DevicePixels, AWindowsSectionIsItsScreensDevicePixelsDrawnFromTheArtDrawnForThem) {
    std::unique_ptr<Image> tiny = loadImage(L"TINY.PNG");
    ASSERT_EQ(tiny->GetWidth(), 4u);  // program pixels, whatever it carries
    struct Case {
        double scale;
        int width, height;  // shown, in device pixels
        std::uint32_t topLeft;
    };
    const Case cases[] = {
        {1, 4, 3, kRed},          // the picture itself
        {2, 8, 6, tinyAt2x(0, 0)},  // the 2x drawing, copied pixel for pixel (below)
        {1.5, 6, 5, 0},           // the 2x drawing drawn down: dark, never the 1x red
        {3, 12, 9, 0},            // the densest there is, drawn up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        desktop.changeScale(c.scale);
        const platform::headless::Image shown = show({4, 3}, [&](Graphics& g) { g.DrawImage(tiny.get(), 0, 0, 4, 3); });
        ASSERT_EQ(shown.width, c.width);
        ASSERT_EQ(shown.height, c.height);
        if (c.topLeft == 0) {
            EXPECT_LT((shown.at(0, 0) >> 16) & 0xFF, 0x40u) << std::hex << shown.at(0, 0);
        } else {
            EXPECT_EQ(shown.at(0, 0), c.topLeft);
        }
        if (c.scale == 2) {
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 8; ++x) EXPECT_EQ(shown.at(x, y), tinyAt2x(x, y)) << x << ", " << y;
        }
    }
}

// Only what the screen's scale draws from stays decoded. At 2: the 2x
// drawing, one decoding for all images of the same art, and the picture
// itself let go of. Back at 1: the picture decoded again from its stream,
// the same pixels, and the 2x drawing let go of. A picture drawn on holds
// more than its PNG and is never let go of.
TEST_F(DevicePixels, OnlyTheArtTheScreensScaleDrawsFromStaysDecoded) {
    struct Peek : Image {
        static Gdiplus::ImagePixels& of(const std::unique_ptr<Image>& image) { return *(*image.*&Peek::m_pixels); }
    };
    std::unique_ptr<Image> first = loadImage(L"TINY.PNG"), second = loadImage(L"TINY.PNG");
    const auto drawBoth = [&](Graphics& g) {
        g.DrawImage(first.get(), 0, 0, 4, 3);
        g.DrawImage(second.get(), 4, 0, 4, 3);
    };

    desktop.changeScale(2);
    platform::headless::Image shown = show({8, 3}, drawBoth);
    EXPECT_EQ(shown.at(0, 0), tinyAt2x(0, 0));
    EXPECT_EQ(shown.at(8, 0), tinyAt2x(0, 0));
    ASSERT_EQ(Peek::of(first).denser.size(), 1u);
    EXPECT_NE(Peek::of(first).denser[0].surface, nullptr);
    EXPECT_EQ(Peek::of(first).denser[0].surface, Peek::of(second).denser[0].surface);
    EXPECT_EQ(Peek::of(first).surface, nullptr);
    EXPECT_EQ(Peek::of(second).surface, nullptr);

    desktop.changeScale(1);
    shown = show({8, 3}, drawBoth);
    EXPECT_EQ(shown.at(0, 0), kRed);
    EXPECT_EQ(shown.at(4, 0), kRed);
    EXPECT_NE(Peek::of(first).surface, nullptr);
    EXPECT_EQ(Peek::of(first).denser[0].surface, nullptr);

    { Graphics onFirst(first.get()); }
    desktop.changeScale(2);
    shown = show({8, 3}, drawBoth);
    EXPECT_EQ(shown.at(0, 0), tinyAt2x(0, 0));
    EXPECT_NE(Peek::of(first).surface, nullptr);  // drawn on: kept
    EXPECT_EQ(Peek::of(second).surface, nullptr);
}

// At 1.5 a program pixel is a pixel and a half: an upright picture goes to
// the device pixel nearest its place and keeps its own pixels, never blurred
// across two.
TEST_F(DevicePixels, UprightPicturesLandOnWholeDevicePixels) {
    std::unique_ptr<Image> tiny = loadImage(L"TINY.PNG");
    desktop.changeScale(1.5);
    struct Case {
        int x;
        int left;  // device column of its first pixel
    };
    for (const Case c : {Case{0, 0}, Case{1, 2}, Case{2, 3}, Case{3, 5}}) {
        SCOPED_TRACE(c.x);
        const platform::headless::Image shown =
            show({10, 3}, [&](Graphics& g) { g.DrawImage(tiny.get(), c.x, 0, 4, 3); });
        ASSERT_EQ(shown.width, 15);
        for (int x = 0; x < shown.width; ++x)
            EXPECT_EQ(shown.at(x, 0) >> 24, x >= c.left && x < c.left + 6 ? 0xFFu : 0u) << x;
    }
}

// What the program draws on a bitmap shows at the screen's own pixels: the
// bitmap is made at the screen's density and turns the 2x art, not the 1x.
TEST_F(DevicePixels, BitmapsAreMadeAtTheScreensDensity) {
    std::unique_ptr<Image> tiny = loadImage(L"TINY.PNG");
    desktop.changeScale(2);
    Bitmap bitmap(4, 3);
    EXPECT_EQ(bitmap.GetWidth(), 4u);
    EXPECT_EQ(bitmap.GetHeight(), 3u);
    {
        Graphics onBitmap(&bitmap);
        ASSERT_EQ(turnAbout(onBitmap, 180, 1.5), Gdiplus::Ok);  // about (1.5, 1.5): rows 0-2 stay in place
        onBitmap.DrawImage(tiny.get(), 0, 0, 3, 3);
    }
    const platform::headless::Image shown = show({4, 3}, [&](Graphics& g) { g.DrawImage(&bitmap, 0, 0, 4, 3); });
    ASSERT_EQ(shown.width, 8);
    // Turned half a turn, the 2x drawing's top left is now at its bottom right.
    EXPECT_TRUE(near(shown.at(5, 5), tinyAt2x(0, 0), 8)) << std::hex << shown.at(5, 5);
}

// ---- The imaging classes ------------------------------------------------

class ImagingTest : public testing::Test {
protected:
    void SetUp() override {
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::GdiplusStartup(&m_token, &input, nullptr), Gdiplus::Ok);
        m_started = true;
    }
    void TearDown() override {
        if (m_started) shutDown();
    }
    void shutDown() {
        Gdiplus::GdiplusShutdown(m_token);
        m_started = false;
    }

    ULONG_PTR m_token = 0;
    bool m_started = false;
};

TEST_F(ImagingTest, DecodesPngsFromStreams) {
    struct Case {
        const wchar_t* name;
        UINT width, height;
        std::vector<std::uint32_t> pixels;
    };
    const Case cases[] = {
        {L"TINY.PNG", 4, 3, tinyPixels},
        {L"opaque.png", 2, 1, {0xFF102030, 0xFFFFEEDD}},                   // an RGB PNG: opaque pixels
        {L"wide_4096.png", 4096, 1, std::vector<std::uint32_t>(4096, 0)},  // the largest side allowed
    };
    for (const Case& c : cases) {
        std::unique_ptr<Image> image = loadImage(c.name);
        EXPECT_EQ(image->GetLastStatus(), Gdiplus::Ok);
        EXPECT_EQ(image->GetWidth(), c.width);
        EXPECT_EQ(image->GetHeight(), c.height);
        EXPECT_EQ(pixelsOf(*image), c.pixels);
    }
}

TEST_F(ImagingTest, DecodesFromTheStartThroughShortReadsAndKeepsTheStream) {
    for (ULONG chunk : {1u, 7u}) {
        ChunkedStream stream(resourceBytes(L"TINY.PNG"), chunk);
        stream.seekToEnd();  // wherever the loader left it, decoding starts at byte 0
        {
            Image image(&stream);
            EXPECT_EQ(stream.refs, 2u);
            stream.Release();  // the loader lets go; the image keeps it
            EXPECT_EQ(stream.refs, 1u);
            EXPECT_EQ(image.GetLastStatus(), Gdiplus::Ok) << chunk;
            EXPECT_EQ(pixelsOf(image), tinyPixels) << chunk;
        }
        EXPECT_EQ(stream.refs, 0u);
    }
}

TEST_F(ImagingTest, UndecodableBytesGiveAnEmptyImageWithAStatus) {
    // Pictures over 4096 pixels either way count as undecodable.
    for (const wchar_t* name : {L"BROKEN.PNG", L"TRUNCATED.PNG", L"WIDE_4097.PNG", L"TALL_4097.PNG"}) {
        std::unique_ptr<Image> image = loadImage(name);
        EXPECT_EQ(image->GetWidth(), 0u);
        EXPECT_EQ(image->GetHeight(), 0u);
        EXPECT_EQ(image->GetLastStatus(), Gdiplus::UnknownImageFormat);
        EXPECT_EQ(image->GetLastStatus(), Gdiplus::Ok) << "reading the status resets it";
    }
    Image none(nullptr);
    EXPECT_EQ(none.GetWidth(), 0u);
    EXPECT_EQ(none.GetLastStatus(), Gdiplus::InvalidParameter);
}

TEST_F(ImagingTest, BitmapsStartTransparent) {
    struct Case {
        Gdiplus::INT width, height;
        Gdiplus::PixelFormat format;
        Status status;
    };
    const Case cases[] = {
        {3, 2, PixelFormat32bppARGB, Gdiplus::Ok},
        {0, 2, PixelFormat32bppARGB, Gdiplus::InvalidParameter},
        {3, 0, PixelFormat32bppARGB, Gdiplus::InvalidParameter},
        {-1, 2, PixelFormat32bppARGB, Gdiplus::InvalidParameter},
        {3, 2, 0x00021808 /* 24 bits RGB */, Gdiplus::InvalidParameter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " format " << c.format);
        Bitmap bitmap(c.width, c.height, c.format);
        EXPECT_EQ(bitmap.GetLastStatus(), c.status);
        const bool made = c.status == Gdiplus::Ok;
        EXPECT_EQ(bitmap.GetWidth(), made ? UINT(c.width) : 0u);
        EXPECT_EQ(bitmap.GetHeight(), made ? UINT(c.height) : 0u);
        if (!made) continue;
        // Over a coloured DIB a transparent bitmap changes nothing.
        MemoryDib dib(c.width, c.height, true);
        std::memset(dib.bits, 0x11, sizeof(std::uint32_t) * c.width * c.height);
        EXPECT_EQ(Graphics(dib.dc).DrawImage(&bitmap, 0, 0, c.width, c.height), Gdiplus::Ok);
        for (int i = 0; i < c.width * c.height; ++i) EXPECT_EQ(dib.bits[i], 0x11111111u);
    }
}

TEST_F(ImagingTest, DrawsAtItsOwnSizeAsAnExactCopyBlendedOver) {
    std::unique_ptr<Image> tiny = loadImage(L"TINY.PNG");
    for (bool bottomUp : {false, true}) {
        SCOPED_TRACE(bottomUp ? "bottom-up" : "top-down");
        MemoryDib dib(6, 5, bottomUp);
        Graphics graphics(dib.dc);
        ASSERT_EQ(graphics.DrawImage(tiny.get(), 1, 1, 4, 3), Gdiplus::Ok);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 6; ++x) {
                const bool inside = x >= 1 && x < 5 && y >= 1 && y < 4;
                EXPECT_EQ(dib.at(x, y), inside ? tinyPixels[(y - 1) * 4 + (x - 1)] : 0u) << x << ", " << y;
            }
        }
        // Half-transparent red over itself: alpha 0.5 + 0.5 * 0.5.
        graphics.DrawImage(tiny.get(), 1, 1, 4, 3);
        EXPECT_TRUE(near(dib.at(2, 2), 0xC0C00000, 1)) << std::hex << dib.at(2, 2);
        EXPECT_EQ(dib.at(4, 1), 0u);
    }

    // Partly or wholly off the DIB, the part on it is still an exact copy,
    // however far off the rest is, with or without a turn-free transform.
    struct Place {
        int x, y;
        REAL dx, dy;  // the world transform's offset
    };
    const Place places[] = {
        {-2, -1, 0, 0},         {4, 3, 0, 0},       {-4, 0, 0, 0}, {0, 5, 0, 0},
        {INT_MAX - 1, 0, 0, 0}, {INT_MIN, 1, 0, 0}, {0, 0, 3, -2}, {1000000, 1, -999999, 0},
        {2, 2, 1e12, 0},
    };
    for (bool bottomUp : {false, true}) {
        for (const Place& p : places) {
            SCOPED_TRACE(testing::Message() << (bottomUp ? "bottom-up " : "top-down ") << p.x << ", " << p.y
                                            << " moved by " << p.dx << ", " << p.dy);
            MemoryDib dib(6, 5, bottomUp);
            Graphics graphics(dib.dc);
            Matrix offset;
            offset.Translate(p.dx, p.dy);
            ASSERT_EQ(graphics.SetTransform(&offset), Gdiplus::Ok);
            ASSERT_EQ(graphics.DrawImage(tiny.get(), p.x, p.y, 4, 3), Gdiplus::Ok);
            const long long left = p.x + static_cast<long long>(p.dx), top = p.y + static_cast<long long>(p.dy);
            for (int y = 0; y < 5; ++y) {
                for (int x = 0; x < 6; ++x) {
                    const bool inside = x >= left && x < left + 4 && y >= top && y < top + 3;
                    EXPECT_EQ(dib.at(x, y), inside ? tinyPixels[(y - top) * 4 + (x - left)] : 0u) << x << ", " << y;
                }
            }
        }
    }
}

// A bottom-up DIB is drawn on through a flip; a top-down one from a scaled
// copy of the picture, made once and then kept in the draw memo. Both give
// the same pixels, wherever the rectangle lies.
TEST_F(ImagingTest, ScalesSmoothlyIntoTheRectangle) {
    std::unique_ptr<Image> tiny = loadImage(L"TINY.PNG");
    struct Case {
        int x, y;
        std::uint32_t pixel;
    };
    const Case cases[] = {
        {1, 1, kRed},                                                    // the corners keep their colours
        {8, 1, 0},                                                       //
        {1, 6, 0xFF808080},                                              //
        {8, 6, 0xFFFFFF00},                                              //
        {2, 1, 0xFFBF4000},                                              // three quarters red, one quarter green
        {0, 0, 0},          {9, 7, 0}, {0, 6, 0}, {9, 1, 0}, {4, 7, 0},  // outside
    };
    platform::DrawMemo& memo = platform::drawMemo();
    memo.clear();
    for (bool bottomUp : {true, false}) {
        for (int round : {1, 2}) {
            SCOPED_TRACE(testing::Message() << (bottomUp ? "bottom-up, draw " : "top-down, draw ") << round);
            const std::uint64_t misses = memo.misses();
            MemoryDib dib(10, 8, bottomUp);
            ASSERT_EQ(Graphics(dib.dc).DrawImage(tiny.get(), 1, 1, 8, 6), Gdiplus::Ok);
            for (const Case& c : cases) {
                EXPECT_TRUE(near(dib.at(c.x, c.y), c.pixel, 1))
                    << c.x << ", " << c.y << ": " << std::hex << dib.at(c.x, c.y);
            }
            EXPECT_EQ(memo.misses(), misses + (!bottomUp && round == 1 ? 1 : 0));  // the copy is made once
        }
    }

    for (const POINT at : {POINT{-3, 4}, POINT{5, -2}, POINT{2, 1}}) {
        SCOPED_TRACE(testing::Message() << "at " << at.x << ", " << at.y);
        MemoryDib flipped(10, 8, true), copied(10, 8, false);
        for (const MemoryDib* dib : {&flipped, &copied})
            ASSERT_EQ(Graphics(dib->dc).DrawImage(tiny.get(), at.x, at.y, 8, 6), Gdiplus::Ok);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 10; ++x) {
                EXPECT_EQ(copied.at(x, y), flipped.at(x, y)) << x << ", " << y;
            }
        }
    }
}

TEST_F(ImagingTest, NothingToDrawDrawsNothing) {
    std::unique_ptr<Image> tiny = loadImage(L"TINY.PNG");
    std::unique_ptr<Image> empty = loadImage(L"BROKEN.PNG");
    MemoryDib dib(4, 4, true);
    Graphics graphics(dib.dc);
    struct Case {
        Image* image;
        int width, height;
        Status status;
    };
    const Case cases[] = {
        {nullptr, 4, 4, Gdiplus::InvalidParameter},
        {empty.get(), 4, 4, Gdiplus::InvalidParameter},
        {tiny.get(), 0, 4, Gdiplus::Ok},
        {tiny.get(), 4, -1, Gdiplus::Ok},
    };
    for (const Case& c : cases) EXPECT_EQ(graphics.DrawImage(c.image, 0, 0, c.width, c.height), c.status);
    EXPECT_TRUE(dib.blank());

    // Nothing to draw on: a DC without a DIB, a null image or an image without a picture.
    HDC bare = CreateCompatibleDC(nullptr);
    for (Graphics* target :
         {new Graphics(bare), new Graphics(static_cast<Image*>(nullptr)), new Graphics(empty.get())}) {
        EXPECT_EQ(target->GetLastStatus(), Gdiplus::InvalidParameter);
        EXPECT_EQ(target->DrawImage(tiny.get(), 0, 0, 4, 4), Gdiplus::InvalidParameter);
        delete target;
    }
    DeleteDC(bare);
}

TEST_F(ImagingTest, MatricesComposeInTheOrderAsked) {
    struct Step {
        bool rotate;
        REAL a, b;  // the angle, or the offsets
        MatrixOrder order;
    };
    struct Case {
        std::vector<Step> steps;
        REAL x, y, expectedX, expectedY;
    };
    const REAL h = 10 * std::numbers::sqrt2_v<REAL> / 2;
    const Case cases[] = {
        {{}, 3, 4, 3, 4},
        // Prepended, the rotation acts first; appended, last. 90 degrees turns +x to +y (down).
        {{{false, 5, 0, MatrixOrderPrepend}, {true, 90, 0, MatrixOrderPrepend}}, 1, 0, 5, 1},
        {{{false, 5, 0, MatrixOrderPrepend}, {true, 90, 0, MatrixOrderAppend}}, 1, 0, 0, 6},
        // A turn about (20, 20).
        {{{false, 20, 20, MatrixOrderPrepend},
          {true, 45, 0, MatrixOrderPrepend},
          {false, -20, -20, MatrixOrderPrepend}},
         20,
         20,
         20,
         20},
        {{{false, 20, 20, MatrixOrderPrepend},
          {true, 45, 0, MatrixOrderPrepend},
          {false, -20, -20, MatrixOrderPrepend}},
         30,
         20,
         20 + h,
         20 + h},
    };
    for (const Case& c : cases) {
        Matrix matrix;
        for (const Step& step : c.steps) {
            EXPECT_EQ(step.rotate ? matrix.Rotate(step.a, step.order) : matrix.Translate(step.a, step.b, step.order),
                      Gdiplus::Ok);
        }
        REAL m[6];
        ASSERT_EQ(matrix.GetElements(m), Gdiplus::Ok);
        EXPECT_NEAR(c.x * m[0] + c.y * m[2] + m[4], c.expectedX, 1e-4) << "case " << &c - cases;
        EXPECT_NEAR(c.x * m[1] + c.y * m[3] + m[5], c.expectedY, 1e-4) << "case " << &c - cases;
    }
    Matrix matrix;
    EXPECT_EQ(matrix.GetElements(nullptr), Gdiplus::InvalidParameter);
    EXPECT_EQ(matrix.Translate(1, 1, static_cast<MatrixOrder>(7)), Gdiplus::InvalidParameter);
    EXPECT_EQ(matrix.GetLastStatus(), Gdiplus::InvalidParameter);
}

TEST_F(ImagingTest, TurnsAnImageAboutItsCentreOnEveryTarget) {
    // 40 x 40 blue with a 4 x 4 red mark centred on (31, 20), turned 45 degrees about (20, 20).
    std::unique_ptr<Image> marked = loadImage(L"MARKED.PNG");
    ASSERT_EQ(marked->GetWidth(), 40u);
    const double turn = std::numbers::pi / 4;
    const int markX = static_cast<int>(20 + 11 * std::cos(turn)), markY = static_cast<int>(20 + 11 * std::sin(turn));
    struct Expect {
        int x, y;
        std::uint32_t pixel;
    };
    const Expect expects[] = {
        {19, 19, kBlue},
        {20, 20, kBlue},       // the centre stays
        {markX, markY, kRed},  // the mark turns with the picture
        {31, 20, kBlue},       // where the mark was
        {44, 20, kBlue},       // a corner now points right...
        {50, 20, 0},           // ...but only 28 pixels far
        {2, 2, 0},             // the unturned corner is empty
    };

    for (int target = 0; target < 3; ++target) {
        SCOPED_TRACE(testing::Message() << "target " << target);
        Bitmap bitmap(56, 56);
        MemoryDib dib(56, 56, target == 2);
        std::unique_ptr<Graphics> graphics(target == 0 ? new Graphics(&bitmap) : new Graphics(dib.dc));
        ASSERT_EQ(turnAbout(*graphics, 45, 20), Gdiplus::Ok);
        ASSERT_EQ(graphics->DrawImage(marked.get(), 0, 0, 40, 40), Gdiplus::Ok);
        graphics.reset();

        const std::vector<std::uint32_t> bitmapPixels = target == 0 ? pixelsOf(bitmap) : std::vector<std::uint32_t>{};
        for (const Expect& e : expects) {
            const std::uint32_t actual = target == 0 ? bitmapPixels[e.y * 56 + e.x] : dib.at(e.x, e.y);
            EXPECT_EQ(actual, e.pixel) << e.x << ", " << e.y << ": " << std::hex << actual;
        }
    }
    EXPECT_EQ(Graphics(marked.get()).SetTransform(nullptr), Gdiplus::InvalidParameter);
}

// A turned draw onto a blank bitmap is remembered and copied the next time;
// the copy must be the very pixels a real draw makes, and it must never
// stand in for a draw onto a bitmap with something on it, or of a picture
// that has since been drawn on.
TEST_F(ImagingTest, RepeatedDrawsOntoBlankBitmapsGiveTheSamePixels) {
    std::unique_ptr<Image> marked = loadImage(L"MARKED.PNG");
    std::unique_ptr<Image> tiny = loadImage(L"TINY.PNG");
    platform::DrawMemo& memo = platform::drawMemo();
    const auto turnedOnto = [&](Bitmap& bitmap, bool tinyFirst) {
        Graphics graphics(&bitmap);
        if (tinyFirst) graphics.DrawImage(tiny.get(), 0, 0, 4, 3);  // in a corner the turn leaves empty
        turnAbout(graphics, 30, 20);
        graphics.DrawImage(marked.get(), 0, 0, 40, 40);
        return pixelsOf(bitmap);
    };
    const auto drawnFresh = [&](bool tinyFirst) {
        memo.clear();
        Bitmap bitmap(56, 56);
        return turnedOnto(bitmap, tinyFirst);
    };

    const std::vector<std::uint32_t> turned = drawnFresh(false);
    const std::vector<std::uint32_t> turnedOverTiny = drawnFresh(true);
    ASSERT_NE(turned, turnedOverTiny);

    memo.clear();
    Bitmap first(56, 56), second(56, 56), drawnOn(56, 56);
    EXPECT_EQ(turnedOnto(first, false), turned);
    const std::uint64_t hits = memo.hits(), misses = memo.misses();
    EXPECT_EQ(turnedOnto(second, false), turned);
    EXPECT_EQ(memo.hits(), hits + 1);  // recalled, not drawn again, and counted once
    EXPECT_EQ(memo.misses(), misses);
    EXPECT_EQ(turnedOnto(drawnOn, true), turnedOverTiny);

    // The picture changes: the next draw of it is a real one.
    Graphics(marked.get()).DrawImage(tiny.get(), 10, 10, 20, 20);
    const std::uint64_t missesBefore = memo.misses();
    Bitmap after(56, 56);
    const std::vector<std::uint32_t> changed = turnedOnto(after, false);
    EXPECT_EQ(memo.misses(), missesBefore + 1);
    EXPECT_NE(changed, turned);
    EXPECT_EQ(changed, drawnFresh(false));
}

// A surface made only of pictures laid upright at whole-pixel places goes
// to the desktop as those pictures, each of whose pixels are exactly what
// it put on the surface; pictures of the same pixels share their contents.
// Anything else drawn, or a picture changed since, and the surface is only
// pixels again.
class PlacedPictures : public ImagingTest {
protected:
    void SetUp() override {
        desktop.reset();
        desktop.setTakesPictures(true);
        ImagingTest::SetUp();
    }
    void TearDown() override {
        ImagingTest::TearDown();
        desktop.reset();
    }

    platform::headless::Desktop& desktop = platform::headless::Desktop::instance();
};

TEST_F(PlacedPictures, ASurfaceOfThemIsShownAsThosePictures) {
    CDemoWnd wnd;
    ASSERT_TRUE(wnd.Create(0, 0, 64, 48));
    std::unique_ptr<Image> marked = loadImage(L"MARKED.PNG");
    std::unique_ptr<Image> tiny = loadImage(L"TINY.PNG");
    const auto turned = [&](REAL angle, Image* from) {
        auto bitmap = std::make_unique<Bitmap>(24, 24);
        Graphics graphics(bitmap.get());
        turnAbout(graphics, angle, 12);
        graphics.DrawImage(from, 2, 2, 20, 20);
        return bitmap;
    };

    enum class Extra {
        nothing,
        turnedOntoTheSurface,
        turnedDrawnOnAfter,
        templateDrawnOnAfter,
        partShown,
        memoryHeld,
        notTaken
    };
    struct Shown {
        std::vector<platform::PlacedPicture> pictures;
        bool asPictures;
        std::vector<std::uint32_t> image;  // what the desktop shows
    };
    const auto show = [&](Extra extra) {
        const BITMAPINFO info = dibInfo(64, -48);
        // A section records pictures when the window it is made for is
        // shown from them.
        desktop.setTakesPictures(extra != Extra::notTaken);
        HDC window = GetDC(wnd.m_hWnd);
        HDC dc = CreateCompatibleDC(window);
        void* memory = nullptr;
        HBITMAP section =
            CreateDIBSection(dc, &info, DIB_RGB_COLORS, extra == Extra::memoryHeld ? &memory : nullptr, nullptr, 0);
        HGDIOBJ previous = SelectObject(dc, section);
        std::unique_ptr<Image> ownTemplate = loadImage(L"MARKED.PNG");
        std::unique_ptr<Bitmap> spun =
            turned(30, extra == Extra::templateDrawnOnAfter ? ownTemplate.get() : marked.get());
        {
            Graphics graphics(dc);
            graphics.DrawImage(tiny.get(), -1, 1, 4, 3);     // its own size, partly off the surface
            graphics.DrawImage(tiny.get(), 10, 2, 9, 7);     // scaled
            graphics.DrawImage(spun.get(), 30, 20, 24, 24);  // turned beforehand
            if (extra == Extra::turnedOntoTheSurface) {
                Matrix matrix;
                matrix.Rotate(10);
                graphics.SetTransform(&matrix);
                graphics.DrawImage(tiny.get(), 5, 30, 4, 3);
            }
        }
        if (extra == Extra::turnedDrawnOnAfter) Graphics(spun.get()).DrawImage(tiny.get(), 0, 0, 4, 3);
        if (extra == Extra::templateDrawnOnAfter) {
            Graphics(ownTemplate.get()).DrawImage(tiny.get(), 0, 0, ownTemplate->GetWidth(), ownTemplate->GetHeight());
            platform::drawMemo().clear();  // the turn cannot be recalled as it was: only painted beforehand
        }
        POINT origin{0, 0};
        SIZE size{extra == Extra::partShown ? 63 : 64, 48};
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        EXPECT_EQ(UpdateLayeredWindow(wnd.m_hWnd, nullptr, nullptr, &size, dc, &origin, 0, &blend, ULW_ALPHA), TRUE);
        // What the section recorded, and whether the desktop was handed it.
        Shown shown{platform::selectedDib(dc)->drawn().pictures,
                    platform::headless::HeadlessWindow::of(platform::findWindow(wnd.m_hWnd))->asPictures,
                    desktop.surfaceOf(wnd.m_hWnd).pixels};
        SelectObject(dc, previous);
        DeleteObject(section);
        DeleteDC(dc);
        ReleaseDC(wnd.m_hWnd, window);
        return shown;
    };

    const Shown drawn = show(Extra::nothing);
    ASSERT_TRUE(drawn.asPictures);
    ASSERT_EQ(drawn.pictures.size(), 3u);
    // Shown from the pictures, or from pixels painted when a picture's
    // source changed afterwards, the desktop shows what the same draws show
    // when painted at once.
    const Shown painted = show(Extra::notTaken);
    EXPECT_EQ(drawn.image, painted.image);
    EXPECT_EQ(show(Extra::templateDrawnOnAfter).image, painted.image);
    // A turned picture is placed as the draw that made it, so drawing on
    // the program's bitmap afterwards changes nothing shown.
    const Shown turnedDrawnOn = show(Extra::turnedDrawnOnAfter);
    EXPECT_TRUE(turnedDrawnOn.asPictures);
    EXPECT_EQ(turnedDrawnOn.image, painted.image);
    std::vector<std::uint32_t> leftPart;  // all but the last column, shown from pixels
    for (std::size_t row = 0; row < 48; ++row)
        leftPart.insert(leftPart.end(), painted.image.begin() + row * 64, painted.image.begin() + row * 64 + 63);
    EXPECT_EQ(show(Extra::partShown).image, leftPart);
    const std::vector<RECT> expectedRects = {{-1, 1, 3, 4}, {10, 2, 19, 9}, {30, 20, 54, 44}};
    // The pictures do not overlap, so each one's pixels are the surface's
    // within its rectangle.
    const platform::headless::Image shown{64, 48, painted.image};
    for (std::size_t i = 0; i < drawn.pictures.size(); ++i) {
        const platform::PlacedPicture& picture = drawn.pictures[i];
        const RECT& r = picture.rect;
        EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
                  (std::vector<LONG>{expectedRects[i].left, expectedRects[i].top, expectedRects[i].right,
                                     expectedRects[i].bottom}));
        const std::vector<std::uint32_t> pixels = platform::placedPixels(picture);
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>((r.right - r.left) * (r.bottom - r.top)));
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = std::max<LONG>(r.left, 0); x < r.right; ++x)
                ASSERT_EQ(pixels[(y - r.top) * (r.right - r.left) + (x - r.left)], shown.at(x, y))
                    << "picture " << i << " at " << x << ", " << y;
    }

    // The same turn made again is the same picture; another angle is not.
    const Shown again = show(Extra::nothing);
    ASSERT_EQ(again.pictures.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(again.pictures[i].contents, drawn.pictures[i].contents);
    MemoryDib target(24, 24, false);
    Graphics(target.dc).DrawImage(turned(40, marked.get()).get(), 0, 0, 24, 24);
    const platform::DibSection* section = platform::selectedDib(target.dc);
    EXPECT_TRUE(section->drawn().pictures.empty());  // the program holds that section's memory
    EXPECT_NE(platform::fingerprint({1}), platform::fingerprint({2}));

    for (Extra extra : {Extra::turnedOntoTheSurface, Extra::templateDrawnOnAfter, Extra::partShown, Extra::memoryHeld,
                        Extra::notTaken}) {
        EXPECT_FALSE(show(extra).asPictures) << static_cast<int>(extra);
    }
}

// A turn is not made in the program's bitmap until someone needs its
// pixels: to draw it, to draw on it, or before the picture it was turned
// from changes. Made once, it is kept in memory for the next such turn.
TEST_F(PlacedPictures, ATurnRecalledFromMemoryHasItsPixelsWhenTheyAreNeeded) {
    struct Turned : Bitmap {
        Turned() : Bitmap(24, 24) {}
        bool owed() const { return platform::pictureState(m_pixels->surface)->owed; }
    };
    std::unique_ptr<Image> marked = loadImage(L"MARKED.PNG");
    std::unique_ptr<Image> tiny = loadImage(L"TINY.PNG");
    const auto turned = [&](Image* from) {
        auto bitmap = std::make_unique<Turned>();
        Graphics graphics(bitmap.get());
        Matrix matrix;
        matrix.Rotate(30);
        graphics.SetTransform(&matrix);
        graphics.DrawImage(from, 6, -4, 20, 20);
        return bitmap;
    };
    platform::drawMemo().clear();
    const std::unique_ptr<Turned> drawn = turned(marked.get());
    ASSERT_TRUE(drawn->owed());
    const std::vector<std::uint32_t> expected = pixelsOf(*drawn);
    ASSERT_NE(expected, std::vector<std::uint32_t>(expected.size(), 0));
    const std::uint64_t misses = platform::drawMemo().misses();

    const std::unique_ptr<Turned> drawnFrom = turned(marked.get());
    ASSERT_TRUE(drawnFrom->owed());
    EXPECT_EQ(pixelsOf(*drawnFrom), expected);
    EXPECT_EQ(platform::drawMemo().misses(), misses);  // made from memory

    const std::unique_ptr<Turned> drawnOn = turned(marked.get());
    ASSERT_TRUE(drawnOn->owed());
    Graphics(drawnOn.get()).DrawImage(tiny.get(), 0, 0, 4, 3);
    Graphics(drawn.get()).DrawImage(tiny.get(), 0, 0, 4, 3);
    EXPECT_EQ(pixelsOf(*drawnOn), pixelsOf(*drawn));

    std::unique_ptr<Image> source = loadImage(L"MARKED.PNG");  // the same pixels as `marked`, another picture
    turned(source.get());
    const std::unique_ptr<Turned> beforeChange = turned(source.get());
    ASSERT_TRUE(beforeChange->owed());
    Graphics(source.get()).DrawImage(tiny.get(), 0, 0, source->GetWidth(), source->GetHeight());
    platform::drawMemo().clear();  // the turn can no longer be recalled: only made beforehand
    EXPECT_EQ(pixelsOf(*beforeChange), expected);
}

// A turn recalled from memory marks on a DIB only the box of its pixels
// that are not zero, not its whole bitmap: only that part is later cleared,
// compared and sent. Held pixels or pictures, the same part.
TEST_F(PlacedPictures, ATurnFromMemoryMarksOnlyWhereItIsInked) {
    CDemoWnd wnd;
    ASSERT_TRUE(wnd.Create(0, 0, 64, 48));
    std::unique_ptr<Image> marked = loadImage(L"MARKED.PNG");
    const auto turned = [&] {
        auto bitmap = std::make_unique<Bitmap>(40, 40);
        Graphics graphics(bitmap.get());
        turnAbout(graphics, 30, 20);
        graphics.DrawImage(marked.get(), 10, 10, 20, 20);
        return bitmap;
    };
    platform::drawMemo().clear();
    const std::unique_ptr<Bitmap> first = turned();
    pixelsOf(*first);  // made, and so kept in memory
    for (bool takesPictures : {true, false}) {
        SCOPED_TRACE(takesPictures ? "pictures" : "pixels");
        desktop.setTakesPictures(takesPictures);
        const std::unique_ptr<Bitmap> recalled = turned();
        const BITMAPINFO info = dibInfo(64, -48);
        HDC window = GetDC(wnd.m_hWnd);
        HDC dc = CreateCompatibleDC(window);
        HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
        HGDIOBJ previous = SelectObject(dc, section);
        Graphics(dc).DrawImage(recalled.get(), 7, 3, 40, 40);

        platform::DibSection* dib = platform::selectedDib(dc);
        ASSERT_EQ(dib->drawn().rects.size(), 1u);
        EXPECT_EQ(dib->drawn().pictures.size(), takesPictures ? 1u : 0u);
        const RECT marked = dib->drawn().rects[0];
        const platform::SurfaceView pixels = dib->pixelsToRead();
        RECT inked{64, 48, 0, 0};
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                if (pixels.row(y)[x] != 0)
                    inked = {std::min<LONG>(inked.left, x), std::min<LONG>(inked.top, y),
                             std::max<LONG>(inked.right, x + 1), std::max<LONG>(inked.bottom, y + 1)};
        EXPECT_EQ((std::vector<LONG>{marked.left, marked.top, marked.right, marked.bottom}),
                  (std::vector<LONG>{inked.left, inked.top, inked.right, inked.bottom}));
        EXPECT_LT((inked.right - inked.left) * (inked.bottom - inked.top), 40 * 40);

        SelectObject(dc, previous);
        DeleteObject(section);
        DeleteDC(dc);
        ReleaseDC(wnd.m_hWnd, window);
    }
}

// A picture placed far past the section's edge, where its right edge
// would overflow a RECT, draws nothing and shows nothing (the sanitizer
// build watches the arithmetic).
TEST_F(PlacedPictures, APictureFarPastTheEdgeDrawsNothing) {
    CDemoWnd wnd;
    ASSERT_TRUE(wnd.Create(0, 0, 16, 16));
    std::unique_ptr<Image> tiny = loadImage(L"TINY.PNG");
    HDC window = GetDC(wnd.m_hWnd);
    HDC dc = CreateCompatibleDC(window);
    const BITMAPINFO info = dibInfo(16, -16);
    HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    HGDIOBJ previous = SelectObject(dc, section);
    for (INT at : {INT_MAX - 1, INT_MAX - 3}) {
        Graphics graphics(dc);
        EXPECT_EQ(graphics.DrawImage(tiny.get(), at, 0, 4, 3), Gdiplus::Ok);
        EXPECT_EQ(graphics.DrawImage(tiny.get(), 0, at, 4, 3), Gdiplus::Ok);
    }
    const platform::SurfaceView pixels = platform::selectedDib(dc)->pixelsToRead();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(pixels.row(y)[x], 0u) << x << ", " << y;
    SelectObject(dc, previous);
    DeleteObject(section);
    DeleteDC(dc);
    ReleaseDC(wnd.m_hWnd, window);
}

// Pictures drawn while blank onto each other or onto themselves are freed
// with their images all the same: how a picture was made never holds it.
TEST_F(PlacedPictures, PicturesMadeOfEachOtherAreFreed) {
    struct Held : Bitmap {
        Held() : Bitmap(8, 8) {}
        cairo_surface_t* surface() const { return m_pixels->surface; }
    };
    static const cairo_user_data_key_t freedKey{};
    int freed = 0;
    auto a = std::make_unique<Held>(), b = std::make_unique<Held>(), c = std::make_unique<Held>();
    for (const Held* held : {a.get(), b.get(), c.get()})
        cairo_surface_set_user_data(held->surface(), &freedKey, &freed,
                                    [](void* count) { ++*static_cast<int*>(count); });
    Graphics(b.get()).DrawImage(a.get(), 0, 0, 8, 8);  // b made of a
    Graphics(a.get()).DrawImage(b.get(), 0, 0, 8, 8);  // and a, still blank, of b
    Graphics(c.get()).DrawImage(c.get(), 0, 0, 8, 8);  // c of itself
    a.reset();
    b.reset();
    c.reset();
    shutDown();  // which frees the surfaces kept for new bitmaps
    EXPECT_EQ(freed, 3);
}

// The memo gives back exactly what it kept, a blank row or column included,
// and stays within its budget by dropping the oldest result that was not
// found since it was kept: here the least recently used.
TEST(DrawMemo, RecallsWhatItKeptAndDropsTheLeastRecentlyUsed) {
    const auto surfaceWith = [](std::vector<std::pair<int, int>> at) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 6, 5);
        auto* pixels = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
        const int stride = cairo_image_surface_get_stride(surface) / 4;
        std::uint32_t value = 0x80402010;
        for (auto [x, y] : at) pixels[y * stride + x] = value++;
        cairo_surface_mark_dirty(surface);
        return surface;
    };
    const auto pixelsOfSurface = [](cairo_surface_t* surface) {
        cairo_surface_flush(surface);
        const auto* data = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface));
        const int stride = cairo_image_surface_get_stride(surface) / 4;
        std::vector<std::uint32_t> out;
        for (int y = 0; y < 5; ++y) out.insert(out.end(), data + y * stride, data + y * stride + 6);
        return out;
    };
    const auto key = [](std::uint64_t source) {
        return platform::DrawKey{source, 6, 5, 0, 0, 6, 5, {1, 0, 0, 1, 0, 0}};
    };
    // A gap row and a gap column inside, and empty rows and columns around.
    cairo_surface_t* drawn = surfaceWith({{1, 1}, {4, 1}, {2, 3}});
    const std::vector<std::uint32_t> expected = pixelsOfSurface(drawn);

    platform::DrawMemo sizing(1 << 20, 1 << 20);
    sizing.remember(key(1), drawn);
    const std::size_t one = sizing.bytes();
    // A result that would take more than the cap for one is not kept.
    platform::DrawMemo capped(1 << 20, one - 1);
    EXPECT_FALSE(capped.remember(key(1), drawn));
    EXPECT_EQ(capped.bytes(), 0u);
    platform::DrawMemo memo(2 * one + one / 2, one);  // room for two results of this size
    memo.remember(key(1), drawn);
    memo.remember(key(2), drawn);
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 6, 5);
    ASSERT_TRUE(memo.recall(key(1), target));  // 1 is now the more recently used
    EXPECT_EQ(pixelsOfSurface(target), expected);
    memo.remember(key(3), drawn);
    EXPECT_LE(memo.bytes(), 2 * one + one / 2);

    struct Case {
        std::uint64_t source;
        bool kept;
    };
    for (const Case c : {Case{1, true}, Case{2, false}, Case{3, true}}) {
        cairo_surface_t* blank = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 6, 5);
        EXPECT_EQ(memo.recall(key(c.source), blank), c.kept) << c.source;
        EXPECT_EQ(pixelsOfSurface(blank), c.kept ? expected : std::vector<std::uint32_t>(30, 0)) << c.source;
        cairo_surface_destroy(blank);
    }

    // Found again through a ticket while nothing was dropped; a ticket from
    // before its result was dropped finds nothing.
    platform::DrawMemo::Ticket ticket;
    ASSERT_TRUE(memo.peek(key(3), &ticket));
    const std::uint64_t hits = memo.hits();
    EXPECT_TRUE(memo.find(key(3), &ticket));
    EXPECT_EQ(memo.hits(), hits + 1);
    memo.remember(key(4), drawn);
    memo.remember(key(5), drawn);  // room for two: 1 and 3 go
    EXPECT_FALSE(memo.find(key(3), &ticket));

    // Laid over a blank surface right after a result with no zeros at all,
    // it is the same again: the zeros at its rows' ends are laid too.
    platform::DrawMemo laid(1 << 20, 1 << 20);
    cairo_surface_t* full = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 6, 5);
    std::fill_n(reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(full)),
                cairo_image_surface_get_stride(full) / 4 * 5, 0xffffffffu);
    cairo_surface_mark_dirty(full);
    laid.remember(key(9), full);
    laid.remember(key(1), drawn);
    for (std::uint64_t source : {9, 1}) {
        cairo_surface_t* blank = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 6, 5);
        ASSERT_EQ(platform::layBoxOver(blank, *laid.find(key(source)), 0, 0), CAIRO_STATUS_SUCCESS);
        EXPECT_EQ(pixelsOfSurface(blank), pixelsOfSurface(source == 9 ? full : drawn)) << source;
        cairo_surface_destroy(blank);
    }
    cairo_surface_destroy(full);
    cairo_surface_destroy(target);
    cairo_surface_destroy(drawn);
}

// Without memory for a result's rows or for its nodes the memo keeps
// nothing and stays as it was: it still finds what it had, and keeps the
// result once memory is there again.
TEST(DrawMemo, WithoutMemoryKeepsNothingAndStaysWhole) {
    cairo_surface_t* drawn = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 6, 5);
    reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(drawn))[7] = 0xff102030;
    cairo_surface_mark_dirty(drawn);
    const auto key = [](std::uint64_t source) {
        return platform::DrawKey{source, 6, 5, 0, 0, 6, 5, {1, 0, 0, 1, 0, 0}};
    };
    platform::DrawMemo memo(1 << 20, 1 << 20);
    ASSERT_TRUE(memo.remember(key(1), drawn));
    const std::size_t bytes = memo.bytes();

    // Refused at the rows, the list's node, the index's node, ...
    long allowed = 0;
    for (;; ++allowed) {
        std::optional<platform::DrawMemo::Box> kept;
        {
            const HeapRefusal refusal(allowed);
            kept = memo.remember(key(2), drawn);
        }
        if (kept) break;
        EXPECT_EQ(memo.bytes(), bytes) << allowed;
        EXPECT_FALSE(memo.find(key(2))) << allowed;
        EXPECT_TRUE(memo.find(key(1))) << allowed;
    }
    EXPECT_GE(allowed, 3) << "fewer blocks than a result needs";
    EXPECT_TRUE(memo.find(key(2)));
    EXPECT_GT(memo.bytes(), bytes);
    cairo_surface_destroy(drawn);
}

TEST_F(ImagingTest, StartupChecksItsArgumentsAndNests) {
    platform::ImagingCounters& counters = platform::imagingCounters();
    const int startups = counters.startups;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input, version2;
    version2.GdiplusVersion = 2;
    EXPECT_EQ(Gdiplus::GdiplusStartup(nullptr, &input, nullptr), Gdiplus::InvalidParameter);
    EXPECT_EQ(Gdiplus::GdiplusStartup(&token, nullptr, nullptr), Gdiplus::InvalidParameter);
    EXPECT_EQ(Gdiplus::GdiplusStartup(&token, &version2, nullptr), Gdiplus::InvalidParameter);
    EXPECT_EQ(counters.startups, startups);

    Gdiplus::GdiplusStartupOutput output{&token, &token};
    ASSERT_EQ(Gdiplus::GdiplusStartup(&token, &input, &output), Gdiplus::Ok);
    EXPECT_NE(token, 0u);
    EXPECT_EQ(output.NotificationHook, nullptr);
    EXPECT_EQ(counters.startups, startups + 1);
    Gdiplus::GdiplusShutdown(token);

    // One shut-down for two start-ups leaves the library started.
    const int refused = counters.callsWhileShutDown;
    Matrix matrix;
    EXPECT_EQ(matrix.Translate(1, 2), Gdiplus::Ok);
    EXPECT_EQ(counters.callsWhileShutDown, refused);
}

TEST_F(ImagingTest, CallsAfterShutdownFailAndAreCounted) {
    platform::ImagingCounters& counters = platform::imagingCounters();
    MemoryDib dib(4, 4, true);
    std::unique_ptr<Image> survivor = loadImage(L"TINY.PNG");  // outlives the library
    const int shutdowns = counters.shutdowns;
    shutDown();
    EXPECT_EQ(counters.shutdowns, shutdowns + 1);
    const int before = counters.callsWhileShutDown;
    {
        IStream* stream = streamOnResource(L"TINY.PNG");
        Image image(stream);              // 1
        stream->Release();                // the image did not take it
        EXPECT_EQ(image.GetWidth(), 0u);  // 2
        EXPECT_EQ(image.GetLastStatus(), Gdiplus::GdiplusNotInitialized);
        Bitmap bitmap(2, 2);  // 3
        EXPECT_EQ(bitmap.GetLastStatus(), Gdiplus::GdiplusNotInitialized);
        Matrix matrix;                                                 // 4
        EXPECT_EQ(matrix.Rotate(30), Gdiplus::GdiplusNotInitialized);  // 5
        Graphics graphics(dib.dc);                                     // 6
        EXPECT_EQ(graphics.GetLastStatus(), Gdiplus::GdiplusNotInitialized);
        EXPECT_EQ(graphics.SetTransform(&matrix), Gdiplus::GdiplusNotInitialized);                  // 7
        EXPECT_EQ(graphics.DrawImage(survivor.get(), 0, 0, 4, 4), Gdiplus::GdiplusNotInitialized);  // 8
        survivor.reset();                                                                           // 9
    }                                   // four destructors: 13
    Gdiplus::GdiplusShutdown(m_token);  // nothing left to shut down: 14
    EXPECT_EQ(counters.callsWhileShutDown, before + 14);
    EXPECT_EQ(counters.shutdowns, shutdowns + 2);
    EXPECT_TRUE(dib.blank());
}

// A new bitmap is blank, even in the memory of one drawn on and freed just
// before at the same size.
// Freed bitmaps' memory serves new ones: drawn on and read, or drawn on
// only, which may leave the pixels still owed.
TEST_F(ImagingTest, ANewBitmapIsBlankWhereAnOldOneWasDrawnOn) {
    std::unique_ptr<Image> tiny = loadImage(L"TINY.PNG");
    for (int round = 0; round < 3; ++round) {
        std::vector<std::unique_ptr<Bitmap>> bitmaps;
        for (int i = 0; i < 4; ++i) {
            bitmaps.push_back(std::make_unique<Bitmap>(6, 5));
            EXPECT_EQ(pixelsOf(*bitmaps.back()), std::vector<std::uint32_t>(30, 0)) << round << " " << i;
            Graphics(bitmaps.back().get()).DrawImage(tiny.get(), 0, 0, 6, 5);
            if (i % 2 == 0) {
                ASSERT_NE(pixelsOf(*bitmaps.back()), std::vector<std::uint32_t>(30, 0));
            }
        }
    }
}

TEST_F(ImagingTest, FailedAllocationsGiveNull) {
    platform::ImagingCounters& counters = platform::imagingCounters();
    counters.failNextAllocations = 2;
    EXPECT_EQ(new Bitmap(2, 2), nullptr);
    EXPECT_EQ(new Matrix, nullptr);
    EXPECT_EQ(counters.failNextAllocations, 0);
    std::unique_ptr<Bitmap> bitmap(new Bitmap(2, 2));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 2u);
}

}  // namespace
