#pragma once
// Small operations on text that every layer shares.

#include <string>
#include <string_view>
#include <vector>

// ASCII letters in lower case; every other byte as it is. No locale call:
// cheap enough for each character of a whole file.
inline char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
std::string LowerAscii(std::string text);
// Equal but for the case of ASCII letters: how machine keys, group keys,
// file endings and protocol words compare.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

// The items with `separator` after each text so far that is not empty.
std::string Joined(const std::vector<std::string>& items, std::string_view separator);
