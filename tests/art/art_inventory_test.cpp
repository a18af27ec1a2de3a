// Checks the committed pictures in res/: every file the program loads is
// there as an 8-bit RGBA PNG of its size, at 1x and at each denser scale it
// is drawn at, embedded in the program byte for byte, and each keeps the
// properties the windows rely on at every density (the panel's alphas and
// icon boxes, flakes that fit their spin circle, opaque rabbits that really
// move and are drawn at 2x rather than doubled, icons on a rounded tile, the
// desktop entry's keys).

#include <cairo.h>
#include <gtest/gtest.h>

#include "platform/win32.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::filesystem::path res = TIVOREL_RES_DIR;

std::string file_bytes(const std::string& name) {
    std::ifstream in(res / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A decoded picture; pixels are Cairo's premultiplied ARGB.
class Image {
public:
    explicit Image(const std::string& name)
        : surface_(cairo_image_surface_create_from_png((res / name).c_str()), cairo_surface_destroy) {}

    bool ok() const { return cairo_surface_status(surface_.get()) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(surface_.get()); }
    int height() const { return cairo_image_surface_get_height(surface_.get()); }
    uint32_t at(int x, int y) const {
        const unsigned char* row =
            cairo_image_surface_get_data(surface_.get()) + y * cairo_image_surface_get_stride(surface_.get());
        return reinterpret_cast<const uint32_t*>(row)[x];
    }
    int alpha(int x, int y) const { return at(x, y) >> 24; }
    int red(int x, int y) const { return (at(x, y) >> 16) & 0xff; }
    int green(int x, int y) const { return (at(x, y) >> 8) & 0xff; }
    int blue(int x, int y) const { return at(x, y) & 0xff; }

private:
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface_;
};

std::string numbered(const char* stem, int n) {
    return stem + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".png";
}

// "back.png" at 1 is itself, at 2 "back@2x.png", at 1.5 "back@1.5x.png".
std::string scaled(const std::string& name, double density) {
    if (density == 1) return name;
    char scale[16];
    std::snprintf(scale, sizeof scale, "@%gx", density);
    const auto dot = name.rfind('.');
    return name.substr(0, dot) + scale + name.substr(dot);
}

// A size in device pixels at a density, rounded half away from zero.
int at(int size, double density) { return static_cast<int>(std::lround(size * density)); }

// The densities each family is drawn at.
const std::array<double, 2> picture_densities = {1, 2};
const std::array<double, 5> panel_densities = {1, 1.25, 1.5, 1.75, 2};

const std::array<int, 6> icon_sizes = {16, 32, 48, 64, 128, 256};

std::string icon_name(int size) { return "icons/tivorel-" + std::to_string(size) + ".png"; }

struct Expected {
    std::string name;
    int width, height;
};

// The pictures the program loads, at every density they are drawn at.
std::vector<Expected> embedded_pictures() {
    std::vector<Expected> all;
    for (double d : panel_densities) all.push_back({scaled("back.png", d), at(400, d), at(240, d)});
    for (double d : picture_densities) {
        for (int n = 1; n <= 10; ++n) all.push_back({scaled(numbered("Rabbit", n), d), at(400, d), at(210, d)});
        for (int n = 1; n <= 12; ++n) {
            const int size = n == 3 ? 36 : n == 4 ? 26 : 40;
            all.push_back({scaled(numbered("Snow", n), d), at(size, d), at(size, d)});
        }
    }
    return all;
}

std::vector<Expected> every_picture() {
    std::vector<Expected> all = embedded_pictures();
    for (int size : icon_sizes) all.push_back({icon_name(size), size, size});
    return all;
}

const std::array<int, 10> flakes = {1, 2, 5, 6, 7, 8, 9, 10, 11, 12};

TEST(ArtInventory, EveryPictureIsAnRgbaPngOfItsSize) {
    for (const Expected& e : every_picture()) {
        SCOPED_TRACE(e.name);
        const std::string bytes = file_bytes(e.name);
        ASSERT_GE(bytes.size(), 33u) << "missing or truncated";
        EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
        EXPECT_EQ(bytes.substr(12, 4), "IHDR");
        EXPECT_EQ(bytes[24], 8) << "bit depth";
        EXPECT_EQ(bytes[25], 6) << "colour type (RGBA)";

        const Image image(e.name);
        ASSERT_TRUE(image.ok());
        EXPECT_EQ(image.width(), e.width);
        EXPECT_EQ(image.height(), e.height);
    }
}

// The program finds each picture among its resources under the file's
// upper-case name, with the same bytes as the file.
TEST(ArtInventory, EveryPictureTheProgramLoadsIsEmbeddedAsItsFile) {
    for (const Expected& e : embedded_pictures()) {
        SCOPED_TRACE(e.name);
        std::wstring name;
        for (char c : e.name) name += static_cast<wchar_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        HRSRC resource = FindResourceW(nullptr, name.c_str(), L"PNG");
        ASSERT_NE(resource, nullptr) << "not embedded";
        const std::string bytes = file_bytes(e.name);
        ASSERT_EQ(SizeofResource(nullptr, resource), bytes.size());
        EXPECT_EQ(std::memcmp(LockResource(LoadResource(nullptr, resource)), bytes.data(), bytes.size()), 0);
    }
}

// Each denser picture is the same drawing as its 1x one: averaged down over
// its 2 x 2 blocks, a 2x picture comes back to the 1x one but for the
// antialiasing of edges, so a stale or mismatched file is caught.
TEST(ArtInventory, EachTwicePictureAveragesDownToItsOnceOne) {
    for (const Expected& e : embedded_pictures()) {
        if (e.name.find("@2x") == std::string::npos) continue;
        SCOPED_TRACE(e.name);
        std::string once = e.name;
        once.erase(once.find("@2x"), 3);
        const Image big(e.name), small(once);
        ASSERT_TRUE(big.ok() && small.ok());
        ASSERT_EQ(big.width(), small.width() * 2);
        double sum = 0;
        for (int y = 0; y < small.height(); ++y) {
            for (int x = 0; x < small.width(); ++x) {
                for (int shift : {0, 8, 16, 24}) {
                    int block = 0;
                    for (auto [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}})
                        block += (big.at(2 * x + dx, 2 * y + dy) >> shift) & 0xff;
                    sum += std::abs(block / 4.0 - ((small.at(x, y) >> shift) & 0xff));
                }
            }
        }
        EXPECT_LT(sum / (small.width() * small.height() * 4.0), 1.5);
    }
}

// --- The hover panel ---------------------------------------------------------

constexpr int strip_alpha = 149;
constexpr int body_alpha = 115;
constexpr int icon_top = 6;
constexpr std::array<int, 3> icon_left = {339, 359, 379};

// The device pixel under the centre of a 1x pixel.
int under(int x, double density) { return static_cast<int>(std::floor((x + 0.5) * density)); }

// The panel at one density, in device pixels: its strip ends on a whole row
// and each icon box starts on a whole pixel, whatever the density.
struct Panel {
    double density;
    Image image;
    int strip_end;  // the first row of the body

    explicit Panel(double d) : density(d), image(scaled("back.png", d)), strip_end(at(30, d)) {}
    int icon_size() const { return at(16, density); }
    bool in_icon_box(int x, int y) const {
        for (int left : icon_left) {
            const int bx = at(left, density), by = at(icon_top, density);
            if (x >= bx && x < bx + icon_size() && y >= by && y < by + icon_size()) return true;
        }
        return false;
    }
};

TEST(Panel, StripAndBodyAreFlatBlackAtTheirAlpha) {
    for (double d : panel_densities) {
        SCOPED_TRACE(testing::Message() << "at " << d << "x");
        const Panel panel(d);
        const Image& back = panel.image;
        ASSERT_TRUE(back.ok());
        struct Sample {
            int x, y, alpha;
        };
        const Sample samples[] = {
            {200, 0, strip_alpha},  {150, 15, strip_alpha}, {320, 29, strip_alpha},
            {200, 30, body_alpha},  {12, 120, body_alpha},  {388, 200, body_alpha},
            {200, 239, body_alpha}, {399, 120, body_alpha}, {0, 120, body_alpha},
        };
        for (const Sample& s : samples) {
            const int x = under(s.x, d), y = under(s.y, d);
            SCOPED_TRACE(testing::Message() << "at " << x << "," << y);
            EXPECT_EQ(back.alpha(x, y), s.alpha);
            EXPECT_EQ(back.red(x, y) | back.green(x, y) | back.blue(x, y), 0);
        }
        // The whole body row by row from the strip's edge, away from the
        // rounded corners.
        for (int y = panel.strip_end; y < at(230, d); ++y)
            for (int x = 0; x < back.width(); ++x)
                ASSERT_EQ(back.at(x, y), uint32_t(body_alpha) << 24) << x << "," << y;
    }
}

TEST(Panel, CornersAreTransparent) {
    for (double d : panel_densities) {
        const Panel panel(d);
        const Image& back = panel.image;
        ASSERT_TRUE(back.ok()) << d;
        const int right = back.width() - 1, bottom = back.height() - 1;
        for (auto [x, y] : {std::pair{0, 0}, {right, 0}, {0, bottom}, {right, bottom}})
            EXPECT_EQ(back.alpha(x, y), 0) << x << "," << y << " at " << d << "x";
    }
}

TEST(Panel, TitleIsWhiteInkAtTheLeftOfTheStrip) {
    for (double d : panel_densities) {
        const Panel panel(d);
        const Image& back = panel.image;
        ASSERT_TRUE(back.ok()) << d;
        int bright = 0;
        for (int y = 0; y < panel.strip_end; ++y)
            for (int x = 0; x < at(120, d); ++x)
                if (back.alpha(x, y) == 255 && back.red(x, y) > 200) ++bright;
        EXPECT_GT(bright, 40 * d * d) << d;
    }
}

// Inside an icon box every pixel is white ink laid over the strip: as its
// coverage grows, alpha climbs from the strip's 149 to 255 and the
// (premultiplied) grey level climbs with it from 0 to 255.
TEST(Panel, IconBoxesHoldWhiteInkOverTheStrip) {
    for (double d : panel_densities) {
        const Panel panel(d);
        const Image& back = panel.image;
        ASSERT_TRUE(back.ok()) << d;
        for (int left : icon_left) {
            SCOPED_TRACE(testing::Message() << "icon at " << left << " at " << d << "x");
            const int bx = at(left, d), by = at(icon_top, d);
            int solid = 0;
            for (int y = by; y < by + panel.icon_size(); ++y) {
                for (int x = bx; x < bx + panel.icon_size(); ++x) {
                    const int a = back.alpha(x, y), r = back.red(x, y);
                    ASSERT_EQ(r, back.green(x, y)) << x << "," << y;
                    ASSERT_EQ(r, back.blue(x, y)) << x << "," << y;
                    ASSERT_GE(a, strip_alpha) << x << "," << y;
                    const double coverage = (a - strip_alpha) / double(255 - strip_alpha);
                    ASSERT_NEAR(r, coverage * 255, 3) << x << "," << y;
                    if (a == 255) ++solid;
                }
            }
            EXPECT_GT(solid, 12 * d * d);
        }
    }
}

// Every row of the strip right of the title, up to its edge, is the strip's
// flat alpha but for the icons: so the strip ends on a whole device row, and
// no icon spills out of its box.
TEST(Panel, NoInkOutsideTheIconBoxesOnTheRightOfTheStrip) {
    for (double d : panel_densities) {
        const Panel panel(d);
        const Image& back = panel.image;
        ASSERT_TRUE(back.ok()) << d;
        for (int y = 0; y < panel.strip_end; ++y) {
            for (int x = at(120, d); x < back.width(); ++x) {
                if (panel.in_icon_box(x, y) || (x >= at(390, d) && y < at(10, d))) continue;  // the rounded corner
                ASSERT_EQ(back.at(x, y), uint32_t(strip_alpha) << 24) << x << "," << y << " at " << d << "x";
            }
        }
    }
}

// --- Snow --------------------------------------------------------------------

TEST(Snowflakes, StayInsideTheCircleTheySpinIn) {
    for (double d : picture_densities) {
        for (int n : flakes) {
            const std::string name = scaled(numbered("Snow", n), d);
            const Image flake(name);
            ASSERT_TRUE(flake.ok()) << name;
            const double c = flake.width() / 2.0;
            int bright = 0;
            for (int y = 0; y < flake.height(); ++y) {
                for (int x = 0; x < flake.width(); ++x) {
                    if (flake.alpha(x, y) == 0) continue;
                    EXPECT_LE(std::hypot(x + 0.5 - c, y + 0.5 - c), 20.5 * d)
                        << name << " has ink at " << x << "," << y;
                    if (flake.alpha(x, y) > 200) ++bright;
                }
            }
            EXPECT_GT(bright, 20 * d * d) << name << " has no bright crystal";
        }
    }
}

TEST(Snowflakes, AreTenDifferentCrystalsWithTheSecondBluish) {
    std::map<std::string, int> seen;
    for (int n : flakes) {
        const auto [it, fresh] = seen.emplace(file_bytes(numbered("Snow", n)), n);
        EXPECT_TRUE(fresh) << "Snow" << n << " repeats Snow" << it->second;
    }
    const Image blue("Snow02.png");
    ASSERT_TRUE(blue.ok());
    long r = 0, b = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) r += blue.red(x, y), b += blue.blue(x, y);
    EXPECT_GT(b, r * 1.05);
}

