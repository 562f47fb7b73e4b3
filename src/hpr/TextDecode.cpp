/*
 * Turns the raw bytes of a file into UTF-8 text by choosing one of three converters. A byte-order
 * mark decides first; without one, bytes that are valid UTF-8 are taken as they are, and the rest
 * goes through the Windows-1252 table. The overload taking an rvalue handles the valid UTF-8 case
 * in place and leaves the others to the string_view overload.
 */
#include "hpr/TextDecode.h"

#include "hpr/Errors.h"
#include "hpr/Utf8.h"

namespace {

// UTF-8 with a byte-order mark: invalid sequences become U+FFFD.
std::string RepairUtf8(std::string_view s) {
    if (IsValidUtf8(s)) return std::string(s);
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const size_t len = Utf8SequenceAt(s, i);
        if (len == 0) {
            // One U+FFFD for each bad byte, then reading goes on at the next byte, so valid
            // characters after it are kept.
            AppendUtf8(out, 0xFFFD);
            ++i;
        } else {
            out.append(s.substr(i, len));
            i += len;
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::string_view s, bool bigEndian) {
    if (s.size() % 2 != 0) throw EReadError("The UTF-16 text has an odd number of bytes");
    std::string out;
    out.reserve(s.size());
    auto unit = [&](size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(s[i]), b = static_cast<unsigned char>(s[i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    for (size_t i = 0; i < s.size(); i += 2) {
        char32_t c = unit(i);
        if (c >= 0xD800 && c <= 0xDBFF) {
            // A high surrogate at the end of the text gets 0 here, which the next check refuses
            // like any other wrong partner.
            const char32_t low = i + 3 < s.size() ? unit(i + 2) : 0;
            if (low < 0xDC00 || low > 0xDFFF)
                throw EReadError("Broken UTF-16 surrogate pair at byte " + std::to_string(i));
            // Each half carries 10 bits: D83C DF32 gives 0x10000 + (0x3C << 10) + 0x332 = U+1F332.
            // The extra step of `i` skips the low half.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            throw EReadError("Broken UTF-16 surrogate pair at byte " + std::to_string(i));
        }
        AppendUtf8(out, c);
    }
    return out;
}

// Windows-1252 for 0x80..0x9F; the five undefined bytes keep their own code point.
const char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string Cp1252ToUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size() + s.size() / 8);
    for (unsigned char b : s) {
        if (b < 0x80)
            out += static_cast<char>(b);
        else
            AppendUtf8(out, b < 0xA0 ? kCp1252High[b - 0x80] : b);
    }
    return out;
}

bool StartsWithBytes(std::string_view s, const char* bom, size_t n) { return s.size() >= n && s.compare(0, n, bom, n) == 0; }

}  // namespace

std::string DecodeHprText(std::string_view bytes) {
    // Marks are tested before validity, because the UTF-16 marks are not valid UTF-8 and such a
    // text would otherwise end up as Windows-1252.
    if (StartsWithBytes(bytes, "\xEF\xBB\xBF", 3)) return RepairUtf8(bytes.substr(3));
    if (StartsWithBytes(bytes, "\xFF\xFE", 2)) return Utf16ToUtf8(bytes.substr(2), false);
    if (StartsWithBytes(bytes, "\xFE\xFF", 2)) return Utf16ToUtf8(bytes.substr(2), true);
    if (IsValidUtf8(bytes)) return std::string(bytes);
    return Cp1252ToUtf8(bytes);
}

std::string DecodeHprText(std::string&& bytes) {
    // Text that is already UTF-8 keeps its buffer: no second copy of a large file.
    const bool bom = StartsWithBytes(bytes, "\xEF\xBB\xBF", 3);
    const bool utf16 = !bom && (StartsWithBytes(bytes, "\xFF\xFE", 2) || StartsWithBytes(bytes, "\xFE\xFF", 2));
    if (utf16 || !IsValidUtf8(std::string_view(bytes).substr(bom ? 3 : 0))) return DecodeHprText(std::string_view(bytes));
    if (bom) bytes.erase(0, 3);
    // `bytes` is a named reference; the move hands its buffer to the result.
    return std::move(bytes);
}

std::string_view TextBeforeNul(std::string_view text) {
    // The result is a view into the caller's text and lives no longer than that.
    const size_t nul = text.find('\0');
    return nul == std::string_view::npos ? text : text.substr(0, nul);
}
