/*
 * Unpacks gzip files in temporary folders and compares the result, and what else lies in the
 * folder, with what should be there. The output name comes from the compressed name and a given
 * type, and the output appears beside the input. The failure tests share one rule: an
 * EDecompressError leaves no new file behind, and an older output keeps its content. UnzipGZFile
 * handles a single file, while a TGzipUnpacker is used for several in a row and must carry nothing
 * from one to the next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>

#include "FtpTestServer.h"
#include "TestSupport.h"
#include "download/UnzipGZ.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// A set makes the comparison independent of the order in which the folder is listed. Comparing all
// names also finds a leftover whose name the test does not know.
std::set<std::string> FolderNames(const TempDir& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.insert(e.path().filename().string());
    return names;
}

}  // namespace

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
    // The name first loses .gz and then its last extension, if it has one: "s_2024.01.hpr.gz"
    // keeps ".01" and gives "s_2024.01.hpr", while "abc.gz" has nothing more to lose and just
    // gains ".hpr".
    for (const auto& c : cases) EXPECT_EQ(UnzipGZOutputName(c.fname, c.type), c.expected) << c.fname;
}

TEST(UnzipGZFile, UnpacksNextToItselfAndReplacesAnOlderFile) {
    TempDir dir;
    const std::string text = "<HarvestedProduction>ok</HarvestedProduction>\n";
    WriteFile(dir.file("s0492.hpr.gz"), testsupport::Gzip(text));
    // The old content is longer than the new, so writing over it without cutting it off would
    // leave a visible tail.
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
    // No byte is ever written here, so an output created only at the first byte would be missing.
    EXPECT_TRUE(std::filesystem::exists(dir.file("e.hqc")));
    EXPECT_EQ(std::filesystem::file_size(dir.file("e.hqc")), 0u);
}

TEST(UnzipGZFile, ContentLargerThanTheBufferComesOutWhole) {
    // Several buffers' worth in and out, with a size that is no multiple of 1 MiB.
    TempDir dir;
    // The fixed seed gives the same text in every run. Four random letters carry about two bits
    // each, so the compressed file stays at hundreds of kB, where one repeated letter would shrink
    // to a few.
    std::mt19937 rng(7);
    std::string text(3 * 1048576 + 12345, '\0');
    for (auto& c : text) c = static_cast<char>('a' + rng() % 4);
    WriteFile(dir.file("big.hpr.gz"), testsupport::Gzip(text));
    UnzipGZFile(dir.file("big.hpr.gz"), "hpr");
    // A plain comparison keeps a failure from printing two texts of 3 MB each.
    EXPECT_TRUE(ReadFile(dir.file("big.hpr")) == text);
}

TEST(UnzipGZFile, AllMembersOfAMultiMemberFileAreUnpacked) {
    TempDir dir;
    // The empty member in the middle shows that a member without output does not end the
    // unpacking.
    WriteFile(dir.file("m.hpr.gz"), testsupport::Gzip("first,") + testsupport::Gzip("") + testsupport::Gzip("second"));
    UnzipGZFile(dir.file("m.hpr.gz"), "hpr");
    EXPECT_EQ(ReadFile(dir.file("m.hpr")), "first,second");
}

TEST(UnzipGZFile, BadDataFailsNamingTheFileAndKeepsTheCompressedFile) {
    auto cases = testsupport::BrokenGzipCases();
    cases.push_back({"not gzip", "this is plain text, not gzip data"});
    cases.push_back({"empty file", ""});
    // Past the 1 MiB buffer, so that the error comes after output was written.
    const std::string big = testsupport::Gzip(std::string(3 * 1048576, 'x') + "tail");
    std::string badCrc = big;
    // A gzip member ends with four bytes of CRC and four of length, so this is the first CRC byte.
    // The data and the length stay right, and only the checksum can tell.
    badCrc[badCrc.size() - 8] ^= 0x01;
    // Ten bytes take away the eight-byte trailer and the last two bytes of compressed data.
    cases.push_back({"large, truncated", big.substr(0, big.size() - 10)});
    cases.push_back({"bad CRC", badCrc});
    // Zeros after the last member are allowed, but only when nothing else follows them.
    cases.push_back({"garbage after zero padding", big + std::string(100, '\0') + "garbage"});
    for (const auto& c : cases) {
        TempDir dir;
        const std::string gz = dir.file("bad_0492.hpr.gz");
        WriteFile(gz, c.bytes);
        try {
            UnzipGZFile(gz, "hpr");
            // Reached only when nothing was thrown; an exception of another type passes the catch
            // below and fails the test as well.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const EDecompressError& e) {
            EXPECT_NE(std::string(e.what()).find(gz), std::string::npos) << c.what << ": " << e.what();
        }
        // Nothing that looks unpacked, not even a part file, is left beside the compressed file.
        EXPECT_EQ(FolderNames(dir), std::set<std::string>{"bad_0492.hpr.gz"}) << c.what;
    }
}

TEST(UnzipGZFile, ZeroPaddingAfterTheLastMemberIsIgnored) {
    TempDir dir;
    // The last size spans more than two buffers of 1 MiB, so the padding has to be skipped across
    // several reads.
    for (size_t zeros : {1u, 512u, 2u * 1048576u + 7u}) {
        WriteFile(dir.file("p.hpr.gz"), testsupport::Gzip("first,") + testsupport::Gzip("second") + std::string(zeros, '\0'));
        UnzipGZFile(dir.file("p.hpr.gz"), "hpr");
        EXPECT_EQ(ReadFile(dir.file("p.hpr")), "first,second") << zeros;
    }
}

TEST(UnzipGZFile, StopsAtTheSizeLimitOrWhenTheDiskWouldFillAndLeavesNoOutput) {
    const std::string bomb = testsupport::Gzip(std::string(5 * 1048576, '\0'));  // 5 MB from a few kB
    const struct {
        const char* what;
        // The first number limits the unpacked bytes, the second is the free space to keep on the
        // disk. In the second case 4096ull << 20 is 4 GiB, far above the 5 MiB of content, and
        // ~0ull >> 1 is more than a disk can have free, so only the space check can fail.
        TUnpackLimits limits;
        const char* errorPart;
    } cases[] = {
        {"size limit", {2u << 20, 0}, "exceed the limit of 2 MB"},
        {"free space", {4096ull << 20, ~0ull >> 1}, "the disk is nearly full"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        WriteFile(dir.file("z.hpr.gz"), bomb);
        // This file must survive a failure, so the output may take its name only once it is
        // complete.
        WriteFile(dir.file("z.hpr"), "an older file stays as it was");
        try {
            UnzipGZFile(dir.file("z.hpr.gz"), "hpr", c.limits);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const EDecompressError& e) {
            EXPECT_NE(std::string(e.what()).find(c.errorPart), std::string::npos) << c.what << ": " << e.what();
        }
        EXPECT_EQ(ReadFile(dir.file("z.hpr")), "an older file stays as it was") << c.what;
        EXPECT_EQ(FolderNames(dir), (std::set<std::string>{"z.hpr", "z.hpr.gz"})) << c.what;
    }
    TempDir dir;
    WriteFile(dir.file("z.hpr.gz"), bomb);
    UnzipGZFile(dir.file("z.hpr.gz"), "hpr", {5u << 20, 0});  // exactly at the limit passes
    EXPECT_EQ(std::filesystem::file_size(dir.file("z.hpr")), 5u << 20);
}

TEST(UnzipGZFile, ALinkUnderTheOutputNameIsReplacedNotWrittenThrough) {
    TempDir dir, outside;
    WriteFile(outside.file("victim"), "must stay");
    const struct {
        const char* what;
        // The second target does not exist: opening that link for writing would create the file in
        // the other folder.
        std::string target;
    } cases[] = {{"to a file", outside.file("victim")}, {"dangling", outside.file("created")}};
    for (const auto& c : cases) {
        WriteFile(dir.file("l.hpr.gz"), testsupport::Gzip("unpacked"));
        // create_symlink fails on an existing name. In the first round there is nothing to remove,
        // which is no error; in the second it is the file unpacked before.
        std::filesystem::remove(dir.file("l.hpr"));
        std::filesystem::create_symlink(c.target, dir.file("l.hpr"));
        UnzipGZFile(dir.file("l.hpr.gz"), "hpr");
        EXPECT_FALSE(std::filesystem::is_symlink(dir.file("l.hpr"))) << c.what;
        EXPECT_EQ(ReadFile(dir.file("l.hpr")), "unpacked") << c.what;
    }
    EXPECT_EQ(ReadFile(outside.file("victim")), "must stay");
    EXPECT_FALSE(std::filesystem::exists(outside.file("created")));
}

// One unpacker for a season: a file that fails halfway leaves nothing behind for the next.
TEST(GzipUnpacker, EachFileAfterAFailureUnpacksWhole) {
    TempDir dir;
    const std::string big = std::string(3 * 1048576 / 2, 'b') + "end";
    const std::string bigGz = testsupport::Gzip(big);
    // The cut takes the trailer and the end of the compressed data, so unpacking starts well and
    // fails on the way.
    WriteFile(dir.file("cut.hpr.gz"), bigGz.substr(0, bigGz.size() - 100));
    WriteFile(dir.file("two.hpr.gz"), testsupport::Gzip("first ") + testsupport::Gzip("second"));
    WriteFile(dir.file("big.hpr.gz"), bigGz);
    WriteFile(dir.file("small.hqc.gz"), testsupport::Gzip("small"));
    // One object serves all four calls. The two-member file comes right after the failure, and the
    // short one after the large one, so state or bytes left from the call before would show in the
    // results.
    TGzipUnpacker unpacker;
    EXPECT_THROW(unpacker.Unpack(dir.file("cut.hpr.gz"), "hpr"), EDecompressError);
    unpacker.Unpack(dir.file("two.hpr.gz"), "hpr");
    unpacker.Unpack(dir.file("big.hpr.gz"), "hpr");
    unpacker.Unpack(dir.file("small.hqc.gz"), "hqc");
    EXPECT_EQ(ReadFile(dir.file("two.hpr")), "first second");
    EXPECT_EQ(ReadFile(dir.file("big.hpr")), big);
    EXPECT_EQ(ReadFile(dir.file("small.hqc")), "small");
    EXPECT_FALSE(std::filesystem::exists(dir.file("cut.hpr")));
}

TEST(UnzipGZFile, MissingFileFails) {
    TempDir dir;
    EXPECT_THROW(UnzipGZFile(dir.file("none.hpr.gz"), "hpr"), EDecompressError);
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.hpr")));
}
