/*
 * Turns a series of 32-bit RGB frames into one looping GIF. MakePalette quantises sample frames
 * once into a shared palette, and the constructor writes the header, the global colour map and the
 * loop extension. AddFrame maps each pixel to a palette index and marks the unchanged ones
 * transparent, and Finish closes the file. The first error is kept in m_error, and after that
 * AddFrame writes nothing.
 */
#include "gif_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>

namespace {
constexpr int kTransparent = 255;
// Capping the quantiser at 255 colours keeps every real colour below kTransparent, so the two can
// never collide.
constexpr int kColours = 255;  // the 256th index marks unchanged pixels
}  // namespace

std::vector<GifColorType> GifWriter::MakePalette(const std::vector<platform::headless::Image>& samples) {
    std::vector<GifByteType> red, green, blue;
    int width = 0, rows = 0;
    for (const auto& image : samples) {
        width = image.width;
        // All samples are stacked into one tall image, using the last sample's width, so the
        // quantiser sees every pixel in one pass.
        rows += image.height;
        for (std::uint32_t p : image.pixels) {
            red.push_back(static_cast<GifByteType>(p >> 16));
            green.push_back(static_cast<GifByteType>(p >> 8));
            blue.push_back(static_cast<GifByteType>(p));
        }
    }
    int colours = kColours;
    std::vector<GifColorType> palette(256);
    std::vector<GifByteType> indices(red.size());
    // With no samples, or if quantising fails, the palette comes back empty, and the constructor
    // turns that into an error.
    if (red.empty() || GifQuantizeBuffer(width, rows, &colours, red.data(), green.data(), blue.data(), indices.data(),
                                         palette.data()) != GIF_OK)
        return {};
    // The quantiser may report fewer colours than asked, so the unused entries are dropped.
    palette.resize(colours);
    return palette;
}

GifWriter::GifWriter(const std::string& path, int width, int height, std::vector<GifColorType> palette)
    : m_width(width), m_height(height), m_palette(std::move(palette)), m_nearest(1 << 18, -1) {
    if (m_palette.empty()) {
        m_error = "no palette for " + path;
        return;
    }
    // Opened here rather than by giflib, which would make the file private.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int error = 0;
    m_gif = fd < 0 ? nullptr : EGifOpenFileHandle(fd, &error);
    if (m_gif == nullptr) {
        if (fd >= 0) close(fd);
        m_error = "cannot write " + path;
        return;
    }
    EGifSetGifVersion(m_gif, true);
    std::vector<GifColorType> full = m_palette;
    // The global map is padded to 256 zero-filled entries to match the 8-bit colour resolution
    // passed next.
    full.resize(256);
    ColorMapObject* map = GifMakeMapObject(256, full.data());
    bool ok = EGifPutScreenDesc(m_gif, width, height, 8, 0, map) == GIF_OK;
    GifFreeMapObject(map);
    if (!ok) {
        Fail("cannot write the screen descriptor");
        return;
    }
    const GifByteType netscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    // The leading 1 is the sub-block id, and the loop count 0 (little-endian) means loop forever.
    const GifByteType loopForever[] = {1, 0, 0};
    if (EGifPutExtensionLeader(m_gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(m_gif, sizeof netscape, netscape) != GIF_OK ||
        EGifPutExtensionBlock(m_gif, sizeof loopForever, loopForever) != GIF_OK ||
        EGifPutExtensionTrailer(m_gif) != GIF_OK)
        Fail("cannot write the loop extension");
}

GifWriter::~GifWriter() { Finish(); }

bool GifWriter::Fail(const std::string& what) {
    // Only the first failure is recorded; returning false lets callers write `return ok ||
    // Fail(...)`.
    if (m_error.empty()) m_error = what + ": " + GifErrorString(m_gif != nullptr ? m_gif->Error : 0);
    return false;
}

GifByteType GifWriter::Nearest(std::uint32_t rgb) {
    // For example, 0xFF8040 keeps the top six bits of each channel (63, 32, 16), giving cell
    // 63<<12 | 32<<6 | 16 = 260112.
    int cell = static_cast<int>(((rgb >> 18) & 0x3F) << 12 | ((rgb >> 10) & 0x3F) << 6 | ((rgb >> 2) & 0x3F));
    if (m_nearest[cell] < 0) {
        int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
        int best = 0, bestDistance = INT_MAX;
        for (std::size_t i = 0; i < m_palette.size(); ++i) {
            int dr = r - m_palette[i].Red, dg = g - m_palette[i].Green, db = b - m_palette[i].Blue;
            // Every colour in a cell reuses the answer found for the first one seen. On equal
            // distances the lower index wins.
            int distance = 2 * dr * dr + 4 * dg * dg + 3 * db * db;  // the eye weighs green most
            if (distance < bestDistance) {
                bestDistance = distance;
                best = static_cast<int>(i);
            }
        }
        m_nearest[cell] = best;
    }
    return static_cast<GifByteType>(m_nearest[cell]);
}

bool GifWriter::AddFrame(const platform::headless::Image& frame, int delay) {
    if (m_gif == nullptr || !m_error.empty()) return false;
    const std::size_t count = static_cast<std::size_t>(m_width) * m_height;
    std::vector<GifByteType> indices(count);
    // The frame must hold at least width × height pixels.
    for (std::size_t i = 0; i < count; ++i) indices[i] = Nearest(frame.pixels[i]);  // opaque: plain RGB

    const bool first = m_previous.empty();
    // The unmasked indices are kept so that the next frame is compared with what is actually on
    // screen, not with transparent markers.
    std::vector<GifByteType> shown = indices;
    if (!first)
        for (std::size_t i = 0; i < count; ++i)
            if (indices[i] == m_previous[i]) indices[i] = kTransparent;
    m_previous = std::move(shown);

    // Keep each frame on screen under the next one; mark the transparent index.
    const GifByteType control[] = {static_cast<GifByteType>((1 << 2) | (first ? 0 : 1)),
                                   static_cast<GifByteType>(delay & 0xFF), static_cast<GifByteType>(delay >> 8),
                                   kTransparent};
    bool ok = EGifPutExtension(m_gif, GRAPHICS_EXT_FUNC_CODE, sizeof control, control) == GIF_OK &&
              EGifPutImageDesc(m_gif, 0, 0, m_width, m_height, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < m_height; ++y)
        ok = EGifPutLine(m_gif, indices.data() + static_cast<std::size_t>(y) * m_width, m_width) == GIF_OK;
    return ok || Fail("cannot write a frame");
}

bool GifWriter::Finish() {
    // The destructor calls this again; once m_gif is null, it only reports the status.
    if (m_gif == nullptr) return m_error.empty();
    int error = 0;
    if (EGifCloseFile(m_gif, &error) != GIF_OK && m_error.empty())
        m_error = std::string("cannot finish the file: ") + GifErrorString(error);
    m_gif = nullptr;
    return m_error.empty();
}
