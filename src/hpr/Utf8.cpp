/*
 * Checks, decodes, writes and repairs UTF-8, and folds letters to lower case. Utf8SequenceAt is
 * the one judge of what a valid sequence is; the validity check, the decoder, the cleaning and the
 * folding all ask it, so they agree on where a character ends and which bytes are bad.
 */
#include "hpr/Utf8.h"

#include <cstdint>
#include <cstring>

// Does not check `c`: surrogates and values above U+10FFFF are for the caller to keep out.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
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

// Length of the valid sequence at `i`, or 0 if there is none. `i` must lie inside `s`.
size_t Utf8SequenceAt(std::string_view s, size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return 1;
    size_t len;
    char32_t min;
    // 0xC0 and 0xC1 could only start overlong forms of ASCII, and bytes above 0xF4 only values
    // beyond U+10FFFF. `min` is the smallest value that needs this length.
    if (b0 >= 0xC2 && b0 <= 0xDF) len = 2, min = 0x80;
    else if (b0 >= 0xE0 && b0 <= 0xEF) len = 3, min = 0x800;
    else if (b0 >= 0xF0 && b0 <= 0xF4) len = 4, min = 0x10000;
    else return 0;
    if (i + len > s.size()) return 0;
    // The mask leaves the lead byte's payload: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2 82 AC
    // thus gives 2, then 0x82, then 0x20AC.
    char32_t c = b0 & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        c = (c << 6) | (b & 0x3F);
    }
    // Refuses overlong forms, such as E0 80 80, and encoded surrogates.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return len;
}

bool IsValidUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        // Runs of ASCII are the bulk of a production file: 32 bytes at a
        // time (which the compiler does in vector registers), then eight.
        constexpr uint64_t kHighBits = 0x8080808080808080ULL;
        if (i + 32 <= s.size()) {
            uint64_t words[4];
            // memcpy reads the words at any alignment; only the high bits matter, so byte order
            // does not.
            std::memcpy(words, s.data() + i, sizeof words);
            if (((words[0] | words[1] | words[2] | words[3]) & kHighBits) == 0) {
                i += 32;
                continue;
            }
        }
        if (i + 8 <= s.size()) {
            uint64_t word;
            std::memcpy(&word, s.data() + i, sizeof word);
            if ((word & kHighBits) == 0) {
                i += 8;
                continue;
            }
        }
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        const size_t len = Utf8SequenceAt(s, i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

// Moves `i` past the character. A byte that starts no valid sequence is returned as its own value
// and passed alone, so a loop always gets on.
char32_t DecodeUtf8(std::string_view s, size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    const size_t len = Utf8SequenceAt(s, i);
    if (len <= 1) {
        ++i;
        return b0;
    }
    char32_t c = b0 & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += len;
    return c;
}

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Appends the valid UTF-8 of `s`; `control` decides what becomes of a character.
template <typename Control>
std::string Cleaned(std::string_view s, Control control) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            control(out, static_cast<char32_t>(b));
            ++i;
            continue;
        }
        const size_t len = Utf8SequenceAt(s, i);
        if (len == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        size_t at = i;
        const char32_t c = DecodeUtf8(s, at);
        // `control` gets all of ASCII as well as U+0080 to U+009F, so it must write the ordinary
        // characters too.
        if (c <= 0x9F)
            control(out, c);  // C1 controls
        else
            out.append(s.substr(i, len));
        i += len;
    }
    return out;
}

}  // namespace

std::string ValidUtf8(std::string_view s) {
    if (IsValidUtf8(s)) return std::string(s);
    return Cleaned(s, [](std::string& out, char32_t c) { AppendUtf8(out, c); });
}

std::string PrintableText(std::string_view s) {
    return Cleaned(s, [](std::string& out, char32_t c) {
        if (c >= 0x20 && c != 0x7F && (c < 0x80 || c > 0x9F)) {
            out += static_cast<char>(c);
            return;
        }
        // Two hex digits are enough, since no character above U+009F comes here: a line feed
        // becomes "\x0A", U+0085 becomes "\x85".
        static const char kHex[] = "0123456789ABCDEF";
        out += "\\x";
        out += kHex[(c >> 4) & 0xF];
        out += kHex[c & 0xF];
    });
}

namespace {

// Lower case of the letters the grids hold: Latin (ASCII, Latin-1, Latin
// Extended-A), basic Greek and Cyrillic. Anything else stays as it is.
char32_t FoldCodePoint(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c + 0x20;
    if (c < 0xC0) return c;
    // 0xD7 is the multiplication sign, in the middle of the capitals, and has no lower case.
    if (c <= 0xDE) return c == 0xD7 ? c : c + 0x20;
    if (c >= 0x100 && c <= 0x17F) {
        // These two have their small letters outside the block, so the pair rule below does not
        // fit them.
        if (c == 0x130) return U'i';
        if (c == 0x178) return 0xFF;
        // Capital and small letter are neighbours here, but in two stretches the capital is the
        // odd one: U+0141 gives U+0142, while U+0160 gives U+0161. 0x138, 0x149 and 0x17F are in
        // neither range and stay.
        const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        const bool evenUpper = (c <= 0x137 && c != 0x131) || (c >= 0x14A && c <= 0x177);
        if (oddUpper && (c & 1)) return c + 1;
        if (evenUpper && !(c & 1)) return c + 1;
        return c;
    }
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    // These capitals lie 0x50 below their small letters: U+0401 gives U+0451.
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    return c;
}

}  // namespace

std::string FoldCase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out += static_cast<char>(b >= 'A' && b <= 'Z' ? b + 0x20 : b);
            ++i;
        } else if (Utf8SequenceAt(text, i) == 2) {
            AppendUtf8(out, FoldCodePoint(DecodeUtf8(text, i)));
        } else {
            out += static_cast<char>(b);
            ++i;
        }
    }
    return out;
}
