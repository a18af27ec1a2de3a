// tivorel_art RES_DIR PREVIEW_DIR
// Draws every picture the program uses into RES_DIR, and a contact sheet and
// an animated GIF of the rabbit loop into PREVIEW_DIR for people to check.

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

        std::vector<Picture> pictures;
        pictures.push_back({"back.png", draw_panel()});
        for (int n = 1; n <= rabbit_frames; ++n) pictures.push_back({numbered("Rabbit", n), draw_rabbits(n)});
        for (int n = 1; n <= 12; ++n) {
            Surface flake = n == 3 ? draw_glow(36) : n == 4 ? draw_glow(26) : draw_snowflake(n);
            pictures.push_back({numbered("Snow", n), std::move(flake)});
        }
        for (int size : {16, 32, 48, 64, 128, 256})
            pictures.push_back({"icons/tivorel-" + std::to_string(size) + ".png", draw_app_icon(size)});

        for (const Picture& p : pictures) write_png(p.image, (res / p.name).string());
        write_app_icon_svg(256, (res / "icons/tivorel.svg").string());

        write_contact_sheet(pictures, (preview / "contact-sheet.png").string());
        write_rabbit_gif(std::span(pictures).subspan(1, rabbit_frames), (preview / "rabbits.gif").string());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tivorel_art: %s\n", e.what());
        return 1;
    }
    return 0;
}
