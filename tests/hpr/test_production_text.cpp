// Production files reach the reader through one loading path: read whole,
// inflated when gzip, decoded.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "TestSupport.h"
#include "hpr/Errors.h"
#include "hpr/Gzip.h"
#include "hpr/ProductionText.h"
#include "hpr/TextDecode.h"
#include "hpr/WholeFile.h"

using testsupport::Gzip;

TEST(LoadProductionText, CompressedAndPlainFilesGiveTheSameText) {
    testsupport::TempDir dir;
    const std::string real = testsupport::ReadFile(testsupport::RealFile("HPR_V0302_TimberMaticH_020513_20240117.hpr"));
    const std::string latin1 = "<a>\xE5\xE4\xF6</a>";
    const struct {
        const char* name;
        std::string bytes;
        bool utf8;  // the text keeps the file's buffer, with room to spare
    } cases[] = {
        {"real.hpr", real, true},
        {"bom.hpr", "\xEF\xBB\xBF<a>\xC3\xA5</a>", true},
        {"latin1.hpr", latin1, false},
        {"empty.hpr", "", true},
    };
    for (const auto& c : cases) {
        const std::string plain = dir.file(c.name), packed = dir.file(std::string(c.name) + ".gz");
        testsupport::WriteFile(plain, c.bytes);
        testsupport::WriteFile(packed, Gzip(c.bytes));
        const std::string text = LoadProductionText(plain);
        EXPECT_EQ(text, DecodeHprText(c.bytes)) << c.name;
        EXPECT_EQ(LoadProductionText(packed), text) << c.name;
        if (c.utf8) {
            EXPECT_GE(text.capacity(), text.size() + 1024) << c.name << ": room for the in-place repairs";
        }
    }
    // The magic bytes decide, not the name.
    testsupport::WriteFile(dir.file("named-plain.hpr"), Gzip(latin1));
    EXPECT_EQ(LoadProductionText(dir.file("named-plain.hpr")), DecodeHprText(latin1));
}

TEST(LoadProductionText, BrokenCompressedFilesAreNamedInTheError) {
    testsupport::TempDir dir;
    for (const auto& c : testsupport::BrokenGzipCases()) {
        const std::string path = dir.file("bad.hpr.gz");
        testsupport::WriteFile(path, c.bytes);
        try {
            LoadProductionText(path);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const EReadError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

TEST(InflateGzip, MembersFollowOneAnotherAndTheSizeIsBounded) {
    EXPECT_EQ(InflateGzip(Gzip("first,") + Gzip("") + Gzip("second"), 100), "first,second");
    // Larger than the inflater's buffer, in pieces that are no multiple of it.
    std::mt19937 rng(7);
    std::string big(3 * 1048576 + 12345, '\0');
    for (auto& c : big) c = static_cast<char>('a' + rng() % 4);
    EXPECT_TRUE(InflateGzip(Gzip(big), big.size()) == big);
    // A small file that unpacks to far more than allowed stops at the bound.
    const std::string bomb = Gzip(std::string(size_t{16} << 20, '\0'));
    ASSERT_LT(bomb.size(), 100'000u);
    try {
        InflateGzip(bomb, 1 << 20);
        ADD_FAILURE() << "no error";
    } catch (const EInflateError& e) {
        EXPECT_NE(std::string(e.what()).find("1048576"), std::string::npos) << e.what();
    }
    EXPECT_THROW(InflateGzip(Gzip("ab"), 1), EInflateError);
    EXPECT_EQ(InflateGzip(Gzip("ab"), 2), "ab");
}

TEST(ReadWholeFile, ReservesTheRoomAskedFor) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.file("f"), "abc");
    const std::string bytes = ReadWholeFile(dir.file("f"), 5000);
    EXPECT_EQ(bytes, "abc");
    EXPECT_GE(bytes.capacity(), 5003u);
}

// A plain file above the bound that unpacked text has is refused before it is
// read: a sparse file of several gigabytes costs nothing on disk.
TEST(LoadProductionText, RefusesAPlainFileAboveTheCap) {
    testsupport::TempDir dir;
    const std::string huge = dir.file("huge.hpr");
    for (const uint64_t size : {uint64_t{kMaxUnpackedBytes} + 1, uint64_t{5} << 30}) {
        testsupport::WriteFile(huge, "");
        ASSERT_EQ(truncate(huge.c_str(), static_cast<off_t>(size)), 0);
        try {
            LoadProductionText(huge);
            ADD_FAILURE() << "no error";
        } catch (const EReadError& e) {
            const std::string m = e.what();
            EXPECT_NE(m.find("\"" + huge + "\""), std::string::npos) << m;
            EXPECT_NE(m.find(std::to_string(size) + " bytes"), std::string::npos) << m;
            EXPECT_NE(m.find(std::to_string(kMaxUnpackedBytes) + " bytes"), std::string::npos) << m;
        }
    }
    // At the bound a file is read.
    testsupport::WriteFile(dir.file("f"), "0123456789");
    EXPECT_EQ(ReadWholeFile(dir.file("f"), 0, 10), "0123456789");
    EXPECT_THROW(ReadWholeFile(dir.file("f"), 0, 9), EReadError);
}

// Anything but a regular file is refused before a byte is read: a FIFO would
// wait for a writer forever and a device never ends.
TEST(ReadWholeFile, RefusesWhatIsNotARegularFile) {
    testsupport::TempDir dir;
    const std::string fifo = dir.file("pipe.hpr");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(dir.path() / "folder.hpr");
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {fifo, "\"" + fifo + "\" is not a regular file"},
        {"/dev/zero", "\"/dev/zero\" is not a regular file"},
        {"/dev/urandom", "\"/dev/urandom\" is not a regular file"},
        {"/dev/null", "\"/dev/null\" is not a regular file"},
        {dir.file("folder.hpr"), "\"" + dir.file("folder.hpr") + "\" is a folder, not a file"},
        {dir.file("missing.hpr"), "Cannot open file \"" + dir.file("missing.hpr") + "\": No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            LoadProductionText(c.path);
            ADD_FAILURE() << "read";
        } catch (const EReadError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}

// Text in an encoding the reader does not take is named as such, not as an empty document.
TEST(LoadProductionText, TextsWithoutAByteOrderMarkInWideEncodingsAreRefused) {
    testsupport::TempDir dir;
    const std::string doc = "<?xml version=\"1.0\"?><HarvestedProduction/>";
    auto wide = [&](int width, bool bigEndian) {
        std::string out;
        for (char c : doc) {
            std::string unit(static_cast<size_t>(width), '\0');
            unit[bigEndian ? unit.size() - 1 : 0] = c;
            out += unit;
        }
        return out;
    };
    const struct {
        const char* what;
        std::string bytes;
        bool refused;
    } cases[] = {
        {"UTF-16 LE", wide(2, false), true},
        {"UTF-16 BE", wide(2, true), true},
        {"UTF-32 LE", wide(4, false), true},
        {"UTF-32 BE with its mark", std::string("\0\0\xFE\xFF", 4) + wide(4, true), true},
        {"NUL first", std::string(1, '\0') + doc, true},
        {"UTF-16 LE with its mark", "\xFF\xFE" + wide(2, false), false},
        {"NUL padding after the document", doc + std::string(100, '\0'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::WriteFile(dir.file("f.hpr"), c.bytes);
        std::string error;
        try {
            LoadProductionText(dir.file("f.hpr"));
        } catch (const EReadError& e) {
            error = e.what();
        }
        EXPECT_EQ(error.find("is not a UTF-8/Windows-1252 text file") != std::string::npos, c.refused) << error;
    }
}
