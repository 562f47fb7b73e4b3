#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hpr/HprData.h"
#include "hpr/StemValues.h"

namespace {

using Ints = std::vector<int32_t>;

// Every text reads back as given, whether packed, shared or held in a block.
TEST(StemText, ReadsBackExactly) {
    const std::string texts[] = {
        "",
        "2024-03-01T06:16:34.000+01:00",  // the common form: packed
        "2024-03-01T06:16:34+01:00",
        "2024-03-01T06:16:34.5Z",
        "2024-03-01T06:16:34",
        "1899-12-30T00:00:00.123-14:45",
        "2024-03-08T16:30:00.0004200+01:00",  // seven decimals: a block
        "2024-03-01T06:16:34.000+01:07",      // a zone off the quarters
        "2024-3-1T06:16:34",                  // not the fixed form
        "2024-03-01T06:16:34.000+01:00 ",
        "2024-02-31T25:61:61",                // packs as written, not as a date
        "SingleTreeProcessing",
        "Skärvallen 2:14",
        std::string("a\0b", 3),
    };
    TTextInterner interner;
    for (const std::string& t : texts) {
        const TStemText own(t), shared = interner.Text(t), again = interner.Text(t);
        EXPECT_EQ(own.str(), t);
        EXPECT_EQ(shared.str(), t);
        EXPECT_TRUE(own == t);
        EXPECT_TRUE(own == shared);
        EXPECT_TRUE(shared == again);
        EXPECT_EQ(own.empty(), t.empty());
        const TStemText copy = own;  // copies share and read back alike
        EXPECT_EQ(copy.str(), t);
    }
    EXPECT_FALSE(TStemText("2024-03-01T06:16:34.000+01:00") == "2024-03-01T06:16:34.000+01:01");
    EXPECT_FALSE(TStemText("M-1") == TStemText("M-2"));
    EXPECT_FALSE(TStemText() == "x");
}

// Integer sequences read back as given in every form: arithmetic runs,
// steps of 8 bits, 16-bit and 32-bit blocks, empty.
TEST(PackedInts, ReadBackExactly) {
    const Ints cases[] = {
        {},
        {0, 10, 20, 30},            // positions 10 cm apart: no block
        {25, 35, 45},               // another start
        {300},                      // one value
        {90, 80, 70},               // descending
        {0, 10, 30, 20, 40},        // out of order: a block
        {412, 409, 409, 400, -3},   // a step beyond 8 bits: 16 bits
        {412, 409, 409, 400, 398, 398, 391},            // a profile: steps of 8 bits
        {0, 127, -1, 0, 0, 0},                          // the widest steps
        {0, 128, 0, 0, 0, 0},                           // one step too wide
        {100000, 100001, 100003, 99990, 99995, 100000},  // steps from a value beyond 16 bits
        {70000, 1, -70000},         // beyond 16 bits
        {0, 40000, 80000},          // a step beyond 16 bits
        {INT32_MIN, INT32_MAX},
    };
    for (const Ints& v : cases) {
        const TPackedInts p(v);
        EXPECT_EQ(p.Values(), v);
        EXPECT_EQ(p.size(), v.size());
        EXPECT_EQ(p.empty(), v.empty());
        EXPECT_TRUE(p == v);
        Ints iterated;
        for (int32_t x : p) iterated.push_back(x);
        EXPECT_EQ(iterated, v);
        const TPackedInts copy = p;
        EXPECT_TRUE(copy == p);
    }
    EXPECT_EQ(TPackedInts(Ints{0, 10, 20}).BlockBytes(), 0u) << "a run of positions holds no block";
}

// A stem's grades and indicators read as the full tables the reader gave.
TEST(StemTables, GradesAndIndicatorsReadAsTheFullTables) {
    std::vector<std::array<int32_t, 2>> rows(maxGradeCount, {0, 0});
    rows[0] = {0, 1};
    rows[1] = {0, 0};  // a row without a grade between two with one
    rows[2] = {730, 7};
    const TGradeRows grades(rows);
    ASSERT_EQ(grades.size(), static_cast<size_t>(maxGradeCount));
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(grades[i], rows[i]) << i;
    EXPECT_EQ(TGradeRows().size(), 0u) << "a felled stem has no grade table";
    EXPECT_EQ(TGradeRows(std::vector<std::array<int32_t, 2>>{}).size(), 0u);

    INDIKARR entries;
    entries[1] = {10, 20, 3};
    entries[2] = {-5, 32767, -32768};
    const TIndicators indicators(entries, 2);
    for (int i = 1; i <= maxIndikCount; ++i) {
        EXPECT_EQ(indicators[i].start, entries[i].start) << i;
        EXPECT_EQ(indicators[i].slut, entries[i].slut) << i;
        EXPECT_EQ(indicators[i].typ, entries[i].typ) << i;
    }
}

}  // namespace
