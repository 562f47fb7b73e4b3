/*
 * Checks the helper functions behind the download with fixed inputs and expected results, without
 * a server or a folder on disk. They cover the way from listing text to local path: cutting a
 * listing into lines, a line into facts and name, reading its time, judging the name and joining
 * it to the folder. The larger tests loop over a table of cases and stream the case into the
 * failure message, so a new rule can usually be pinned with one more row. The tests share no state
 * and can run in any order.
 */
#include <gtest/gtest.h>

#include "download/DownloadFun.h"
#include "hpr/DatesAndRounding.h"

TEST(Split, FieldsAreTakenExactly) {
    using V = std::vector<std::string>;
    // A text with n delimiters outside quotes gives n + 1 fields, so ";" gives two empty ones and
    // "a;" ends with one. The empty text is the exception and gives no field at all.
    const struct {
        char delim;
        const char* str;
        V expected;
    } cases[] = {
        {';', "", V{}},
        {';', "a", V{"a"}},
        {';', "a;b", V{"a", "b"}},
        {';', "a;;b", V{"a", "", "b"}},
        {';', "a;", V{"a", ""}},
        {';', ";", V{"", ""}},
        {';', " a ; b", V{" a ", " b"}},
        {';', "modify=20240110120000;perm=r;size=3; s 0492.hpr.gz",
         V{"modify=20240110120000", "perm=r", "size=3", " s 0492.hpr.gz"}},
        {'\t', "0492\tfree text; more", V{"0492", "free text; more"}},
        {'\t', "\t", V{"", ""}},
        // quoted fields: delimiters inside stay, "" is one quote
        {';', "\"a;b\";c", V{"a;b", "c"}},
        {';', "\"say \"\"hi\"\"\";x", V{"say \"hi\"", "x"}},
        {';', "\"q\"rest;x", V{"qrest", "x"}},
        {';', "\"open;end", V{"open;end"}},
        {';', "x;\"\"", V{"x", ""}},
        {';', "a\"b;c", V{"a\"b", "c"}},  // a quote not at the start is plain text
    };
    for (const auto& c : cases) {
        // Starts filled because Split must replace the old content: for the empty text the result
        // has to be an empty vector, not "left over".
        std::vector<std::string> out{"left over"};
        Split(c.delim, c.str, out);
        EXPECT_EQ(out, c.expected) << c.str;
    }
}

