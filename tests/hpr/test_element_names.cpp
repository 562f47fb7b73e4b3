#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "hpr/ElementNames.h"

namespace {

std::vector<std::string_view> Words(std::string_view s) {
    std::vector<std::string_view> words;
    while (!s.empty()) {
        const size_t space = s.find(' ');
        if (space != 0) words.push_back(s.substr(0, space));
        s = space == std::string_view::npos ? std::string_view() : s.substr(space + 1);
    }
    return words;
}

// Every standard name of a row reaches that row, not one above it; the names
// of the other elements that stand in the same place (as real files hold them)
// reach none.
template <typename TAction, size_t N>
void ExpectTable(const std::array<TNameRow<TAction>, N>& rows, const std::vector<std::string_view>& others) {
    for (const TNameRow<TAction>& row : rows) {
        const std::vector<std::string_view> names = Words(row.standardNames);
        EXPECT_FALSE(names.empty()) << row.fragment;
        for (std::string_view name : names)
            EXPECT_EQ(MatchName(rows, name), row.action) << name << " does not reach the row of " << row.fragment;
    }
    for (std::string_view name : others) EXPECT_EQ(MatchName(rows, name), TAction::Other) << name;
}

TEST(ElementNames, StandardNamesReachTheirRowsAndOtherNamesNone) {
    ExpectTable(kStemChildNames, {"SubObjectKey", "StumpTreatment"});
    ExpectTable(kStemExtensionNames, {"AnalyzedLength", "CabinBoomDistance", "GpsPrecision", "LevelArea",
                                      "MeanCraneLength", "SessionId", "HeadUserID", "CuttingStartTime"});
    ExpectTable(kBoomNames, {"BoomPositioning", "Extension"});
    ExpectTable(kStemPartNames, {"Extension", "Logs", "DBHCategory", "StemGrades"});
    ExpectTable(kLogChildNames, {"FindButtEndFunction", "TopSawing"});
    ExpectTable(kLogExtensionNames, {"StartPos", "LogKey"});
}

// The felled row stands above the processed row: the test for "ledStem" alone
// decides, as a name ending in it ends in "m" too.
TEST(ElementNames, StemElementsByKindAndBunch) {
    struct TCase {
        std::string_view name;
        TStemChild kind;
        bool multiTree;
    };
    const TCase cases[] = {
        {"SingleTreeProcessedStem", TStemChild::ProcessedStem, false},
        {"MultiTreeProcessedStem", TStemChild::ProcessedStem, true},
        {"SingleTreeFelledStem", TStemChild::FelledStem, false},
        {"MultiTreeFelledStem", TStemChild::FelledStem, true},
        {"MultiTreeFelledStem2", TStemChild::Other, true},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(MatchName(kStemChildNames, c.name), c.kind) << c.name;
        EXPECT_EQ(FitsRow(c.name, kMultiTreeStemName), c.multiTree) << c.name;
    }
}

TEST(ElementNames, FragmentsAreCaseSensitive) {
    EXPECT_EQ(MatchName(kStemChildNames, "stemKey"), TStemChild::Other);
    EXPECT_EQ(MatchName(kStemChildNames, "STEMCOORDINATES"), TStemChild::Other);
    EXPECT_EQ(MatchName(kLogChildNames, "logLength"), TLogChild::Length);  // only the ending counts
    EXPECT_FALSE(FitsRow("dbh", kDbhName));
    EXPECT_FALSE(FitsRow("DBH2", kDbhName));
}

}  // namespace
