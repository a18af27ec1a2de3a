// Previews for people, written to the build tree: a contact sheet of every
// picture on a mid-grey and a dark band, and the rabbit loop as a GIF.

#include "art.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace art {
namespace {

constexpr int sheet_width = 2140;
constexpr int gap = 16;
constexpr int label_height = 20;
constexpr int min_cell_width = 120;  // room for the longest label under small pictures

struct Placed {
    const Picture* picture;
    int x, y;
};

// Flows the pictures into rows no wider than the sheet; returns the band height.
int lay_out(const std::vector<Picture>& pictures, std::vector<Placed>& placed) {
    int x = gap, y = gap, row_height = 0;
    for (const Picture& p : pictures) {
        const int w = cairo_image_surface_get_width(p.image.get());
        const int h = cairo_image_surface_get_height(p.image.get());
        if (x + std::max(w, min_cell_width) + gap > sheet_width) {
            x = gap;
            y += row_height + label_height + gap;
            row_height = 0;
        }
        placed.push_back({&p, x, y});
        x += std::max(w, min_cell_width) + gap;
        row_height = std::max(row_height, h);
    }
    return y + row_height + label_height + gap;
}

void label(cairo_t* cr, const std::string& text, int x, int y, double grey) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Sans 11px");
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, text.c_str(), -1);
    cairo_set_source_rgb(cr, grey, grey, grey);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

}  // namespace

void write_contact_sheet(const std::vector<Picture>& pictures, const std::string& path) {
    std::vector<Placed> placed;
    const int band = lay_out(pictures, placed);
    Surface sheet = new_image(sheet_width, band * 2);
    Context context = new_context(sheet);
    cairo_t* cr = context.get();
    struct Band {
        double background, text;
    };
    const Band bands[] = {{0.5, 0.08}, {0.12, 0.9}};
    for (int b = 0; b < 2; ++b) {
        const int top = b * band;
        cairo_set_source_rgb(cr, bands[b].background, bands[b].background, bands[b].background);
        cairo_rectangle(cr, 0, top, sheet_width, band);
        cairo_fill(cr);
        for (const Placed& p : placed) {
            cairo_set_source_surface(cr, p.picture->image.get(), p.x, top + p.y);
            cairo_paint(cr);
            const int h = cairo_image_surface_get_height(p.picture->image.get());
            label(cr, p.picture->name, p.x, top + p.y + h + 2, bands[b].text);
        }
    }
    write_png(sheet, path);
}

void write_rabbit_gif(std::span<const Picture> frames, const std::string& path) {
    const int w = cairo_image_surface_get_width(frames.front().image.get());
    const int h = cairo_image_surface_get_height(frames.front().image.get());
    const size_t pixels = static_cast<size_t>(w) * h;

    // Flatten every frame over a soft winter sky: GIF has no partial alpha.
    std::vector<GifByteType> red, green, blue;
    for (const Picture& f : frames) {
        Surface flat(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
        {
            Context context = new_context(flat);
            set_colour(context.get(), hex(0x8fb0d3));
            cairo_paint(context.get());
            cairo_set_source_surface(context.get(), f.image.get(), 0, 0);
            cairo_paint(context.get());
        }
        cairo_surface_flush(flat.get());
        const unsigned char* data = cairo_image_surface_get_data(flat.get());
        const int stride = cairo_image_surface_get_stride(flat.get());
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
            for (int x = 0; x < w; ++x) {
                red.push_back((row[x] >> 16) & 0xff);
                green.push_back((row[x] >> 8) & 0xff);
                blue.push_back(row[x] & 0xff);
            }
        }
    }

    // One palette shared by all frames keeps the colours steady as it plays.
    int colours = 256;
    std::vector<GifColorType> palette(256);
    std::vector<GifByteType> indices(red.size());
    if (GifQuantizeBuffer(w, h * frames.size(), &colours, red.data(), green.data(), blue.data(),
                          indices.data(), palette.data()) == GIF_ERROR)
        throw std::runtime_error("cannot reduce the rabbit frames to 256 colours");

    // Opened here rather than by giflib, which would make the file private.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) throw std::runtime_error("cannot write " + path);
    int error = 0;
    GifFileType* gif = EGifOpenFileHandle(fd, &error);
    if (!gif) throw std::runtime_error("cannot write " + path + ": " + GifErrorString(error));
    ColorMapObject* map = GifMakeMapObject(256, palette.data());
    bool ok = EGifPutScreenDesc(gif, w, h, 8, 0, map) == GIF_OK;
    GifFreeMapObject(map);
    EGifSetGifVersion(gif, true);

    // Loop for ever.
    static const char app[] = "NETSCAPE2.0";
    const GifByteType forever[] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, 11, app) == GIF_OK &&
         EGifPutExtensionBlock(gif, 3, forever) == GIF_OK &&
         EGifPutExtensionTrailer(gif) == GIF_OK;

    // A tick is 10 ms, a GIF delay unit 10 ms too.
    for (const Step& step : rabbit_loop()) {
        GraphicsControlBlock gcb{DISPOSE_DO_NOT, false, step.ticks, NO_TRANSPARENT_COLOR};
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&gcb, extension);
        ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, length, extension) == GIF_OK &&
             EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
        GifByteType* frame = indices.data() + (step.frame - 1) * pixels;
        for (int y = 0; ok && y < h; ++y) ok = EGifPutLine(gif, frame + y * w, w) == GIF_OK;
    }
    const int write_error = gif->Error;
    if (EGifCloseFile(gif, &error) == GIF_ERROR || !ok)
        throw std::runtime_error("cannot write " + path + ": " + GifErrorString(ok ? error : write_error));
}

}  // namespace art