TEST(Glows, FadeFromABrightCentreToAClearEdge) {
    for (double d : picture_densities) {
        for (const char* stem : {"Snow03.png", "Snow04.png"}) {
            const std::string name = scaled(stem, d);
            SCOPED_TRACE(name);
            const Image glow(name);
            ASSERT_TRUE(glow.ok());
            const int size = glow.width(), c = size / 2;
            EXPECT_GT(glow.alpha(c, c), 200);
            for (int i = 0; i < size; ++i) {
                EXPECT_EQ(glow.alpha(i, 0), 0);
                EXPECT_EQ(glow.alpha(i, size - 1), 0);
                EXPECT_EQ(glow.alpha(0, i), 0);
                EXPECT_EQ(glow.alpha(size - 1, i), 0);
            }
            // Never brighter further out, along the row through the centre.
            for (int x = c; x + 1 < size; ++x) EXPECT_GE(glow.alpha(x, c), glow.alpha(x + 1, c)) << x;
        }
    }
}

// --- Rabbits -----------------------------------------------------------------

TEST(Rabbits, FrameTenIsFrameEightByteForByte) {
    for (double d : picture_densities) {
        const std::string eight = file_bytes(scaled("Rabbit08.png", d));
        ASSERT_FALSE(eight.empty()) << d;
        EXPECT_TRUE(eight == file_bytes(scaled("Rabbit10.png", d))) << d;
    }
}

