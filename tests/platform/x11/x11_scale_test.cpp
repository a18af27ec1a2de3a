// The desktop's dpi as the resources and a settings daemon publish it, and
// the scale drawn at for it.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "x11/x11_scale.h"

namespace {

using platform::x11::dpiFromResources;
using platform::x11::dpiFromSettings;
using platform::x11::placeAfterScale;
using platform::x11::scaleFromDpi;

// Each case pairs resource text with the dpi expected from it, or nullopt where no positive number
// can be read. A blank value, a word, zero, a negative, nan or a line starting with '!' all give
// nothing. A loose "*dpi" binding still matches.
TEST(DpiFromResources, ReadsXftDpiAsXrdbLoadsIt) {
    struct Case {
        const char* resources;
        std::optional<double> dpi;
    };
    const Case cases[] = {
        {"Xft.dpi:\t192\n", 192},
        {"Xcursor.size:\t48\nXft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144},
        {"Xft.dpi: 120.5", 120.5},               // no newline at the end, a fraction
        {"*dpi:\t110\n", 110},                   // a loose binding matches too
        {"Xft.dpi:\t96\nXft.dpi:\t192\n", 192},  // the last one loaded wins
        {"", std::nullopt},
        {"Xft.antialias:\t1\n", std::nullopt},
        {"Xft.dpi:\t\n", std::nullopt},
        {"Xft.dpi:\thigh\n", std::nullopt},
        {"Xft.dpi:\t-192\n", std::nullopt},
        {"Xft.dpi:\t0\n", std::nullopt},
        {"Xft.dpi:\tnan\n", std::nullopt},
        {"! Xft.dpi:\t192\n", std::nullopt},  // a comment
    };
    // The text is printed in quotes on failure, so the tabs and newlines of the failing case can
    // be seen.
    for (const Case& c : cases) EXPECT_EQ(dpiFromResources(c.resources), c.dpi) << '"' << c.resources << '"';
}

// An _XSETTINGS_SETTINGS blob, built by its published layout.
class Blob {
public:
    // A count of -1 writes the number of settings actually added into the head. Any other count is
    // written as given, which lets a case claim 1000 settings while the body holds one.
    explicit Blob(bool bigEndian = false, int count = -1) : m_big(bigEndian), m_count(count) {}

    // A type 0 setting is the common header followed by one 32-bit value. The signed value goes in
    // as its bit pattern, so -1 is written as 0xFFFFFFFF.
    Blob& integer(const std::string& name, std::int32_t value) {
        header(0, name);
        card(4, static_cast<std::uint32_t>(value));
        return *this;
    }
    // A type 1 setting is the header, a 32-bit length, then the bytes padded to a multiple of
    // four. "Adwaita" takes its 7 bytes plus one zero.
    Blob& string(const std::string& name, const std::string& value) {
        header(1, name);
        card(4, static_cast<std::uint32_t>(value.size()));
        text(value);
        return *this;
    }
    // A type 2 setting is the header then four 16-bit channels, eight bytes in all. Here every
    // channel is 0xffff; the reader must step over these bytes by knowing the type.
    Blob& colour(const std::string& name) {
        header(2, name);
        for (int i = 0; i < 4; ++i) card(2, 0xffff);
        return *this;
    }
    // The 12-byte head is built in a second Blob of the same byte order, so card writes it in that
    // order. It holds the order byte (1 big, 0 little), three zeros, a serial and the setting
    // count, and the body follows. The head is built last because the count is only known once
    // every setting has been added.
    std::vector<unsigned char> bytes() const {
        std::vector<unsigned char> out;
        Blob head(m_big);
        head.card(1, m_big ? 1 : 0);
        head.card(3, 0);
        head.card(4, 7);  // serial
        head.card(4, static_cast<std::uint32_t>(m_count >= 0 ? m_count : m_settings));
        out = head.m_body;
        out.insert(out.end(), m_body.begin(), m_body.end());
        return out;
    }

private:
    // Every setting opens with its type byte, an unused byte, a 16-bit name length, the name
    // padded to four, and a 32-bit serial. It is also counted for the head. For "Xft/DPI" that
    // comes to 1 + 1 + 2 + 8 + 4 = 16 bytes.
    void header(std::uint32_t type, const std::string& name) {
        ++m_settings;
        card(1, type);
        card(1, 0);
        card(2, static_cast<std::uint32_t>(name.size()));
        text(name);
        card(4, 3);  // last change serial
    }
    void text(const std::string& s) {
        m_body.insert(m_body.end(), s.begin(), s.end());
        // (4 - n % 4) % 4 pads 7 to 8 and 13 to 16, and adds nothing to 12. Without the outer
        // modulo, a 12-byte name would gain four stray zeros.
        m_body.resize(m_body.size() + (4 - s.size() % 4) % 4, 0);
    }
    // Writes the low `bytes` bytes of v, most significant first when big-endian and least
    // significant first otherwise. card(2, 0x1234) gives 12 34 or 34 12.
    void card(int bytes, std::uint32_t v) {
        for (int i = 0; i < bytes; ++i) {
            const int shift = m_big ? 8 * (bytes - 1 - i) : 8 * i;
            m_body.push_back(static_cast<unsigned char>(v >> shift));
        }
    }

    bool m_big;
    int m_count;
    // Counts the headers written, for the head's count when m_count is -1.
    int m_settings = 0;
    std::vector<unsigned char> m_body;
};

// Drops the last `lose` bytes of a copy; lose must not exceed the size. It ends a blob partway
// into its last value.
std::vector<unsigned char> cut(std::vector<unsigned char> bytes, std::size_t lose) {
    bytes.resize(bytes.size() - lose);
    return bytes;
}

// A string setting that claims more bytes than the blob holds, before an Xft/DPI.
std::vector<unsigned char> longString() {
    std::vector<unsigned char> bytes = Blob().string("Net/ThemeName", "Adwaita").integer("Xft/DPI", 192 * 1024).bytes();
    // 12 bytes for the head, 4 for the type, pad and name length, 16 for "Net/ThemeName" (13 bytes
    // padded), and 4 for the serial. This lands on the string's 32-bit length.
    const std::size_t length = 12 + 4 + 16 + 4;  // header, the setting's head, its padded name, its serial
    // Four equal bytes read as 0xf0f0f0f0 in either byte order, far past the end of the blob.
    bytes[length] = bytes[length + 1] = bytes[length + 2] = bytes[length + 3] = 0xf0;
    return bytes;
}

// Xft/DPI is carried in 1024ths, so 192 * 1024 reads back as 192 and 123456 as about 120.56. Only
// an integer setting named exactly Xft/DPI counts. A value of -1, a string, a longer name, a cut
// value, an oversized length, a count too high, type 9, order byte 2 and an empty blob all give
// nullopt.
TEST(DpiFromSettings, FindsXftDpiInThousandTwentyFourthsAndStepsOverEveryOtherSetting) {
    // As gsd-xsettings publishes it at a scale of 2: other settings of each type before.
    const Blob gnome = Blob()
                           .string("Net/ThemeName", "Adwaita")
                           .colour("Gtk/Color")
                           .integer("Gdk/WindowScalingFactor", 2)
                           .integer("Xft/DPI", 192 * 1024)
                           .integer("Xft/Hinting", 1);
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        std::optional<double> dpi;
    };
    const Case cases[] = {
        {"a GNOME session at 2", gnome.bytes(), 192},
        {"big-endian", Blob(true).string("Net/ThemeName", "Adwaita").integer("Xft/DPI", 144 * 1024).bytes(), 144},
        {"a fractional dpi", Blob().integer("Xft/DPI", 123456).bytes(), 123456 / 1024.0},
        {"no Xft/DPI", Blob().integer("Xft/Hinting", 1).string("Xft/RGBA", "rgb").bytes(), std::nullopt},
        {"-1: the daemon's default", Blob().integer("Xft/DPI", -1).bytes(), std::nullopt},
        {"Xft/DPI as a string", Blob().string("Xft/DPI", "196608").bytes(), std::nullopt},
        {"a name that only starts so", Blob().integer("Xft/DPIx", 192 * 1024).bytes(), std::nullopt},
        {"cut inside the value", cut(Blob().integer("Xft/DPI", 192 * 1024).bytes(), 2), std::nullopt},
        {"a string longer than the blob", longString(), std::nullopt},
        {"more settings counted than there are", Blob(false, 1000).integer("Xft/Hinting", 1).bytes(), std::nullopt},
        {"an unknown type", std::vector<unsigned char>{0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0}, std::nullopt},
        {"an unknown byte order", std::vector<unsigned char>{2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, std::nullopt},
        {"empty", {}, std::nullopt},
    };
    // The empty case passes a size of zero with whatever data() returns for an empty vector.
    for (const Case& c : cases) EXPECT_EQ(dpiFromSettings(c.bytes.data(), c.bytes.size()), c.dpi) << c.what;
}

// The expected scales are dpi / 96 rounded to the nearest quarter and held within 1 to 4. 107 / 96
// ≈ 1.115 falls to 1, while 109 / 96 ≈ 1.135 rises to 1.25. 960 gives 10, held at 4; 72, 0 and
// negatives give 1.
TEST(ScaleFromDpi, NearestQuarterOfNinetySixWithinOneToFour) {
    struct Case {
        double dpi, scale;
    };
    const Case cases[] = {
        {96, 1},
        {192, 2},
        {144, 1.5},
        {120, 1.25},
        {168, 1.75},
        {288, 3},
        {100, 1},  // a font preference, not a
                   // denser screen
        {107, 1},
        {109, 1.25},
        {190, 2},
        {72, 1},
        {1, 1},
        {0, 1},
        {-5, 1},
        {960, 4},
    };
    // Quarters are exact in binary floating point, so an exact EXPECT_EQ holds here without a
    // tolerance.
    for (const Case& c : cases) EXPECT_EQ(scaleFromDpi(c.dpi), c.scale) << c.dpi << " dpi";
}

// The window keeps its gap to the nearer left or right edge and the nearer top or bottom edge of
// the work area. Its own size is taken unchanged. For {1520, 800, 1920, 1040}, both gaps are 0 at
// 2, so at 1 it goes to 3840 - 400 = 3440 and 2080 - 240 = 1840. Hanging 180 past the right edge
// gives 3840 + 180 - 400 = 3620.
TEST(PlaceAfterScale, KeepsTheGapsToTheNearestEdgesOfTheWorkArea) {
    // 3840 x 2160 device pixels with a panel of 80 at the bottom: at 2 and at 1.
    const RECT atTwo{0, 0, 1920, 1040}, atOne{0, 0, 3840, 2080};
    struct Case {
        const char* what;
        RECT window, before, after;
        POINT place;
    };
    const Case cases[] = {
        {"the rabbits in the corner, 2 to 1", {1520, 800, 1920, 1040}, atTwo, atOne, {3440, 1840}},
        {"and back, 1 to 2", {3440, 1840, 3840, 2080}, atOne, atTwo, {1520, 800}},
        {"dragged near the top-left", {30, 20, 430, 260}, atTwo, atOne, {30, 20}},
        {"near the top-right", {1500, 10, 1900, 250}, atTwo, atOne, {3420, 10}},
        {"over the whole screen", {0, 0, 1920, 1080}, atTwo, atOne, {0, 0}},
        {"partly off the right edge", {1700, 800, 2100, 1040}, atTwo, atOne, {3620, 1840}},
        {"the work area not at the origin",
         {1520, 800, 1920, 1040},
         {0, 40, 1920, 1040},
         {100, 80, 3840, 2080},
         {3440, 1840}},
    };
    for (const Case& c : cases) {
        const POINT p = placeAfterScale(c.window, c.before, c.after);
        EXPECT_EQ(p.x, c.place.x) << c.what;
        EXPECT_EQ(p.y, c.place.y) << c.what;
    }
}

}  // namespace
