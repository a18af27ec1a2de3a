// Images: PNGs decoded from a stream, and blank ARGB bitmaps. Each holds its
// picture as an ARGB32 Cairo surface, or none when it could not be made.
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "imaging/device_pixels.h"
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

// The PNG read by `read` as an ARGB32 surface (possibly a Cairo error
// surface). Opaque and grey PNGs decode to other formats, so those are
// painted onto an ARGB32 surface.
cairo_surface_t* decodePng(cairo_read_func_t read, void* closure) {
    cairo_surface_t* decoded = cairo_image_surface_create_from_png_stream(read, closure);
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

// A PNG in memory, read from the front.
struct MemoryPng {
    const unsigned char* at;
    std::size_t left;
};

cairo_status_t readMemory(void* closure, unsigned char* data, unsigned int length) {
    auto* png = static_cast<MemoryPng*>(closure);
    if (length > png->left) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, png->at, length);
    png->at += length;
    png->left -= length;
    return CAIRO_STATUS_SUCCESS;
}

// The embedded art's pictures are far smaller than this; a stream longer
// than it is no picture of the program's, so its denser drawings are not
// looked for.
constexpr std::size_t kMostBytesLookedUp = 16u << 20;

// The denser drawings of the picture on the stream, read from its start:
// looked up by its bytes. The stream is left anywhere.
std::vector<platform::DenserPng> denserArtOn(IStream* stream) {
    LARGE_INTEGER start{0};
    if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr))) return {};
    std::vector<unsigned char> bytes;
    unsigned char chunk[16384];
    for (;;) {
        ULONG got = 0;
        if (FAILED(stream->Read(chunk, sizeof chunk, &got)) || got == 0 || got > sizeof chunk) break;
        if (bytes.size() + got > kMostBytesLookedUp) return {};
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return platform::denserArtOf(bytes.data(), bytes.size());
}

// Takes a new surface as a picture of `width` x `height` program pixels at
// `density`; on failure frees it, sets `status` and gives null.
ImagePixels* adoptSurface(cairo_surface_t* surface, double density, int width, int height, bool blank, Status& status) {
    status = platform::statusFromCairo(cairo_surface_status(surface));
    ImagePixels* pixels = status == Ok ? new (std::nothrow) ImagePixels(surface, density, width, height) : nullptr;
    if (!pixels) {
        cairo_surface_destroy(surface);
        if (status == Ok) status = OutOfMemory;
        return nullptr;
    }
    platform::renewPictureState(surface, blank);
    return pixels;
}

}  // namespace

ImagePixels::~ImagePixels() {
    platform::SurfacePool::instance().give(surface);
    for (Denser& d : denser)
        if (d.surface) platform::SurfacePool::instance().give(d.surface);
}

cairo_surface_t* ImagePixels::forScale(double scale) {
    std::size_t pick = denser.size();  // none: the picture itself
    if (density < scale && !denser.empty()) {
        pick = denser.size() - 1;
        for (std::size_t i = 0; i < denser.size(); ++i) {
            if (denser[i].png.density >= scale) {
                pick = i;
                break;
            }
        }
    }
    if (pick == denser.size()) return surface;
    Denser& d = denser[pick];
    if (!d.surface) {
        MemoryPng png{d.png.bytes, d.png.size};
        d.surface = decodePng(readMemory, &png);
        const bool fits = cairo_surface_status(d.surface) == CAIRO_STATUS_SUCCESS &&
                          cairo_image_surface_get_width(d.surface) == platform::deviceSize(width, d.png.density) &&
                          cairo_image_surface_get_height(d.surface) == platform::deviceSize(height, d.png.density);
        if (fits)
            platform::renewPictureState(d.surface, false);
        else {
            // Art that does not decode, or not at its size, is never drawn:
            // the picture itself serves at every scale.
            cairo_surface_destroy(d.surface);
            d.surface = cairo_image_surface_create(CAIRO_FORMAT_INVALID, 0, 0);
        }
    }
    return cairo_surface_status(d.surface) == CAIRO_STATUS_SUCCESS ? d.surface : surface;
}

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
        SUCCEEDED(stream->Seek(start, STREAM_SEEK_SET, nullptr))) {
        cairo_surface_t* decoded = decodePng(readStream, stream);
        const bool ok = cairo_surface_status(decoded) == CAIRO_STATUS_SUCCESS;
        m_pixels = adoptSurface(decoded, 1, ok ? cairo_image_surface_get_width(decoded) : 0,
                                ok ? cairo_image_surface_get_height(decoded) : 0, false, status);
    }
    if (m_pixels) {
        try {
            for (const platform::DenserPng& png : denserArtOn(stream)) m_pixels->denser.push_back({png});
        } catch (const std::bad_alloc&) {
            m_pixels->denser.clear();  // drawn from the picture itself at every scale
        }
    }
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
    return m_pixels ? m_pixels->width : 0;
}

UINT Image::GetHeight() {
    if (!platform::imagingCallAllowed()) {
        SetStatus(GdiplusNotInitialized);
        return 0;
    }
    return m_pixels ? m_pixels->height : 0;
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
    // At the density new bitmaps are made at: the screen's, so that what is
    // drawn on one shows at its own pixels there.
    const double density = platform::bitmapScale();
    const int deviceWidth = platform::deviceSize(width, density), deviceHeight = platform::deviceSize(height, density);
    if (deviceWidth <= 0 || deviceHeight <= 0) {
        SetStatus(InvalidParameter);
        return;
    }
    Status status;  // new or kept, the surface is blank
    m_pixels = adoptSurface(platform::SurfacePool::instance().take(deviceWidth, deviceHeight), density, width, height,
                            true, status);
    SetStatus(status);
}

}  // namespace Gdiplus