TEST(Rabbits, EveryFrameHasOpaqueBodiesInsideAClearBorder) {
    for (double d : picture_densities) {
        for (int n = 1; n <= 10; ++n) {
            SCOPED_TRACE(scaled(numbered("Rabbit", n), d));
            const Image frame(scaled(numbered("Rabbit", n), d));
            ASSERT_TRUE(frame.ok());
            const int w = frame.width(), h = frame.height();
            int opaque = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) opaque += frame.alpha(x, y) == 255;
            EXPECT_GT(opaque, 10000 * d * d);
            // Nothing touches the top or the sides, so no rabbit is cut off.
            for (int x = 0; x < w; ++x) ASSERT_EQ(frame.alpha(x, 0), 0) << "top row at " << x;
            for (int y = 0; y < h; ++y) {
                ASSERT_EQ(frame.alpha(0, y), 0) << "left column at " << y;
                ASSERT_EQ(frame.alpha(w - 1, y), 0) << "right column at " << y;
            }
        }
    }
}

TEST(Rabbits, EachStepOfTheLoopChangesThePicture) {
    // The order the frames play in, ending where it starts.
    const int loop[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 5, 4, 3, 2, 1};
    for (size_t i = 0; i + 1 < std::size(loop); ++i) {
        const int from = loop[i], to = loop[i + 1];
        const Image a(numbered("Rabbit", from)), b(numbered("Rabbit", to));
        ASSERT_TRUE(a.ok() && b.ok());
        int changed = 0;
        for (int y = 0; y < 210; ++y)
            for (int x = 0; x < 400; ++x) changed += a.at(x, y) != b.at(x, y);
        EXPECT_GT(changed, 500) << from << " -> " << to << " barely moves";
    }
}

