/*
 * Encodes wide strings as UTF-8 one wchar_t at a time, and compares wide strings with only the
 * ASCII letters folded.
 */
#include "core/text.h"

#include <cwctype>

namespace platform {

std::string toUtf8(const wchar_t* text) {
    std::string out;
    if (text == nullptr) return out;
    for (; *text != 0; ++text) {
        auto c = static_cast<char32_t>(*text);
        // Each wchar_t counts as a whole code point, so surrogate halves and values past U+10FFFF
        // each become U+FFFD (bytes EF BF BD).
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;  // not a character
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // For example, U+00E9 gives 0xC0|3 and 0x80|0x29, which are the bytes C3 A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool equalsIgnoringCase(const wchar_t* a, const wchar_t* b) {
    auto fold = [](wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c; };
    for (; *a != 0 && *b != 0; ++a, ++b)
        if (fold(*a) != fold(*b)) return false;
    // This is true only when both strings end together, so "op" against "open" gives false.
    return *a == *b;
}

}  // namespace platform
