// tivorel_art_check FILE (exactly|at-most) WIDTHxHEIGHT
// Checks one picture before the build embeds it: it must decode as PNG and
// have the size the program draws it at (exactly), or fit in a box (at-most).
// Says what is wrong on stderr, naming the file, and exits 1.
#include <cairo.h>

#include <cstdint>
#include <cstdio>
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

}  // namespace

int main(int argc, char** argv) {
    Size rule{};
    const bool exactly = argc == 4 && std::strcmp(argv[2], "exactly") == 0;
    if (argc != 4 || (!exactly && std::strcmp(argv[2], "at-most") != 0) || !parseSize(argv[3], rule)) {
        std::fprintf(stderr, "usage: %s FILE (exactly|at-most) WIDTHxHEIGHT\n", argv[0]);
        return 2;
    }
    const char* path = argv[1];
    Size size{};
    if (!headerSize(path, size)) return fail(path, "not a PNG picture");
    if (exactly && (size.width != rule.width || size.height != rule.height))
        return fail(path, text(size) + " pixels, expected " + text(rule));
    if (!exactly && (size.width > rule.width || size.height > rule.height))
        return fail(path, text(size) + " pixels, expected at most " + text(rule));
    if (!decodes(path)) return fail(path, "damaged PNG data");
    return 0;
}