// A compositor doubling the 1x frames gives 2 x 2 blocks of one colour
// everywhere; drawn at 2x, the shading and outlines vary within most blocks.
TEST(Rabbits, AtTwiceTheDensityAreDrawnNotDoubled) {
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE(scaled(numbered("Rabbit", n), 2));
        const Image frame(scaled(numbered("Rabbit", n), 2));
        ASSERT_TRUE(frame.ok());
        int opaque = 0, uniform = 0;
        for (int y = 0; y + 1 < frame.height(); y += 2) {
            for (int x = 0; x + 1 < frame.width(); x += 2) {
                const uint32_t c = frame.at(x, y);
                if (c >> 24 != 255 || frame.alpha(x + 1, y) != 255 || frame.alpha(x, y + 1) != 255 ||
                    frame.alpha(x + 1, y + 1) != 255)
                    continue;
                ++opaque;
                uniform += frame.at(x + 1, y) == c && frame.at(x, y + 1) == c && frame.at(x + 1, y + 1) == c;
            }
        }
        ASSERT_GT(opaque, 10000);
        EXPECT_LT(double(uniform) / opaque, 0.5);
    }
}

// --- Application icon --------------------------------------------------------

TEST(AppIcon, IsAnOpaqueTileWithRoundedCornersAtEverySize) {
    for (int size : icon_sizes) {
        SCOPED_TRACE(icon_name(size));
        const Image icon(icon_name(size));
        ASSERT_TRUE(icon.ok());
        const int last = size - 1, mid = size / 2;
        for (auto [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}})
            EXPECT_LT(icon.alpha(x, y), 16) << "corner " << x << "," << y;
        for (auto [x, y] : {std::pair{mid, 0}, {0, mid}, {last, mid}, {mid, last}, {mid, mid}})
            EXPECT_EQ(icon.alpha(x, y), 255) << "edge or centre " << x << "," << y;
    }
}

