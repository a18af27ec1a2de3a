// tivorel_art_check FILE (exactly|at-most) WIDTHxHEIGHT
// tivorel_art_check NAME@Dx.png scale-of NAME.png
// Checks one picture before the build embeds it: it must decode as PNG and
// have the size the program draws it at (exactly), or fit in a box (at-most).
// A denser drawing of a picture, at the density D its name gives, must be
// that picture's size at D: lround(width * D) x lround(height * D), as the
// program expects it, so the picture's own rule holds for it scaled.
// Says what is wrong on stderr, naming the file, and exits 1.
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

struct Size {
    std::uint32_t width, height;
};

bool parseSize(const char* text, Size& size) {
    unsigned width = 0, height = 0;
    char end = 0;
    if (std::sscanf(text, "%ux%u%c", &width, &height, &end) != 2) return false;
    size = {width, height};
    return true;
}

// The size in the PNG's header chunk, read before decoding so that a huge
// picture is refused without decoding it.
bool headerSize(const char* path, Size& size) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    unsigned char header[24];
    std::ifstream file(path, std::ios::binary);
    if (!file.read(reinterpret_cast<char*>(header), sizeof header)) return false;
    if (std::memcmp(header, kSignature, sizeof kSignature) != 0 || std::memcmp(header + 12, "IHDR", 4) != 0)
        return false;
    auto bigEndian = [](const unsigned char* p) {
        return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
    };
    size = {bigEndian(header + 16), bigEndian(header + 20)};
    return true;
}

// The density in a name ending "@<D>x.png"; 0 if there is none.
double densityInName(const std::string& path) {
    const auto at = path.rfind('@');
    if (at == std::string::npos) return 0;
    const char* start = path.c_str() + at + 1;
    char* end = nullptr;
    const double density = std::strtod(start, &end);
    if (end == start || std::strcmp(end, "x.png") != 0 || !std::isfinite(density) || density <= 0) return 0;
    return density;
}

std::string densityText(double density) {
    char text[32];
    std::snprintf(text, sizeof text, "%gx", density);
    return text;
}

Size scaled(Size s, double density) {
    return {static_cast<std::uint32_t>(std::lround(s.width * density)),
            static_cast<std::uint32_t>(std::lround(s.height * density))};
}

bool decodes(const char* path) {
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path);
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

int fail(const char* path, const std::string& what) {
    std::fprintf(stderr, "tivorel_art_check: %s: %s\n", path, what.c_str());
    return 1;
}

std::string text(Size s) { return std::to_string(s.width) + " x " + std::to_string(s.height); }

int usage(const char* program) {
    std::fprintf(stderr, "usage: %s FILE (exactly|at-most) WIDTHxHEIGHT\n       %s NAME@Dx.png scale-of NAME.png\n",
                 program, program);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return usage(argv[0]);
    const char* path = argv[1];
    const std::string how = argv[2];
    Size rule{};
    if (how == "scale-of") {
        const char* base = argv[3];
        const double density = densityInName(path);
        if (density == 0) return fail(path, "no density in the name (NAME@2x.png)");
        Size baseSize{};
        if (!headerSize(base, baseSize)) return fail(base, "not a PNG picture");
        rule = scaled(baseSize, density);
        Size size{};
        if (!headerSize(path, size)) return fail(path, "not a PNG picture");
        if (size.width != rule.width || size.height != rule.height)
            return fail(path, text(size) + " pixels, expected " + text(rule) + " (" + text(baseSize) + " at " +
                                  densityText(density) + ")");
    } else {
        if ((how != "exactly" && how != "at-most") || !parseSize(argv[3], rule)) return usage(argv[0]);
        Size size{};
        if (!headerSize(path, size)) return fail(path, "not a PNG picture");
        if (how == "exactly" && (size.width != rule.width || size.height != rule.height))
            return fail(path, text(size) + " pixels, expected " + text(rule));
        if (how == "at-most" && (size.width > rule.width || size.height > rule.height))
            return fail(path, text(size) + " pixels, expected at most " + text(rule));
    }
    if (!decodes(path)) return fail(path, "damaged PNG data");
    return 0;
}
