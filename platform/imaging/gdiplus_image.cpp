// Images: PNGs decoded from a stream, and blank ARGB bitmaps. Each holds its
// picture as an ARGB32 Cairo surface, or none when it could not be made.
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "imaging/decoded_art.h"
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
    if (surface) platform::SurfacePool::instance().give(surface);
    for (Denser& d : denser)
        if (d.surface) cairo_surface_destroy(d.surface);
}

std::size_t ImagePixels::pick(double scale) const {
    if (density >= scale || denser.empty()) return denser.size();
    for (std::size_t i = 0; i < denser.size(); ++i)
        if (denser[i].png.density >= scale) return i;
    return denser.size() - 1;
}

cairo_surface_t* ImagePixels::held(std::size_t index) {
    if (index == denser.size()) {
        if (!surface && decodedFrom) {
            LARGE_INTEGER start{0};
            if (FAILED(decodedFrom->Seek(start, STREAM_SEEK_SET, nullptr))) return nullptr;
            cairo_surface_t* decoded = platform::decodePng(readStream, decodedFrom);
            if (cairo_surface_status(decoded) != CAIRO_STATUS_SUCCESS) {
                cairo_surface_destroy(decoded);
                return nullptr;
            }
            platform::renewPictureState(decoded, false);
            surface = decoded;
        }
        return surface;
    }
    Denser& d = denser[index];
    if (!d.surface && !d.unusable) {
        cairo_surface_t* decoded = platform::sharedDecoding(d.png.bytes, d.png.size);
        const bool fits = cairo_surface_status(decoded) == CAIRO_STATUS_SUCCESS &&
                          cairo_image_surface_get_width(decoded) == platform::deviceSize(width, d.png.density) &&
                          cairo_image_surface_get_height(decoded) == platform::deviceSize(height, d.png.density);
        // Art that does not decode, or not at its size, is never drawn: the
        // picture itself serves in its place. Without memory to decode it,
        // it is tried again at the next draw.
        if (fits)
            d.surface = decoded;
        else {
            d.unusable = cairo_surface_status(decoded) != CAIRO_STATUS_NO_MEMORY;
            cairo_surface_destroy(decoded);
        }
    }
    return d.surface;
}

void ImagePixels::keepOnlyFor(double screenScale) {
    std::size_t kept = pick(screenScale);
    // A drawing that cannot be had is no reason to let go of the others.
    if (!held(kept)) return;
    for (std::size_t i = 0; i < denser.size(); ++i)
        if (i != kept && denser[i].surface) {
            cairo_surface_destroy(denser[i].surface);
            denser[i].surface = nullptr;
        }
    if (kept != denser.size() && decodedFrom && surface) {
        platform::SurfacePool::instance().give(surface);
        surface = nullptr;
    }
}

cairo_surface_t* ImagePixels::forScale(double scale) {
    if (m_screensSeen != platform::screenChanges()) {
        m_screensSeen = platform::screenChanges();
        keepOnlyFor(platform::bitmapScale());
    }
    const std::size_t wanted = pick(scale);
    if (cairo_surface_t* picture = held(wanted)) return picture;
    // Unusable art, or no memory to decode: the picture itself, else
    // whatever drawing is held.
    if (cairo_surface_t* picture = held(denser.size())) return picture;
    for (Denser& d : denser)
        if (d.surface) return d.surface;
    return nullptr;
}

cairo_surface_t* ImagePixels::toDrawOn() {
    cairo_surface_t* picture = held(denser.size());
    if (picture) decodedFrom = nullptr;  // what is drawn on it is no longer its PNG's
    return picture;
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
        cairo_surface_t* decoded = platform::decodePng(readStream, stream);
        const bool ok = cairo_surface_status(decoded) == CAIRO_STATUS_SUCCESS;
        m_pixels = adoptSurface(decoded, 1, ok ? cairo_image_surface_get_width(decoded) : 0,
                                ok ? cairo_image_surface_get_height(decoded) : 0, false, status);
    }
    if (m_pixels) {
        m_pixels->decodedFrom = stream;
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