// The scalable icon must stay vector art: a drawing that Cairo could not
// express in SVG would be embedded as a bitmap, which blurs when enlarged.
TEST(AppIcon, ScalableIconIsVectorArtOnASquareCanvas) {
    const std::string svg = file_bytes("icons/tivorel.svg");
    ASSERT_FALSE(svg.empty()) << "icons/tivorel.svg is missing";
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("<svg xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
    EXPECT_NE(svg.find("viewBox=\"0 0 256 256\""), std::string::npos);
    EXPECT_NE(svg.find("<path"), std::string::npos);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
    EXPECT_EQ(svg.find("<image"), std::string::npos);
}

// --- Desktop entry -----------------------------------------------------------

TEST(DesktopEntry, HasTheKeysALauncherNeeds) {
    std::ifstream in(res / "tivorel.desktop");
    ASSERT_TRUE(in) << "res/tivorel.desktop is missing";
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "[Desktop Entry]");
    std::map<std::string, std::string> keys;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    const std::pair<const char*, const char*> expected[] = {
        {"Type", "Application"},
        {"Name", "Snowflake Animation"},
        {"Name[zh_CN]", "雪花动画"},
        {"Name[zh_TW]", "雪花動畫"},
        {"Exec", "tivorel"},
        {"Icon", "tivorel"},
        {"Categories", "Game;Amusement;"},
        {"Terminal", "false"},
    };
    for (auto [key, value] : expected) EXPECT_EQ(keys[key], value) << key;
    EXPECT_FALSE(keys["GenericName"].empty());
    EXPECT_FALSE(keys["Comment"].empty());
    EXPECT_FALSE(keys["Keywords"].empty());
}

}  // namespace
