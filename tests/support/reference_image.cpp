/*
 * Compares rendered pictures with PNG references. ReadPng loads a file through cairo into the
 * headless Image format, and SameImage counts the pixels whose channels differ beyond the
 * tolerance. MatchesReference ties them together. When the environment asks for it, it rewrites
 * the reference. On a mismatch it writes the shown picture and a diff under the test output
 * directory and names them in the failure. On a match it removes any such pictures left from
 * before.
 */
#include "reference_image.h"

#include <cairo.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

using platform::headless::Image;

// A channel of 200 against 202 still matches; 200 against 203 differs.
const int kTolerance = 2;                     // per channel, out of 255
const std::uint32_t kDiffering = 0xFFFF0000;  // opaque red

int Channel(std::uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }

bool Differs(std::uint32_t a, std::uint32_t b) {
    // The shifts pick blue, green, red and alpha of an ARGB32 pixel, so alpha is compared like any
    // colour channel.
    for (int shift : {0, 8, 16, 24}) {
        if (std::abs(Channel(a, shift) - Channel(b, shift)) > kTolerance) return true;
    }
    return false;
}

// The differing pixels in red; the others show the reference at a quarter of
// its strength (premultiplied, so every channel is scaled), for orientation.
Image DiffImage(const Image& image, const Image& expected) {
    Image diff{image.width, image.height, std::vector<std::uint32_t>(image.pixels.size())};
    // Shifting by 2 quarters every byte, and the mask drops the bits each byte takes from the one
    // above: 0xFF804020 >> 2 is 0x3FE01008, masked to 0x3F201008.
    for (std::size_t i = 0; i < diff.pixels.size(); i++)
        diff.pixels[i] =
            Differs(image.pixels[i], expected.pixels[i]) ? kDiffering : (expected.pixels[i] >> 2) & 0x3F3F3F3F;
    return diff;
}

// Where a failed comparison leaves its pictures: the build tree's
// tests/output/NAME-out.png and NAME-diff.png.
std::string FailureImagePath(const std::string& name, const char* suffix) {
    const std::filesystem::path dir = TIVOREL_TEST_OUTPUT_DIR;
    // stem() drops both directory and extension, so "buttons/idle.png" with "-out.png" becomes
    // idle-out.png.
    return (dir / (std::filesystem::path(name).stem().string() + suffix)).string();
}

// Writes what was shown, and the diff when the sizes agree; returns lines
// that say where they are.
std::string WriteFailureImages(const Image& image, const Image& expected, const std::string& name) {
    std::error_code error;
    // The error_code form keeps a failure here from throwing; the writes below then report "cannot
    // write".
    std::filesystem::create_directories(TIVOREL_TEST_OUTPUT_DIR, error);
    auto write = [&](const Image& picture, const char* suffix) {
        const std::string path = FailureImagePath(name, suffix);
        return (picture.writePng(path) ? "\n  wrote " : "\n  cannot write ") + path;
    };
    std::string lines = write(image, "-out.png");
    // DiffImage indexes the reference by the shown picture's pixel count, so it is only made when
    // the sizes agree.
    if (image.width == expected.width && image.height == expected.height)
        lines += write(DiffImage(image, expected), "-diff.png");
    return lines;
}

}  // namespace

platform::headless::Image ReadPng(const std::string& path) {
    platform::headless::Image image;
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    // cairo returns an error surface rather than null on failure, so the destroy below runs in
    // every case. A missing file, bad data or a format other than ARGB32 leaves the image empty.
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
        cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32) {
        image.width = cairo_image_surface_get_width(surface);
        image.height = cairo_image_surface_get_height(surface);
        image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        int stride = cairo_image_surface_get_stride(surface);
        // Rows are copied one at a time because cairo's stride may be wider than width * 4.
        for (int y = 0; y < image.height; y++)
            std::memcpy(&image.pixels[static_cast<std::size_t>(y) * image.width], data + std::ptrdiff_t{y} * stride,
                        static_cast<std::size_t>(image.width) * 4);
    }
    cairo_surface_destroy(surface);
    return image;
}

::testing::AssertionResult MatchesReference(const platform::headless::Image& image, const std::string& name) {
    const std::string path = std::string(TIVOREL_REFERENCE_DIR) + "/" + name;
    const char* update = std::getenv("TIVOREL_UPDATE_REFERENCES");
    // Only the exact value "1" turns on rewriting; any other value compares as usual.
    if (update != nullptr && std::strcmp(update, "1") == 0) {
        if (!image.writePng(path)) return ::testing::AssertionFailure() << "cannot write " << path;
        return ::testing::AssertionSuccess() << "wrote " << path;
    }

    platform::headless::Image reference = ReadPng(path);
    // An empty pixel vector is how ReadPng reports a file it could not read.
    if (reference.pixels.empty())
        return ::testing::AssertionFailure() << "no reference " << path << " (TIVOREL_UPDATE_REFERENCES=1 writes it)";
    ::testing::AssertionResult result = SameImage(image, reference);
    if (!result) return result << " (" << name << ")" << WriteFailureImages(image, reference, name);
    // Pictures of an earlier failure would only mislead now.
    std::error_code error;
    // With an error_code, files that are absent are skipped without throwing.
    for (const char* suffix : {"-out.png", "-diff.png"}) std::filesystem::remove(FailureImagePath(name, suffix), error);
    return result;
}

::testing::AssertionResult SameImage(const platform::headless::Image& image,
                                     const platform::headless::Image& expected) {
    // A size mismatch fails before any pixel is looked at, since at() would index past the smaller
    // picture.
    if (expected.width != image.width || expected.height != image.height)
        return ::testing::AssertionFailure() << "size " << image.width << " x " << image.height << ", expected "
                                             << expected.width << " x " << expected.height;
    int nDiffering = 0;
    std::string first;
    for (int y = 0; y < image.height; y++) {
        for (int x = 0; x < image.width; x++) {
            // The post-increment is zero only for the first differing pixel, so that one's
            // position is kept. Rows are scanned top down, so it is the topmost, then leftmost,
            // difference.
            if (Differs(image.at(x, y), expected.at(x, y)) && nDiffering++ == 0)
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    }
    if (nDiffering > 0) return ::testing::AssertionFailure() << nDiffering << " pixels differ, the first at " << first;
    return ::testing::AssertionSuccess();
}
