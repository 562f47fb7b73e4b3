// Reading a file whole and decoding it without extra copies must give the
// same text as the plain decoder, for every encoding case.

#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "hpr/Errors.h"
#include "hpr/TextDecode.h"
#include "hpr/WholeFile.h"

TEST(DecodeHprTextBuffer, MovedBytesDecodeLikeViewedBytes) {
    const std::string cases[] = {
        "\xEF\xBB\xBF<a>\xC3\xA5</a>",                 // UTF-8 mark, valid
        "\xEF\xBB\xBF<a>\xE5</a>",                      // UTF-8 mark, invalid byte repaired
        std::string("\xFF\xFE<\0a\0>\0\xE5\0", 10),     // UTF-16 LE
        std::string("\xFE\xFF\0<\0a\xD8\x3D\xDE\x00", 10),  // UTF-16 BE
        "<a>\xC3\xA5</a>",                              // valid UTF-8 without mark
        "<a>\xE5\x80</a>",                              // Windows-1252
        "\xEF\xBB\xBF",
        "",
    };
    for (const std::string& bytes : cases) {
        std::string moved = bytes;
        EXPECT_EQ(DecodeHprText(std::move(moved)), DecodeHprText(std::string_view(bytes))) << bytes;
    }
    EXPECT_THROW(DecodeHprText(std::string("\xFF\xFE\x41", 3)), EReadError);
}

TEST(DecodeHprTextBuffer, WholeFileIsReadByteForByte) {
    testsupport::TempDir dir;
    std::string big;
    for (int i = 0; big.size() < 3'000'000; ++i) big += "<DiameterValue>" + std::to_string(i) + "</DiameterValue>\n";
    big += std::string("\0tail", 5);
    for (const std::string& bytes : {big, std::string()}) {
        testsupport::WriteFile(dir.file("f.hpr"), bytes);
        EXPECT_EQ(ReadWholeFile(dir.file("f.hpr")), bytes);
    }
    const std::string real = testsupport::ReadFile(testsupport::RealFile("HPR_V0302_TimberMaticH_020513_20240117.hpr"));
    EXPECT_EQ(ReadWholeFile(testsupport::RealFile("HPR_V0302_TimberMaticH_020513_20240117.hpr")), real);
}
