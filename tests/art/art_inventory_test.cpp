// Checks the committed pictures in res/: every file the program loads is
// there as an 8-bit RGBA PNG of its size, and each keeps the properties the
// windows rely on (the panel's alphas and icon boxes, flakes that fit their
// spin circle, opaque rabbits that really move, icons on a rounded tile, the
// desktop entry's keys).

#include <cairo.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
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

const std::array<int, 6> icon_sizes = {16, 32, 48, 64, 128, 256};

std::string icon_name(int size) { return "icons/tivorel-" + std::to_string(size) + ".png"; }

struct Expected {
    std::string name;
    int width, height;
};

std::vector<Expected> every_picture() {
    std::vector<Expected> all = {{"back.png", 400, 240}};
    for (int n = 1; n <= 10; ++n) all.push_back({numbered("Rabbit", n), 400, 210});
    for (int n = 1; n <= 12; ++n) {
        const int size = n == 3 ? 36 : n == 4 ? 26 : 40;
        all.push_back({numbered("Snow", n), size, size});
    }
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

// --- The hover panel ---------------------------------------------------------

constexpr int strip_alpha = 149;
constexpr int body_alpha = 115;
constexpr int icon_top = 6;
constexpr std::array<int, 3> icon_left = {339, 359, 379};

bool in_icon_box(int x, int y) {
    for (int left : icon_left)
        if (x >= left && x < left + 16 && y >= icon_top && y < icon_top + 16) return true;
    return false;
}

TEST(Panel, StripAndBodyAreFlatBlackAtTheirAlpha) {
    const Image back("back.png");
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
        SCOPED_TRACE(testing::Message() << "at " << s.x << "," << s.y);
        EXPECT_EQ(back.alpha(s.x, s.y), s.alpha);
        EXPECT_EQ(back.red(s.x, s.y) | back.green(s.x, s.y) | back.blue(s.x, s.y), 0);
    }
    // The whole body row by row, away from the rounded corners.
    for (int y = 30; y < 230; ++y)
        for (int x = 0; x < 400; ++x) ASSERT_EQ(back.at(x, y), uint32_t(body_alpha) << 24) << x << "," << y;
}

TEST(Panel, CornersAreTransparent) {
    const Image back("back.png");
    ASSERT_TRUE(back.ok());
    for (auto [x, y] : {std::pair{0, 0}, {399, 0}, {0, 239}, {399, 239}})
        EXPECT_EQ(back.alpha(x, y), 0) << x << "," << y;
}

TEST(Panel, TitleIsWhiteInkAtTheLeftOfTheStrip) {
    const Image back("back.png");
    ASSERT_TRUE(back.ok());
    int bright = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x)
            if (back.alpha(x, y) == 255 && back.red(x, y) > 200) ++bright;
    EXPECT_GT(bright, 40);
}

// Inside an icon box every pixel is white ink laid over the strip: as its
// coverage grows, alpha climbs from the strip's 149 to 255 and the
// (premultiplied) grey level climbs with it from 0 to 255.
TEST(Panel, IconBoxesHoldWhiteInkOverTheStrip) {
    const Image back("back.png");
    ASSERT_TRUE(back.ok());
    for (int left : icon_left) {
        SCOPED_TRACE(testing::Message() << "icon at " << left);
        int solid = 0;
        for (int y = icon_top; y < icon_top + 16; ++y) {
            for (int x = left; x < left + 16; ++x) {
                const int a = back.alpha(x, y), r = back.red(x, y);
                ASSERT_EQ(r, back.green(x, y)) << x << "," << y;
                ASSERT_EQ(r, back.blue(x, y)) << x << "," << y;
                ASSERT_GE(a, strip_alpha) << x << "," << y;
                const double coverage = (a - strip_alpha) / double(255 - strip_alpha);
                ASSERT_NEAR(r, coverage * 255, 3) << x << "," << y;
                if (a == 255) ++solid;
            }
        }
        EXPECT_GT(solid, 12);
    }
}

TEST(Panel, NoInkOutsideTheIconBoxesOnTheRightOfTheStrip) {
    const Image back("back.png");
    ASSERT_TRUE(back.ok());
    for (int y = 0; y < 30; ++y) {
        for (int x = 120; x < 400; ++x) {
            if (in_icon_box(x, y) || (x >= 390 && y < 10)) continue;  // the rounded corner
            ASSERT_EQ(back.at(x, y), uint32_t(strip_alpha) << 24) << x << "," << y;
        }
    }
}

// --- Snow --------------------------------------------------------------------

TEST(Snowflakes, StayInsideTheCircleTheySpinIn) {
    for (int n : flakes) {
        const Image flake(numbered("Snow", n));
        ASSERT_TRUE(flake.ok()) << n;
        int bright = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                if (flake.alpha(x, y) == 0) continue;
                EXPECT_LE(std::hypot(x + 0.5 - 20, y + 0.5 - 20), 20.5)
                    << "Snow" << n << " has ink at " << x << "," << y;
                if (flake.alpha(x, y) > 200) ++bright;
            }
        }
        EXPECT_GT(bright, 20) << "Snow" << n << " has no bright crystal";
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
    for (auto [name, size] : {std::pair{"Snow03.png", 36}, {"Snow04.png", 26}}) {
        SCOPED_TRACE(name);
        const Image glow(name);
        ASSERT_TRUE(glow.ok());
        const int c = size / 2;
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

// --- Rabbits -----------------------------------------------------------------

TEST(Rabbits, FrameTenIsFrameEightByteForByte) {
    const std::string eight = file_bytes("Rabbit08.png");
    ASSERT_FALSE(eight.empty());
    EXPECT_TRUE(eight == file_bytes("Rabbit10.png"));
}

TEST(Rabbits, EveryFrameHasOpaqueBodiesInsideAClearBorder) {
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE(numbered("Rabbit", n));
        const Image frame(numbered("Rabbit", n));
        ASSERT_TRUE(frame.ok());
        int opaque = 0;
        for (int y = 0; y < 210; ++y)
            for (int x = 0; x < 400; ++x) opaque += frame.alpha(x, y) == 255;
        EXPECT_GT(opaque, 10000);
        // Nothing touches the top or the sides, so no rabbit is cut off.
        for (int x = 0; x < 400; ++x) ASSERT_EQ(frame.alpha(x, 0), 0) << "top row at " << x;
        for (int y = 0; y < 210; ++y) {
            ASSERT_EQ(frame.alpha(0, y), 0) << "left column at " << y;
            ASSERT_EQ(frame.alpha(399, y), 0) << "right column at " << y;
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
