// tivorel_art_scales OUT_DIR
// Measures, for the fractional scales, how far the 2x pictures drawn down
// with each of Cairo's filters are from the pictures drawn at that scale,
// what the pictures drawn at each scale would weigh as PNG, and how long the
// drawing down takes. Prints a table, and writes enlarged crops of a rabbit's
// edge and of a flake side by side into OUT_DIR for people to look at.

#include "art.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace art;

constexpr double fractional_scales[] = {1.25, 1.5, 1.75};

struct Filter {
    const char* name;
    cairo_filter_t filter;
};
const Filter filters[] = {
    {"nearest", CAIRO_FILTER_NEAREST},
    {"bilinear", CAIRO_FILTER_BILINEAR},
    {"good", CAIRO_FILTER_GOOD},
    {"best", CAIRO_FILTER_BEST},
};

// The pictures of one kind, drawn at one density.
struct Family {
    const char* name;
    std::vector<Surface> (*draw)(double density);
};

std::vector<Surface> rabbits(double density) {
    std::vector<Surface> all;
    for (int n = 1; n <= rabbit_frames; ++n) all.push_back(draw_rabbits(n, density));
    return all;
}

std::vector<Surface> flakes(double density) {
    std::vector<Surface> all;
    for (int n = 1; n <= 12; ++n)
        all.push_back(n == 3 ? draw_glow(36, density) : n == 4 ? draw_glow(26, density) : draw_snowflake(n, density));
    return all;
}

std::vector<Surface> panel(double density) {
    std::vector<Surface> all;
    all.push_back(draw_panel(density));
    return all;
}

const Family families[] = {{"rabbits", rabbits}, {"flakes", flakes}, {"panel", panel}};

int width_of(const Surface& s) { return cairo_image_surface_get_width(s.get()); }
int height_of(const Surface& s) { return cairo_image_surface_get_height(s.get()); }

// The picture drawn onto a new one of `like`'s device size, scaled to fill
// it, through the filter.
Surface drawn_to(const Surface& picture, const Surface& like, cairo_filter_t filter) {
    Surface out(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_of(like), height_of(like)));
    Context context = new_context(out);
    cairo_t* cr = context.get();
    // Both in device pixels: the picture's own density is the ratio of sizes.
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(picture.get(), &sx, &sy);
    cairo_surface_set_device_scale(picture.get(), 1, 1);
    cairo_scale(cr, double(width_of(like)) / width_of(picture), double(height_of(like)) / height_of(picture));
    cairo_set_source_surface(cr, picture.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), filter);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_surface_set_device_scale(picture.get(), sx, sy);
    cairo_surface_flush(out.get());
    return out;
}

// Differences over the premultiplied channels of every pixel.
struct Difference {
    int max = 0;
    double sum = 0, squares = 0;
    long samples = 0;

    void add(const Surface& a, const Surface& b) {
        cairo_surface_flush(a.get());
        cairo_surface_flush(b.get());
        const unsigned char* pa = cairo_image_surface_get_data(a.get());
        const unsigned char* pb = cairo_image_surface_get_data(b.get());
        const int sa = cairo_image_surface_get_stride(a.get()), sb = cairo_image_surface_get_stride(b.get());
        for (int y = 0; y < height_of(a); ++y)
            for (int x = 0; x < width_of(a) * 4; ++x) {
                const int d = std::abs(int(pa[y * sa + x]) - int(pb[y * sb + x]));
                max = std::max(max, d);
                sum += d;
                squares += double(d) * d;
                ++samples;
            }
    }
    double mean() const { return sum / samples; }
    double psnr() const { return squares == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 * samples / squares); }
};

cairo_status_t count_bytes(void* closure, const unsigned char*, unsigned int length) {
    *static_cast<size_t*>(closure) += length;
    return CAIRO_STATUS_SUCCESS;
}

size_t png_bytes(const std::vector<Surface>& pictures) {
    size_t bytes = 0;
    for (const Surface& p : pictures) cairo_surface_write_to_png_stream(p.get(), count_bytes, &bytes);
    return bytes;
}

