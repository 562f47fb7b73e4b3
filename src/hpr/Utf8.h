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

// The text with every byte that starts no valid sequence replaced by U+FFFD.
std::string ValidUtf8(std::string_view s);

// Text from outside (a server, a file name) fit to show or print: valid UTF-8
// as above, and control characters (C0, DEL, C1) written as \xNN so that none
// reaches a terminal or a log line raw.
std::string PrintableText(std::string_view s);

// The text in lower case, as every case-blind comparison of a name or a cell
// takes it: the letters of Latin (ASCII, Latin-1, Latin Extended-A), basic
// Greek and Cyrillic; every other byte, invalid ones included, as it is.
std::string FoldCase(std::string_view text);
