// Images: PNGs decoded from a stream, and blank ARGB bitmaps. Each holds its
// picture as an ARGB32 Cairo surface, or none when it could not be made.
#include <cstdint>
#include <cstring>
#include <new>

#include "imaging/image_pixels.h"
#include "imaging/imaging_library.h"
#include "imaging/picture_state.h"
#include "imaging/surface_pool.h"

namespace Gdiplus {
namespace {

// Cairo's PNG reader wants exactly `length` bytes, so short reads are
// repeated until the stream runs dry.
cairo_status_t readStream(void* closure, unsigned char* data, unsigned int length) {
    auto* stream = static_cast<IStream*>(closure);
    while (length > 0) {
        ULONG got = 0;
        if (FAILED(stream->Read(data, length, &got)) || got == 0 || got > length) return CAIRO_STATUS_READ_ERROR;
        data += got;
        length -= got;
    }
    return CAIRO_STATUS_SUCCESS;
}

// Pictures larger than this either way are refused before decoding: a
// decoded picture costs 4 bytes a pixel, so a crafted header could otherwise
// ask for gigabytes and seconds of work.
constexpr std::uint32_t kMaxSide = 4096;

// Reads the PNG signature and header chunk at the stream's start; true when
// they name a picture of at most kMaxSide x kMaxSide. The stream is left
// where the header ends.
bool headerWithinLimit(IStream* stream) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    unsigned char header[24];  // signature, chunk length, "IHDR", width, height (big-endian)
    if (readStream(stream, header, sizeof header) != CAIRO_STATUS_SUCCESS) return false;
    if (std::memcmp(header, kSignature, sizeof kSignature) != 0 || std::memcmp(header + 12, "IHDR", 4) != 0)
        return false;
    auto bigEndian = [](const unsigned char* p) {
        return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
    };
    return bigEndian(header + 16) <= kMaxSide && bigEndian(header + 20) <= kMaxSide;
}

// The PNG on the stream as an ARGB32 surface (possibly a Cairo error
// surface). Opaque and grey PNGs decode to other formats, so those are
// painted onto an ARGB32 surface.
cairo_surface_t* decodePng(IStream* stream) {
    cairo_surface_t* decoded = cairo_image_surface_create_from_png_stream(readStream, stream);
    if (cairo_surface_status(decoded) != CAIRO_STATUS_SUCCESS ||
        cairo_image_surface_get_format(decoded) == CAIRO_FORMAT_ARGB32) {
        return decoded;
    }
    cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(decoded),
                                                       cairo_image_surface_get_height(decoded));
    cairo_t* cr = cairo_create(argb);
    cairo_set_source_surface(cr, decoded, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(decoded);
    return argb;
}

// Takes a new surface as a picture; on failure frees it, sets `status` and gives null.
ImagePixels* adoptSurface(cairo_surface_t* surface, bool blank, Status& status) {
    status = platform::statusFromCairo(cairo_surface_status(surface));
    ImagePixels* pixels = status == Ok ? new (std::nothrow) ImagePixels(surface) : nullptr;
    if (!pixels) {
        cairo_surface_destroy(surface);
        if (status == Ok) status = OutOfMemory;
        return nullptr;
    }
    platform::renewPictureState(surface, blank);
    return pixels;
}

}  // namespace

Image::Image(IStream* stream, BOOL) {
    if (!platform::imagingCallAllowed()) {
        SetStatus(GdiplusNotInitialized);
        return;
    }
    if (!stream) {
        SetStatus(InvalidParameter);
        return;
    }
    stream->AddRef();  // the stream stays with the image for its whole life
    m_stream = stream;
    LARGE_INTEGER start{0};
    Status status = UnknownImageFormat;
    if (SUCCEEDED(stream->Seek(start, STREAM_SEEK_SET, nullptr)) && headerWithinLimit(stream) &&
        SUCCEEDED(stream->Seek(start, STREAM_SEEK_SET, nullptr)))
        m_pixels = adoptSurface(decodePng(stream), false, status);
    // Cairo reports libpng's complaints about damaged bytes as NO_MEMORY, so
    // every failed decode is taken for what it nearly always is.
    if (status != Ok) SetStatus(UnknownImageFormat);
}

Image::~Image() {
    platform::imagingCallAllowed();  // after shut-down this only counts; the memory goes all the same
    delete m_pixels;
    if (m_stream) m_stream->Release();
}

UINT Image::GetWidth() {
    if (!platform::imagingCallAllowed()) {
        SetStatus(GdiplusNotInitialized);
        return 0;
    }
    return m_pixels ? cairo_image_surface_get_width(m_pixels->surface) : 0;
}

UINT Image::GetHeight() {
    if (!platform::imagingCallAllowed()) {
        SetStatus(GdiplusNotInitialized);
        return 0;
    }
    return m_pixels ? cairo_image_surface_get_height(m_pixels->surface) : 0;
}

Bitmap::Bitmap(INT width, INT height, PixelFormat format) {
    if (!platform::imagingCallAllowed()) {
        SetStatus(GdiplusNotInitialized);
        return;
    }
    if (format != PixelFormat32bppARGB || width <= 0 || height <= 0) {
        SetStatus(InvalidParameter);
        return;
    }
    Status status;  // new or kept, the surface is blank
    m_pixels = adoptSurface(platform::SurfacePool::instance().take(width, height), true, status);
    SetStatus(status);
}

}  // namespace Gdiplus
