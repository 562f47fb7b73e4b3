#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "FtpTestServer.h"
#include "TestSupport.h"
#include "download/UnzipGZ.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(UnzipGZOutputName, ReplacesTheExtensionOfTheNameWithoutGz) {
    const struct {
        const char* fname;
        const char* type;
        const char* expected;
    } cases[] = {
        {"/d/a.hpr.gz", "hpr", "/d/a.hpr"},
        {"/d/a.hqc.gz", "hqc", "/d/a.hqc"},
        {"/d/a.hpr.gz", "hqc", "/d/a.hqc"},           // the type decides, not the name
        {"/d/x.y/abc.gz", "hpr", "/d/x.y/abc.hpr"},   // a dot in the folder is no extension
        {"/d/s_2024.01.hpr.gz", "hpr", "/d/s_2024.01.hpr"},
        {"rel/name.gz", "mom", "rel/name.mom"},
    };
    for (const auto& c : cases) EXPECT_EQ(UnzipGZOutputName(c.fname, c.type), c.expected) << c.fname;
}

TEST(UnzipGZFile, UnpacksNextToItselfAndReplacesAnOlderFile) {
    TempDir dir;
    const std::string text = "<HarvestedProduction>ok</HarvestedProduction>\n";
    WriteFile(dir.file("s0492.hpr.gz"), testsupport::Gzip(text));
    WriteFile(dir.file("s0492.hpr"), "an older and longer content that must go away entirely");
    UnzipGZFile(dir.file("s0492.hpr.gz"), "hpr");
    EXPECT_EQ(ReadFile(dir.file("s0492.hpr")), text);
    EXPECT_TRUE(std::filesystem::exists(dir.file("s0492.hpr.gz")));  // deleting it is the caller's business
}

TEST(UnzipGZFile, RealProductionFileRoundTrips) {
    TempDir dir;
    const std::string text = ReadFile(testsupport::RealFile("HPR_V0302_TimberMaticH_020513_20240117.hpr"));
    WriteFile(dir.file("real.hpr.gz"), testsupport::Gzip(text));
    UnzipGZFile(dir.file("real.hpr.gz"), "hpr");
    EXPECT_EQ(ReadFile(dir.file("real.hpr")), text);
}

TEST(UnzipGZFile, EmptyMemberGivesEmptyFile) {
    TempDir dir;
    WriteFile(dir.file("e.hqc.gz"), testsupport::Gzip(""));
    UnzipGZFile(dir.file("e.hqc.gz"), "hqc");
    EXPECT_TRUE(std::filesystem::exists(dir.file("e.hqc")));
    EXPECT_EQ(std::filesystem::file_size(dir.file("e.hqc")), 0u);
}

TEST(UnzipGZFile, ContentLargerThanTheBufferComesOutWhole) {
    // Several buffers' worth in and out, with a size that is no multiple of 1 MiB.
    TempDir dir;
    std::mt19937 rng(7);
    std::string text(3 * 1048576 + 12345, '\0');
    for (auto& c : text) c = static_cast<char>('a' + rng() % 4);
    WriteFile(dir.file("big.hpr.gz"), testsupport::Gzip(text));
    UnzipGZFile(dir.file("big.hpr.gz"), "hpr");
    EXPECT_TRUE(ReadFile(dir.file("big.hpr")) == text);
}

TEST(UnzipGZFile, AllMembersOfAMultiMemberFileAreUnpacked) {
    TempDir dir;
    WriteFile(dir.file("m.hpr.gz"), testsupport::Gzip("first,") + testsupport::Gzip("") + testsupport::Gzip("second"));
    UnzipGZFile(dir.file("m.hpr.gz"), "hpr");
    EXPECT_EQ(ReadFile(dir.file("m.hpr")), "first,second");
}

TEST(UnzipGZFile, BadDataFailsNamingTheFileAndKeepsTheCompressedFile) {
    auto cases = testsupport::BrokenGzipCases();
    cases.push_back({"not gzip", "this is plain text, not gzip data"});
    cases.push_back({"empty file", ""});
    for (const auto& c : cases) {
        TempDir dir;
        const std::string gz = dir.file("bad_0492.hpr.gz");
        WriteFile(gz, c.bytes);
        try {
            UnzipGZFile(gz, "hpr");
            ADD_FAILURE() << c.what << ": no error";
        } catch (const EDecompressError& e) {
            EXPECT_NE(std::string(e.what()).find(gz), std::string::npos) << c.what << ": " << e.what();
        }
        EXPECT_TRUE(std::filesystem::exists(gz)) << c.what;
    }
}

TEST(UnzipGZFile, MissingFileFails) {
    TempDir dir;
    EXPECT_THROW(UnzipGZFile(dir.file("none.hpr.gz"), "hpr"), EDecompressError);
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.hpr")));
}
