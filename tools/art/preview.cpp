// Previews for people, written to the build tree: a contact sheet of every
// picture on a mid-grey and a dark band, and the rabbit loop as a GIF.

#include "art.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace art {
namespace {

// Rows of cells wrap before they pass this width, and both bands of the sheet use it.
constexpr int sheet_width = 2140;
// The margin to the sheet's left and top edges, and the space between cells and between rows.
constexpr int gap = 16;
// Rows kept under each row of pictures for the labels, which are drawn 2 px below a picture's
// lower edge.
constexpr int label_height = 20;
constexpr int min_cell_width = 120;  // room for the longest label under small pictures

// Positions are relative to the top of a band, so one layout serves both bands. The pointer refers
// into the caller's vector and is only good while that vector is unchanged.
struct Placed {
    const Picture* picture;
    int x, y;
};

// Flows the pictures into rows no wider than the sheet; returns the band height.
int lay_out(const std::vector<Picture>& pictures, std::vector<Placed>& placed) {
    // A cell is as wide as its picture but never narrower than min_cell_width. A 36 px flake
    // therefore moves x by 120 + 16 = 136. Pictures 400 px wide move x by 416, so x runs 16, 432,
    // …, 1680, and the sixth would end at 2096 + 416 > 2140, which makes five to a row.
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
    // The last row's top, plus its tallest picture, its label rows and a gap. With no pictures
    // this is 16 + 0 + 20 + 16 = 52.
    return y + row_height + label_height + gap;
}

// A new layout is made on each call and the font is resolved by fontconfig. Unlike the panel's
// title, no particular face is required here.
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

// Colours for the GIF, by median cut over a histogram of 5-bit-per-channel
// bins: split the fullest, widest box at its median until there are 256,
// give each box its pixels' mean colour, and send each bin to the nearest.
// (giflib's own quantizer muddles the rabbits' pinks and browns.)
struct Palette {
    // Entries past the number of boxes stay black. index has one entry per 15-bit bin and gives
    // that bin's palette entry.
    std::vector<GifColorType> colours = std::vector<GifColorType>(256);
    std::vector<GifByteType> index = std::vector<GifByteType>(1 << 15);
};

// Takes the top 5 bits of each 8-bit channel of an xRGB word and ignores the top byte. For
// 0x8fb0d3 this gives r 17, g 22, b 26, so the bin is 17 << 10 | 22 << 5 | 26 = 18138.
int bin_of(uint32_t xrgb) { return ((xrgb >> 19) & 0x1f) << 10 | ((xrgb >> 11) & 0x1f) << 5 | ((xrgb >> 3) & 0x1f); }

// c is 0 for red, 1 for green and 2 for blue, matching the bit order of bin_of.
int channel(int bin, int c) { return (bin >> (10 - 5 * c)) & 0x1f; }

// Each bin keeps full 8-bit sums as well as its count. Because of this, the mean colours are not
// limited to 5-bit steps.
Palette median_cut(const std::vector<uint32_t>& rgb) {
    struct Bin {
        uint64_t count = 0;
        uint64_t sum[3] = {};
    };
    std::vector<Bin> bins(1 << 15);
    for (uint32_t p : rgb) {
        Bin& b = bins[bin_of(p)];
        ++b.count;
        b.sum[0] += (p >> 16) & 0xff;
        b.sum[1] += (p >> 8) & 0xff;
        b.sum[2] += p & 0xff;
    }
    // The process starts from one box that holds every occupied bin.
    std::vector<std::vector<int>> boxes(1);
    for (int i = 0; i < static_cast<int>(bins.size()); ++i)
        if (bins[i].count) boxes[0].push_back(i);

    // The weight is the box's pixel count times its widest channel range, measured in bins. axis
    // receives that channel, and on a tie the earlier channel wins. A box of a single bin weighs
    // 0, so it is never split.
    auto weight = [&](const std::vector<int>& box, int& axis) {
        int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
        uint64_t count = 0;
        for (int b : box) {
            count += bins[b].count;
            for (int c = 0; c < 3; ++c) {
                lo[c] = std::min(lo[c], channel(b, c));
                hi[c] = std::max(hi[c], channel(b, c));
            }
        }
        axis = 0;
        for (int c = 1; c < 3; ++c)
            if (hi[c] - lo[c] > hi[axis] - lo[axis]) axis = c;
        return box.size() > 1 ? count * (hi[axis] - lo[axis]) : 0;
    };
    // The first box with the greatest weight is split. Two distinct bins always differ in some
    // channel, so the loop stops early only when every box is a single bin. With fewer than 256
    // occupied bins, each bin becomes its own entry.
    while (boxes.size() < 256) {
        size_t widest = 0;
        int axis = 0;
        uint64_t best = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            int a;
            const uint64_t wgt = weight(boxes[i], a);
            if (wgt > best) {
                best = wgt;
                widest = i;
                axis = a;
            }
        }
        if (best == 0) break;
        std::vector<int>& box = boxes[widest];
        std::sort(box.begin(), box.end(), [&](int a, int b) { return channel(a, axis) < channel(b, axis); });
        uint64_t total = 0, seen = 0;
        for (int b : box) total += bins[b].count;
        // cut is kept between 1 and size − 1, so both halves are non-empty. For counts 10, 1, 1,
        // 10 (total 22, half 11), seen reaches 10 and then 11, which stops at cut = 2 and gives
        // {10, 1} | {1, 10}.
        size_t cut = 1;
        while (cut < box.size() - 1 && (seen += bins[box[cut - 1]].count) < total / 2) ++cut;
        // The upper bins go to a new box at the end, and the first cut bins stay in the box that
        // was split.
        boxes.emplace_back(box.begin() + cut, box.end());
        boxes[widest].resize(cut);
    }

