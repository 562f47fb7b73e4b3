#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "hpr/Errors.h"
#include "hpr/funReadHpr_Oxml.h"

namespace {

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

// Length of the valid UTF-8 sequence at i, 0 when it is not one.
size_t Utf8SequenceAt(std::string_view s, size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return 1;
    size_t len;
    char32_t min;
    if (b0 >= 0xC2 && b0 <= 0xDF) len = 2, min = 0x80;
    else if (b0 >= 0xE0 && b0 <= 0xEF) len = 3, min = 0x800;
    else if (b0 >= 0xF0 && b0 <= 0xF4) len = 4, min = 0x10000;
    else return 0;
    if (i + len > s.size()) return 0;
    char32_t c = b0 & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        c = (c << 6) | (b & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return len;
}

bool IsValidUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        // Runs of ASCII are the bulk of a production file.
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

// UTF-8 with a byte-order mark: invalid sequences become U+FFFD.
std::string RepairUtf8(std::string_view s) {
    if (IsValidUtf8(s)) return std::string(s);
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const size_t len = Utf8SequenceAt(s, i);
        if (len == 0) {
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
            const char32_t low = i + 3 < s.size() ? unit(i + 2) : 0;
            if (low < 0xDC00 || low > 0xDFFF)
                throw EReadError("Broken UTF-16 surrogate pair at byte " + std::to_string(i));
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

std::string ReadWholeFile(const std::string& path) {
    std::error_code dirEc;
    if (std::filesystem::is_directory(path, dirEc)) throw EReadError("\"" + path + "\" is a folder, not a file");
    std::ifstream f(path, std::ios::binary);
    if (!f) throw EReadError("Cannot open file \"" + path + "\": " + std::strerror(errno));
    // One buffer of a regular file's size: growing a stream buffer copies a
    // large file several times over.
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) {
        const auto size = std::filesystem::file_size(path, ec);
        if (!ec) {
            std::string bytes(static_cast<size_t>(size), '\0');
            f.read(bytes.data(), static_cast<std::streamsize>(size));
            if (f.bad()) throw EReadError("Cannot read file \"" + path + "\"");
            bytes.resize(static_cast<size_t>(f.gcount()));
            return bytes;
        }
    }
    std::ostringstream s;
    s << f.rdbuf();
    if (f.bad()) throw EReadError("Cannot read file \"" + path + "\"");
    return std::move(s).str();
}

std::string DecodeHprText(std::string_view bytes) {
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
    return std::move(bytes);
}

std::string_view TextBeforeNul(std::string_view text) {
    const size_t nul = text.find('\0');
    return nul == std::string_view::npos ? text : text.substr(0, nul);
}
