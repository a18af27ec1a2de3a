// tivorel_art RES_DIR PREVIEW_DIR
// Draws every picture the program uses into RES_DIR, each at 1x under the
// name the program loads and at denser scales beside it ("back@2x.png",
// "back@1.5x.png"),
// and a contact sheet and an animated GIF of the rabbit loop into
// PREVIEW_DIR for people to check.

#include "art.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string numbered(const char* stem, int n) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%02d.png", stem, n);
    return name;
}

// The pictures the program loads, drawn at one density.
std::vector<art::Picture> embedded_pictures(double density) {
    using namespace art;
    std::vector<Picture> pictures;
    pictures.push_back({"back.png", draw_panel(density)});
    for (int n = 1; n <= rabbit_frames; ++n) pictures.push_back({numbered("Rabbit", n), draw_rabbits(n, density)});
    for (int n = 1; n <= 12; ++n) {
        Surface flake = n == 3 ? draw_glow(36, density) : n == 4 ? draw_glow(26, density) : draw_snowflake(n, density);
        pictures.push_back({numbered("Snow", n), std::move(flake)});
    }
    return pictures;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s RES_DIR PREVIEW_DIR\n", argv[0]);
        return 2;
    }
    namespace fs = std::filesystem;
    using namespace art;
    try {
        const fs::path res = argv[1], preview = argv[2];
        fs::create_directories(res / "icons");
        fs::create_directories(preview);

        std::vector<Picture> pictures = embedded_pictures(1);
        for (int size : {16, 32, 48, 64, 128, 256})
            pictures.push_back({"icons/tivorel-" + std::to_string(size) + ".png", draw_app_icon(size)});

        for (const Picture& p : pictures) write_png(p.image, (res / p.name).string());
        write_app_icon_svg(256, (res / "icons/tivorel.svg").string());
        // After the SVG, whose element ids count the surfaces made before it.
        for (double density : denser_scales)
            for (const Picture& p : embedded_pictures(density))
                write_png(p.image, (res / scaled_name(p.name, density)).string());
        for (double density : panel_scales)
            write_png(draw_panel(density), (res / scaled_name("back.png", density)).string());

        write_contact_sheet(pictures, (preview / "contact-sheet.png").string());
        write_rabbit_gif(std::span(pictures).subspan(1, rabbit_frames), (preview / "rabbits.gif").string());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tivorel_art: %s\n", e.what());
        return 1;
    }
    return 0;
}
