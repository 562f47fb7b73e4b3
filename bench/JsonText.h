#pragma once
// A text as a JSON string for the benches' one-line reports: quotes and
// backslashes escaped, control characters left out.

#include <string>

inline std::string JsonText(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) continue;
        out += c;
    }
    return out + "\"";
}
