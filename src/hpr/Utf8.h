#pragma once
// UTF-8, the encoding of every text inside the program.

#include <cstddef>
#include <string>
#include <string_view>

// Appends the UTF-8 bytes of one code point.
void AppendUtf8(std::string& out, char32_t c);

// Length of the valid UTF-8 sequence at i (shortest form, no surrogates,
// at most U+10FFFF), 0 when the bytes there are not one.
size_t Utf8SequenceAt(std::string_view s, size_t i);

bool IsValidUtf8(std::string_view s);

// The code point at i, moving i past it. A byte that starts no valid
// sequence counts as one character of its own value.
char32_t DecodeUtf8(std::string_view s, size_t& i);
