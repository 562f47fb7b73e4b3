/*
 * Folds and compares whole strings byte by byte through the single-character LowerAscii, and joins
 * lists.
 */
#include "hpr/PlainText.h"

std::string LowerAscii(std::string text) {
    for (char& c : text) c = LowerAscii(c);
    return text;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

std::string Joined(const std::vector<std::string>& items, std::string_view separator) {
    std::string text;
    for (const std::string& item : items) {
        // Tests the text, not the index: "", "a", "" with "," gives "a,".
        if (!text.empty()) text += separator;
        text += item;
    }
    return text;
}