// Side by side, each enlarged `zoom` times with nearest neighbour over the
// sky the rabbits stand in front of: a crop (x, y, w, h, in 1x pixels) of
// each picture, all of the same density.
void write_crops(const std::vector<const Surface*>& pictures, double density, int x, int y, int w, int h, int zoom,
                 const std::string& path) {
    const int cw = device_size(w, density), ch = device_size(h, density);
    const int gap = 4;
    const int count = static_cast<int>(pictures.size());
    Surface sheet(cairo_image_surface_create(CAIRO_FORMAT_RGB24, count * (cw * zoom + gap) - gap, ch * zoom));
    Context context = new_context(sheet);
    cairo_t* cr = context.get();
    set_colour(cr, hex(0xffffff));
    cairo_paint(cr);
    for (int i = 0; i < count; ++i) {
        cairo_save(cr);
        cairo_rectangle(cr, i * (cw * zoom + gap), 0, cw * zoom, ch * zoom);
        cairo_clip(cr);
        set_colour(cr, hex(0x5b7ea3));
        cairo_paint(cr);
        cairo_translate(cr, i * (cw * zoom + gap), 0);
        cairo_scale(cr, zoom, zoom);
        double sx = 1, sy = 1;
        cairo_surface_get_device_scale(pictures[i]->get(), &sx, &sy);
        cairo_surface_set_device_scale(pictures[i]->get(), 1, 1);
        cairo_set_source_surface(cr, pictures[i]->get(), -device_size(x, density), -device_size(y, density));
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_surface_set_device_scale(pictures[i]->get(), sx, sy);
        cairo_restore(cr);
    }
    write_png(sheet, path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
        return 2;
    }
    try {
        const std::filesystem::path out = argv[1];
        std::filesystem::create_directories(out);

        std::printf("PNG bytes of the pictures drawn at each scale:\n");
        for (double density : {1.0, 1.25, 1.5, 1.75, 2.0}) {
            std::printf("  %-5g", density);
            size_t total = 0;
            for (const Family& f : families) {
                const size_t bytes = png_bytes(f.draw(density));
                total += bytes;
                std::printf("  %s %zu", f.name, bytes);
            }
            std::printf("  total %zu\n", total);
        }

        std::printf(
            "\nDrawn at the scale against the 2x pictures drawn down (and the 1x drawn up) to it,\n"
            "over premultiplied ARGB channels: max abs, mean abs, PSNR dB; ms to draw the set down:\n");
        for (const Family& f : families) {
            const std::vector<Surface> at_2x = f.draw(2), at_1x = f.draw(1);
            for (double density : fractional_scales) {
                const std::vector<Surface> native = f.draw(density);
                for (const Filter& filter : filters) {
                    for (const auto* from : {&at_2x, &at_1x}) {
                        Difference diff;
                        const auto start = std::chrono::steady_clock::now();
                        std::vector<Surface> drawn;
                        for (size_t i = 0; i < native.size(); ++i)
                            drawn.push_back(drawn_to((*from)[i], native[i], filter.filter));
                        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
                        for (size_t i = 0; i < native.size(); ++i) diff.add(native[i], drawn[i]);
                        std::printf("  %-7s %-4g from %s %-8s  max %3d  mean %5.2f  PSNR %5.1f  %6.1f ms\n", f.name,
                                    density, from == &at_2x ? "2x" : "1x", filter.name, diff.max, diff.mean(),
                                    diff.psnr(), took.count());
                    }
                }
            }
        }

        // Crops: the left grown-up's eye, ear and head outline in frame 1,
        // the first flake, and the panel's icons over the strip's edge; left to right: 1x drawn up with nearest (a
        // compositor's doubling), drawn at the scale, 2x drawn down with
        // bilinear, good, best.
        const Surface rabbit_1x = draw_rabbits(1, 1), rabbit_2x = draw_rabbits(1, 2);
        const Surface flake_1x = draw_snowflake(1, 1), flake_2x = draw_snowflake(1, 2);
        const Surface panel_1x = draw_panel(1), panel_2x = draw_panel(2);
        for (double density : {1.25, 1.5, 1.75, 2.0}) {
            char scale[16];
            std::snprintf(scale, sizeof scale, "@%gx", density);
            for (auto [name, one, two, draw, x, y, w, h] :
                 {std::tuple{"rabbit", &rabbit_1x, &rabbit_2x, +[](double d) { return draw_rabbits(1, d); }, 44, 84, 48,
                             48},
                  std::tuple{"flake", &flake_1x, &flake_2x, +[](double d) { return draw_snowflake(1, d); }, 0, 0, 40,
                             40},
                  std::tuple{"panel", &panel_1x, &panel_2x, +[](double d) { return draw_panel(d); }, 336, 0, 64, 40}}) {
                const Surface native = draw(density);
                const Surface up = drawn_to(*one, native, CAIRO_FILTER_NEAREST);
                const Surface bilinear = drawn_to(*two, native, CAIRO_FILTER_BILINEAR);
                const Surface good = drawn_to(*two, native, CAIRO_FILTER_GOOD);
                const Surface best = drawn_to(*two, native, CAIRO_FILTER_BEST);
                write_crops({&up, &native, &bilinear, &good, &best}, density, x, y, w, h, 6,
                            (out / (std::string("crop-") + name + scale + ".png")).string());
            }
        }
        std::printf("\nCrops in %s: 1x drawn up (nearest) | drawn at the scale | 2x drawn down: bilinear, good, best\n",
                    out.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tivorel_art_scales: %s\n", e.what());
        return 1;
    }
    return 0;
}
