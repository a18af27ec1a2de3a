// Reading the desktop's dpi: the resource database through Xlib's own
// parser, the XSETTINGS blob by the layout freedesktop.org publishes for it,
// every length checked against the bytes there are: the blob comes from
// another program.
#include "x11/x11_scale.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace platform::x11 {

// Hands the text to Xlib's resource parser and takes Xft.dpi from it; nullopt when the database
// cannot be built, the resource is absent, or its value does not start with a finite positive
// number.
std::optional<double> dpiFromResources(std::string_view resources) {
    XrmInitialize();
    const std::string text(resources);
    XrmDatabase database = XrmGetStringDatabase(text.c_str());
    if (!database) return std::nullopt;
    char* type = nullptr;
    XrmValue value{};
    std::optional<double> dpi;
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
        const std::string word(value.addr, value.size > 0 ? value.size - 1 : 0);  // size counts the NUL
        char* end = nullptr;
        const double parsed = std::strtod(word.c_str(), &end);
        // strtod must have consumed at least one character, so "abc" gives nothing while "96.5x"
        // gives 96.5.
        if (end != word.c_str() && std::isfinite(parsed) && parsed > 0) dpi = parsed;
    }
    XrmDestroyDatabase(database);
    return dpi;
}

namespace {

// Reads the blob's numbers in the byte order its first byte names.
class SettingsReader {
public:
    SettingsReader(const unsigned char* data, std::size_t size) : m_data(data), m_size(size) {}

    bool ok() const { return m_ok; }
    void setBigEndian(bool big) { m_big = big; }
    // Assembles `bytes` bytes (at most 4) into a number: big-endian puts the first byte highest,
    // so bytes 01 02 read as 0x0102, little-endian as 0x0201; 0 once the reader has failed.
    std::uint32_t card(int bytes) {
        if (!take(static_cast<std::size_t>(bytes))) return 0;
        std::uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            const std::uint32_t byte = m_data[m_at - bytes + i];
            v |= m_big ? byte << (8 * (bytes - 1 - i)) : byte << (8 * i);
        }
        return v;
    }
    std::string_view bytes(std::size_t count) {
        if (!take(count)) return {};
        return {reinterpret_cast<const char*>(m_data + m_at - count), count};
    }
    void skip(std::size_t count) { take(count); }
    void padTo4(std::size_t length) { skip((4 - length % 4) % 4); }

private:
    // Written as `count > m_size - m_at` so a huge count cannot overflow the sum; a failure
    // sticks, so every later read returns 0 or empty and the loop ends.
    bool take(std::size_t count) {
        if (!m_ok || count > m_size - m_at) return m_ok = false;
        m_at += count;
        return true;
    }

    const unsigned char* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
    bool m_big = false;
    bool m_ok = true;
};

// The types a setting may have.
constexpr std::uint32_t kInteger = 0, kString = 1, kColour = 2;

}  // namespace

// Walks each setting in turn, stepping over strings and colours by their lengths, and stops at the
// first integer named Xft/DPI.
std::optional<double> dpiFromSettings(const unsigned char* data, std::size_t size) {
    if (!data) return std::nullopt;
    SettingsReader in(data, size);
    const std::uint32_t order = in.card(1);  // LSBFirst (0) or MSBFirst (1), as in X's own protocol
    if (!in.ok() || order > 1) return std::nullopt;
    in.setBigEndian(order == 1);
    in.skip(3);
    in.card(4);  // serial
    const std::uint32_t count = in.card(4);
    for (std::uint32_t i = 0; in.ok() && i < count; ++i) {
        const std::uint32_t type = in.card(1);
        in.skip(1);
        const std::uint32_t nameLength = in.card(2);
        const std::string_view name = in.bytes(nameLength);
        in.padTo4(nameLength);
        in.card(4);  // the serial of its last change
        if (type == kInteger) {
            const auto value = static_cast<std::int32_t>(in.card(4));
            if (in.ok() && name == "Xft/DPI") {
                if (value <= 0) return std::nullopt;
                // The value is in 1024ths of a dpi: 98304 gives 96.
                return value / 1024.0;
            }
        } else if (type == kString) {
            const std::uint32_t length = in.card(4);
            in.skip(length);
            in.padTo4(length);
        } else if (type == kColour) {
            in.skip(8);
        } else {
            // An unknown type gives no length to skip, so nothing after it can be found.
            return std::nullopt;  // a type we cannot step over
        }
    }
    return std::nullopt;
}

// Rounds to the nearest quarter of 96 dpi, then clamps to 1 through 4: 144 gives 1.5, 120 gives
// 1.25, and 72 gives 0.75, raised to 1.
double scaleFromDpi(double dpi) {
    if (!std::isfinite(dpi)) return 1;
    const double quarters = std::round(dpi / 96 * 4) / 4;
    return std::clamp(quarters, 1.0, 4.0);
}

// On each axis the window keeps its distance to the nearer edge of `before`, measured from the
// same edge of `after`, ties going to the low edge. With before 0..1920 and after 0..960, a window
// at 1700..1900 is 20 from the right edge and lands at 960 - 20 - 200 = 740.
POINT placeAfterScale(const RECT& w, const RECT& before, const RECT& after) {
    const auto along = [](LONG low, LONG high, LONG beforeLow, LONG beforeHigh, LONG afterLow, LONG afterHigh) {
        const LONG lowGap = low - beforeLow, highGap = beforeHigh - high;
        return std::abs(lowGap) <= std::abs(highGap) ? afterLow + lowGap : afterHigh - highGap - (high - low);
    };
    return {along(w.left, w.right, before.left, before.right, after.left, after.right),
            along(w.top, w.bottom, before.top, before.bottom, after.top, after.bottom)};
}

}  // namespace platform::x11
