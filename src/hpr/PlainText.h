#pragma once
// Small operations on text that every layer shares.

#include <string>
#include <string_view>
#include <vector>

// ASCII letters in lower case; every other byte as it is.
std::string LowerAscii(std::string text);

// The items with `separator` after each text so far that is not empty.
std::string Joined(const std::vector<std::string>& items, std::string_view separator);
