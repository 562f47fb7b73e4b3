/*
 * Escapes text for XML and converts UTF-8 to Windows-1252 or to doubly encoded UTF-8, the last two
 * sharing one table for the bytes 0x80 to 0x9F.
 */
#include "TextEncoding.h"

#include <cstdint>

#include "hpr/Utf8.h"

namespace {

// Windows-1252 0x80..0x9F; 0 where the code page has no character.
constexpr char32_t kHigh1252[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

}  // namespace

std::string XmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            // Escaped so that the text also fits inside a double-quoted attribute.
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string Utf8ToWindows1252(std::string_view utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        // DecodeUtf8 moves i forward; the loop has no step of its own.
        const char32_t cp = DecodeUtf8(utf8, i);
        // These ranges have the same numbers in both encodings; the rest is looked up.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        char byte = '?';
        for (int k = 0; k < 32; ++k)
            if (kHigh1252[k] == cp && cp != 0) byte = static_cast<char>(0x80 + k);
        out += byte;
    }
    return out;
}

std::string Mojibake(std::string_view utf8) {
    std::string out;
    for (char c : utf8) {
        const auto b = static_cast<uint8_t>(c);
        char32_t cp = b;
        // "Ö" is C3 96, and 96 becomes an en dash. Bytes without a character, such as 0x81, keep
        // their number.
        if (b >= 0x80 && b < 0xA0 && kHigh1252[b - 0x80] != 0) cp = kHigh1252[b - 0x80];
        AppendUtf8(out, cp);
    }
    return out;
}