TEST(ParseListingLine, FactsEndAtTheFirstSpaceAndTheNameIsTheRest) {
    // The facts keep their closing semicolon, and just the one separating space is dropped. That
    // is why a second space belongs to the name, and why semicolons after the first space do too.
    const struct {
        const char* line;
        const char* facts;  // nullptr: no entry
        const char* name;
    } cases[] = {
        {"modify=20240110120000;perm=r;size=3;type=file; s0492.hpr.gz", "modify=20240110120000;perm=r;size=3;type=file;",
         "s0492.hpr.gz"},
        {"modify=20240601000000;perm=r;size=9;type=file; HPR_0492;x_20240601.hpr.gz",
         "modify=20240601000000;perm=r;size=9;type=file;", "HPR_0492;x_20240601.hpr.gz"},
        {"type=dir; Harvester 0492", "type=dir;", "Harvester 0492"},
        {"type=dir;  two spaces", "type=dir;", " two spaces"},  // as the specified rule takes it
        {"type=file; ", "type=file;", ""},
        {"here_0492.hpr.gz", nullptr, nullptr},   // no space
        {"no facts here.hpr.gz", nullptr, nullptr},  // no ";" before the space
        {" s0492.hpr.gz", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<TListingEntry> entry = ParseListingLine(c.line);
        // Must be an ASSERT: it leaves the test on a mismatch, so entry is not dereferenced for a
        // row whose facts and name are nullptr.
        ASSERT_EQ(entry.has_value(), c.facts != nullptr) << c.line;
        if (!entry) continue;
        EXPECT_EQ(entry->facts, c.facts) << c.line;
        EXPECT_EQ(entry->name, c.name) << c.line;
    }
}

TEST(FindDir, FirstLineEndingInTheNumber) {
    // "Old 04920" contains 0492 without ending in it, so a plain substring search would wrongly
    // return 1. Entries 2 and 3 both end in the number, and the lower index wins.
    const std::vector<std::string> dirlist = {"type=dir; Harvester 1234", "type=dir; Old 04920",
                                              "type=dir; Harvester 0492", "type=dir; Copy 0492"};
    EXPECT_EQ(finddir("0492", dirlist), 2);
    EXPECT_EQ(finddir("1234", dirlist), 0);
    EXPECT_EQ(finddir("9999", dirlist), -1);
    EXPECT_EQ(finddir("0492", {}), -1);
}

TEST(FixFtpDateStr, RewritesFourteenDigits) {
    EXPECT_EQ(fixFtpDateStr("20240117093005"), "2024-01-17 09:30:05");
}

TEST(ParseDateTimeSeconds, ReadsValidTimesOnly) {
    // The cast comes before the multiplication so that the product is 64-bit: day 45308 times
    // 86400 is 3914611200, more than a 32-bit int holds.
    const auto day = [](int y, int m, int d) { return static_cast<int64_t>(EncodeDateTime(y, m, d)) * 86400; };
    EXPECT_EQ(ParseDateTimeSeconds("1899-12-30 00:00:00"), 0);
    EXPECT_EQ(ParseDateTimeSeconds("2024-01-17 09:30:05"), day(2024, 1, 17) + 9 * 3600 + 30 * 60 + 5);
    // 2024 is a leap year, so the last second of 29 February is one less than the start of 1
    // March. The same day in 2023 is refused below.
    EXPECT_EQ(ParseDateTimeSeconds("2024-02-29 23:59:59"), day(2024, 3, 1) - 1);
    for (const char* bad : {"2024-13-01 00:00:00", "2023-02-29 00:00:00", "2024-01-17 24:00:00",
                            "2024-01-17 10:60:00", "2024-01-17 10:00:60", "2024-01-1x 10:00:00",
                            "2024-01-17 10:00", "", "2024-01-17T10:00:00"})
        EXPECT_FALSE(ParseDateTimeSeconds(bad).has_value()) << bad;
    EXPECT_DOUBLE_EQ(EncodeDateTime(2024, 1, 17), 45308.0);
    // The fraction .9999 is cut off, not rounded up to day 45309.
    EXPECT_EQ(DayStartSeconds(45308.9999), int64_t{45308} * 86400);
}

TEST(FileTypeWanted, TypeTextDecidesWhichNamesPass) {
    // The last two names differ from the first in case and in the missing ".gz"; both fail every
    // list that is recognised.
    const std::vector<std::string> names = {"s_1.hpr.gz", "s_1.hqc.gz", "s_1.mom.gz", "s_1.fpr.gz",
                                            "s_1.pri.gz", "s_1.HPR.gz", "s_1.hpr"};
    // The text is compared as a whole, including the space after the semicolon: "hpr; mom"
    // filters, while "hpr;mom" is no known list and lets everything through.
    const struct {
        const char* text;
        std::vector<bool> pass;  // per name above
    } cases[] = {
        {"hpr", {true, false, false, false, false, false, false}},
        {"hqc", {false, true, false, false, false, false, false}},
        {"hpr; mom", {true, false, true, false, false, false, false}},
        {"hpr; fpr; mom", {true, false, true, true, false, false, false}},
        {"hpr; pri", {true, false, false, false, true, false, false}},
        {"hpr; hqc", {true, true, false, false, false, false, false}},
        {"", {true, true, true, true, true, true, true}},
        {"hpr;mom", {true, true, true, true, true, true, true}},
    };
    for (const auto& c : cases)
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(FileTypeWanted(names[i], c.text, {"hpr", "hqc"}), c.pass[i])
                << "'" << c.text << "' " << names[i];
}

// The kinds' joined list is the only list that follows the kinds; the fixed
// lists stay, and a list the kinds no longer make passes every file.
TEST(FileTypeWanted, TheKindsListFollowsTheKinds) {
    const std::vector<std::string> names = {"s_1.hpr.gz", "s_1.hqc.gz", "s_1.fpr.gz", "s_1.mom.gz", "s_1.hpr"};
    // With three kinds the joined list is "hpr; hqc; fpr", so "hpr; hqc" is no longer known and
    // passes all five names, even the one without ".gz".
    const struct {
        std::vector<std::string> kinds;
        const char* text;
        std::vector<bool> pass;  // per name above
    } cases[] = {
        {{"hpr", "hqc", "fpr"}, "hpr; hqc; fpr", {true, true, true, false, false}},
        {{"hpr", "hqc", "fpr"}, "hpr; hqc", {true, true, true, true, true}},
        {{"hpr", "hqc", "fpr"}, "hpr; fpr; mom", {true, false, true, true, false}},
        {{"hpr", "hqc", "fpr"}, "fpr", {false, false, true, false, false}},
        {{}, "hpr; hqc", {true, true, true, true, true}},
        {{}, "", {true, true, true, true, true}},
    };
    for (const auto& c : cases)
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(FileTypeWanted(names[i], c.text, c.kinds), c.pass[i]) << "'" << c.text << "' " << names[i];
}

TEST(FileTypeChoices, EachKindThenAllOfThem) {
    using V = std::vector<std::string>;
    EXPECT_EQ(FileTypeChoices({"hpr", "hqc"}), (V{"hpr", "hqc", "hpr; hqc"}));
    EXPECT_EQ(FileTypeChoices({"hpr", "hqc", "fpr"}), (V{"hpr", "hqc", "fpr", "hpr; hqc; fpr"}));
    // With a single kind the joined list would equal that kind, so it is not offered twice.
    EXPECT_EQ(FileTypeChoices({"hpr"}), V{"hpr"});
    for (const V& kinds : {V{"hpr", "hqc"}, V{"hpr", "hqc", "fpr"}})
        EXPECT_TRUE(FileTypeWanted("s_1.hqc.gz", FileTypeChoices(kinds).back(), kinds));
}

TEST(IsPlainFileName, OnlyNamesThatStayInTheFolder) {
    // Two dots inside or at the end of a name are accepted; it is a leading ".." that is refused,
    // together with separators, control characters and names made of dots.
    for (const char* ok : {"s_0492_20240110.hpr.gz", "a b.hpr.gz", ".hidden.hpr.gz", "x..hpr.gz", "a..b_2024.hpr.gz",
                           "a.hpr.gz.."})
        EXPECT_TRUE(IsPlainFileName(ok)) << ok;
    // The explicit length 10 keeps the zero byte in the string; without it the literal would end
    // at "a", which is a different case.
    for (const std::string& bad :
         std::vector<std::string>{"../evil.hpr.gz", "..", ".", "...", "..evil.hpr.gz", "sub/a.hpr.gz", "/tmp/a.hpr.gz",
                                  "..\\evil.hpr.gz", "a\\b.hpr.gz", "a\tb.hpr.gz", std::string("a\0b.hpr.gz", 10),
                                  std::string()})
        EXPECT_FALSE(IsPlainFileName(bad)) << bad;
}

TEST(DestinationPath, SeparatorOnlyWhenMissing) {
    EXPECT_EQ(DestinationPath("/data/in", "a.hpr.gz"), "/data/in/a.hpr.gz");
    EXPECT_EQ(DestinationPath("/data/in/", "a.hpr.gz"), "/data/in/a.hpr.gz");
}

TEST(ListingLines, LineEndsRemoved) {
    using V = std::vector<std::string>;
    EXPECT_EQ(ListingLines(""), V{});
    EXPECT_EQ(ListingLines("a\r\nb\r\n"), (V{"a", "b"}));
    // A blank line in the middle is kept as an empty entry, and the last line counts without a
    // line end.
    EXPECT_EQ(ListingLines("a\n\nb"), (V{"a", "", "b"}));
}
