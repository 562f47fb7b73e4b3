/*
 * Checks the UTF-8 helpers on tables of byte strings. Encoding and decoding are held against each
 * other at the limits of each sequence length, then malformed bytes are decoded, and finally whole
 * texts are repaired or made printable.
 */
#include <gtest/gtest.h>

#include <string>

#include "hpr/Utf8.h"

TEST(Utf8, EveryLengthEncodesAndDecodesAtItsBounds) {
    const struct {
        char32_t c;
        std::string bytes;
    } cases[] = {
        {U'A', "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0xE5, "\xC3\xA5"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x20AC, "\xE2\x82\xAC"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& c : cases) {
        std::string out;
        AppendUtf8(out, c.c);
        EXPECT_EQ(out, c.bytes) << c.bytes;
        EXPECT_EQ(Utf8SequenceAt(c.bytes, 0), c.bytes.size()) << c.bytes;
        size_t i = 0;
        // The added x shows that decoding stops at the end of the sequence even when more text
        // follows.
        EXPECT_EQ(DecodeUtf8(c.bytes + "x", i), c.c) << c.bytes;
        EXPECT_EQ(i, c.bytes.size());
    }
}

// Length 0 marks an invalid start, yet DecodeUtf8 still returns the byte's own value and moves on
// by one, so a loop over damaged text ends. For C0 80 it gives 0xC0 and index 1.
TEST(Utf8, BytesThatStartNoValidSequenceAreOneCharacterEach) {
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"stray continuation", "\x80"},
        {"lead at the end", "\xC3"},
        {"lead before ASCII", "\xC3" "A"},
        {"overlong", "\xC0\x80"},
        {"surrogate", "\xED\xA0\x80"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80"},
        {"cut four-byte", "\xF0\x9F\x98"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8SequenceAt(c.bytes, 0), 0u) << c.what;
        EXPECT_FALSE(IsValidUtf8(c.bytes)) << c.what;
        size_t i = 0;
        EXPECT_EQ(DecodeUtf8(c.bytes, i), static_cast<unsigned char>(c.bytes[0])) << c.what;
        EXPECT_EQ(i, 1u) << c.what;
    }
    EXPECT_TRUE(IsValidUtf8("plain \xC3\xA5 \xF0\x9F\x98\x80"));
}

TEST(Utf8, OutsideTextsBecomeValidAndPrintable) {
    const struct {
        // Both results turn a bad byte into U+FFFD, but only the printable one escapes control
        // characters, line breaks and tabs included. U+009B, stored as C2 9B, becomes the four
        // characters \x9B.
        std::string in, valid, printable;
    } cases[] = {
        {"plain \xC3\xA5", "plain \xC3\xA5", "plain \xC3\xA5"},
        {"bad \xFF byte", "bad \xEF\xBF\xBD byte", "bad \xEF\xBF\xBD byte"},
        {"cut \xC3", "cut \xEF\xBF\xBD", "cut \xEF\xBF\xBD"},
        {"\x1B[2Jbell\x07", "\x1B[2Jbell\x07", "\\x1B[2Jbell\\x07"},
        {"line\r\nnext\tdel\x7F", "line\r\nnext\tdel\x7F", "line\\x0D\\x0Anext\\x09del\\x7F"},
        {"c1 \xC2\x9B" "31m", "c1 \xC2\x9B" "31m", "c1 \\x9B31m"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ValidUtf8(c.in), c.valid) << c.in;
        EXPECT_EQ(PrintableText(c.in), c.printable) << c.in;
        EXPECT_TRUE(IsValidUtf8(PrintableText(c.in)));
    }
}