    Palette palette;
    // Every box holds only occupied bins, so count is never zero. The integer division truncates
    // each mean.
    for (size_t i = 0; i < boxes.size(); ++i) {
        uint64_t count = 0, sum[3] = {};
        for (int b : boxes[i]) {
            count += bins[b].count;
            for (int c = 0; c < 3; ++c) sum[c] += bins[b].sum[c];
        }
        palette.colours[i] = {static_cast<GifByteType>(sum[0] / count), static_cast<GifByteType>(sum[1] / count),
                              static_cast<GifByteType>(sum[2] / count)};
    }
    // Each bin goes to the entry nearest its own mean colour by squared RGB distance, which need
    // not be its box's entry. Ties keep the lower index. Empty bins are never looked up, since
    // every pixel's bin is occupied.
    for (int b = 0; b < static_cast<int>(bins.size()); ++b) {
        if (!bins[b].count) continue;
        const double n = static_cast<double>(bins[b].count);
        const double r = bins[b].sum[0] / n, g = bins[b].sum[1] / n, bl = bins[b].sum[2] / n;
        double nearest = 1e9;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const GifColorType& c = palette.colours[i];
            const double d = (c.Red - r) * (c.Red - r) + (c.Green - g) * (c.Green - g) + (c.Blue - bl) * (c.Blue - bl);
            if (d < nearest) {
                nearest = d;
                palette.index[b] = static_cast<GifByteType>(i);
            }
        }
    }
    return palette;
}

}  // namespace

void write_contact_sheet(const std::vector<Picture>& pictures, const std::string& path) {
    std::vector<Placed> placed;
    const int band = lay_out(pictures, placed);
    Surface sheet = new_image(sheet_width, band * 2, 1);
    Context context = new_context(sheet);
    cairo_t* cr = context.get();
    struct Band {
        double background, text;
    };
    // The top band is mid-grey with near-black labels, and the bottom band is dark with light
    // labels. Translucent pictures such as the panel are painted over each in turn.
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
    std::vector<uint32_t> rgb;
    // Frames lie one after another, so frame k (from 0) starts at k × pixels.
    rgb.reserve(pixels * frames.size());
    for (const Picture& f : frames) {
        Surface flat(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
        {
            Context context = new_context(flat);
            set_colour(context.get(), hex(0x8fb0d3));
            cairo_paint(context.get());
            cairo_set_source_surface(context.get(), f.image.get(), 0, 0);
            cairo_paint(context.get());
        }
        // The drawing's context has gone out of scope, and the surface is flushed before its bytes
        // are read.
        cairo_surface_flush(flat.get());
        const unsigned char* data = cairo_image_surface_get_data(flat.get());
        const int stride = cairo_image_surface_get_stride(flat.get());
        for (int y = 0; y < h; ++y) {
            // In RGB24 each pixel is a native 32-bit xRGB word, which is what bin_of expects. Rows
            // are copied one at a time because the stride can exceed w × 4.
            const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
            rgb.insert(rgb.end(), row, row + w);
        }
    }

    // One palette shared by all frames keeps the colours steady as it plays.
    const Palette palette = median_cut(rgb);
    std::vector<GifByteType> indices(rgb.size());
    for (size_t i = 0; i < rgb.size(); ++i) indices[i] = palette.index[bin_of(rgb[i])];

    // Opened here rather than by giflib, which would make the file private.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) throw std::runtime_error("cannot write " + path);
    int error = 0;
    GifFileType* gif = EGifOpenFileHandle(fd, &error);
    if (!gif) throw std::runtime_error("cannot write " + path + ": " + GifErrorString(error));
    ColorMapObject* map = GifMakeMapObject(256, palette.colours.data());
    // A colour resolution of 8 bits and background entry 0. The global map is the shared palette,
    // and no frame has a local map.
    bool ok = EGifPutScreenDesc(gif, w, h, 8, 0, map) == GIF_OK;
    GifFreeMapObject(map);
    // Extension blocks need the GIF89 version.
    EGifSetGifVersion(gif, true);

    // Loop for ever.
    static const char app[] = "NETSCAPE2.0";
    // Sub-block id 1, then a little-endian loop count where 0 means repeat for ever.
    const GifByteType forever[] = {1, 0, 0};
    // Once a call fails, ok stays false and the && stops any further writes.
    ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, 11, app) == GIF_OK && EGifPutExtensionBlock(gif, 3, forever) == GIF_OK &&
         EGifPutExtensionTrailer(gif) == GIF_OK;

    // A tick is 10 ms, a GIF delay unit 10 ms too.
    for (const Step& step : rabbit_loop()) {
        // Each frame is full size and opaque, and it replaces the whole previous frame. Its delay
        // is the step's ticks.
        GraphicsControlBlock gcb{DISPOSE_DO_NOT, false, step.ticks, NO_TRANSPARENT_COLOR};
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&gcb, extension);
        ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, length, extension) == GIF_OK &&
             EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
        // For step.frame 3 the data starts at 2 × pixels. The loop plays 1 to 10 and then 5, 4, 3,
        // 2 on the way back.
        GifByteType* frame = indices.data() + (step.frame - 1) * pixels;
        for (int y = 0; ok && y < h; ++y) ok = EGifPutLine(gif, frame + y * w, w) == GIF_OK;
    }
    // The error is read before closing, because the close frees gif. A failed put reports its own
    // error, while otherwise the close's error is reported.
    const int write_error = gif->Error;
    if (EGifCloseFile(gif, &error) == GIF_ERROR || !ok)
        throw std::runtime_error("cannot write " + path + ": " + GifErrorString(ok ? error : write_error));
}

}  // namespace art
