#include "reference_image.h"

#include <cairo.h>

#include <cstdlib>
#include <cstring>

namespace {

const int kTolerance = 2;  // per channel, out of 255

int Channel(std::uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }

}  // namespace

platform::headless::Image ReadPng(const std::string& path) {
    platform::headless::Image image;
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
        cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32) {
        image.width = cairo_image_surface_get_width(surface);
        image.height = cairo_image_surface_get_height(surface);
        image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        int stride = cairo_image_surface_get_stride(surface);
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
    if (update != nullptr && std::strcmp(update, "1") == 0) {
        if (!image.writePng(path)) return ::testing::AssertionFailure() << "cannot write " << path;
        return ::testing::AssertionSuccess() << "wrote " << path;
    }

    platform::headless::Image reference = ReadPng(path);
    if (reference.pixels.empty())
        return ::testing::AssertionFailure() << "no reference " << path << " (TIVOREL_UPDATE_REFERENCES=1 writes it)";
    return SameImage(image, reference) << " (" << name << ")";
}

::testing::AssertionResult SameImage(const platform::headless::Image& image, const platform::headless::Image& expected) {
    if (expected.width != image.width || expected.height != image.height)
        return ::testing::AssertionFailure() << "size " << image.width << " x " << image.height << ", expected "
                                             << expected.width << " x " << expected.height;
    int nDiffering = 0;
    std::string first;
    for (int y = 0; y < image.height; y++) {
        for (int x = 0; x < image.width; x++) {
            std::uint32_t a = image.at(x, y);
            std::uint32_t b = expected.at(x, y);
            for (int shift : {0, 8, 16, 24}) {
                if (std::abs(Channel(a, shift) - Channel(b, shift)) > kTolerance) {
                    if (nDiffering++ == 0) first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
                    break;
                }
            }
        }
    }
    if (nDiffering > 0) return ::testing::AssertionFailure() << nDiffering << " pixels differ, the first at " << first;
    return ::testing::AssertionSuccess();
}
