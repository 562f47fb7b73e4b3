#pragma once
// Bytes of a production file to the UTF-8 text the reader parses.

#include <string>
#include <string_view>

// A byte-order mark selects UTF-8 (invalid sequences become U+FFFD), UTF-16 LE
// or UTF-16 BE, and is dropped; otherwise valid UTF-8 stays as it is and
// anything else is read as Windows-1252. Throws EReadError on bytes that
// cannot be decoded (such as a broken UTF-16 surrogate).
std::string DecodeHprText(std::string_view bytes);
// The same, reusing the buffer when the bytes already are the text.
std::string DecodeHprText(std::string&& bytes);

// The part of a text before its first NUL character (a document ends there).
std::string_view TextBeforeNul(std::string_view text);
