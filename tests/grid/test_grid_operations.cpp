/*
 * Checks copying, clearing and sorting of a TStringGrid, and the grid's own bookkeeping of
 * numbers, row tags and revision. Row 0 is the header and the sorts must leave it in place; the
 * rows below move whole, with their numbers and tags. Rows with an empty key stay behind the
 * others in both directions, and equal keys are ordered by the texts of their rows.
 * SortingStringGridAlfa compares texts, while SortingStringGrid compares numbers as long as every
 * filled key cell holds one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "grid/GridOperations.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Cells go in as plain text, even "9"; a test that needs real numbers sets them itself. The given
// rows may be shorter or fewer than the grid, and what is left over stays empty.
TStringGrid MakeGrid(const Rows& rows, int colCount, int rowCount) {
    TStringGrid g("g", colCount, rowCount);
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) g.SetCell(static_cast<int>(c), static_cast<int>(r), rows[r][c]);
    return g;
}

// Both ends are included, so rows 1 to 3 give three texts.
std::vector<std::string> Column(const TStringGrid& g, int col, int from, int to) {
    std::vector<std::string> out;
    for (int r = from; r <= to; ++r) out.push_back(g.Cell(col, r));
    return out;
}

// Sorts a grid whose column 0 holds `keys` (column 1 names each row's key)
// ascending, then descending; gives column 0 after each and checks that whole
// rows moved and the header stayed.
std::pair<std::vector<std::string>, std::vector<std::string>> SortBothWays(void (*sort)(TStringGrid&, int, bool),
                                                                           const std::vector<TGridCell>& keys,
                                                                           const char* what) {
    // The grid is taller than any list of keys used here, so empty rows lie below `last` and have
    // to stay there.
    TStringGrid g = MakeGrid({{"Key", "Other"}}, 2, 10);
    const int last = static_cast<int>(keys.size());
    for (int r = 1; r <= last; ++r) {
        g.SetCell(0, r, keys[static_cast<size_t>(r - 1)]);
        // The second cell repeats the key of its row, so whole rows can be checked after a sort
        // without knowing the order.
        g.SetCell(1, r, "x" + keys[static_cast<size_t>(r - 1)].text);
    }
    std::pair<std::vector<std::string>, std::vector<std::string>> sorted;
    // The descending sort starts from the ascending result, not from the order the keys were given
    // in.
    for (bool ascending : {true, false}) {
        sort(g, 0, ascending);
        (ascending ? sorted.first : sorted.second) = Column(g, 0, 1, last);
        for (int r = 1; r <= last; ++r) EXPECT_EQ(g.Cell(1, r), "x" + g.Cell(0, r)) << "rows stay whole: " << what;
    }
    EXPECT_EQ(g.Cell(0, 0), "Key");
    return sorted;
}

// One decimal sign in a copy, signed numbers included, whichever sign the
// cells were written with; texts stay as they are.
TEST(CopyAllStrGrd, NumbersGetTheChosenSeparatorOthersStayAsTheyAre) {
    const TStringGrid g = MakeGrid({{"Stem", "Dia"},
                                    {"12.5", "-3.5"},
                                    {"2019.05.14", "Övr"},
                                    {"1,5", ".5"},
                                    {"-0,0166", "+2.5"},
                                    {"-", "-x.5"},
                                    {"1.5E+20", "V. 7"}},
                                   2, 7);
    // A cell counts as a number when a digit comes first, after a sign if there is one, and then
    // all its points change: "2019.05.14" becomes "2019,05,14". ".5" and "-x.5" have no digit in
    // that place and stay.
    EXPECT_EQ(CopyAllStrGrd(g, ','),
              "Stem\tDia\r\n12,5\t-3,5\r\n2019,05,14\tÖvr\r\n1,5\t.5\r\n-0,0166\t+2,5\r\n-\t-x.5\r\n"
              "1,5E+20\tV. 7\r\n");
    EXPECT_EQ(CopyAllStrGrd(g, '.'),
              "Stem\tDia\r\n12.5\t-3.5\r\n2019.05.14\tÖvr\r\n1.5\t.5\r\n-0.0166\t+2.5\r\n-\t-x.5\r\n"
              "1.5E+20\tV. 7\r\n");
}

TEST(CopyAllStrGrd, EveryRowGivesALineEvenWhenEmpty) {
    // Three columns give two tabs, and the line end also follows the last row.
    const TStringGrid g("g", 3, 2);
    EXPECT_EQ(CopyAllStrGrd(g, ','), "\t\t\r\n\t\t\r\n");
}

TEST(ClearStrGrd, EmptiesTheRectangleOnly) {
    TStringGrid g = MakeGrid({{"h0", "h1", "h2"}, {"a", "b", "c"}, {"d", "e", "f"}}, 3, 3);
    ClearStrGrd(g, 0, 1, 9, 0);  // rows 1 to 0: nothing
    EXPECT_EQ(g.Cell(0, 1), "a");
    // The arguments are first column, first row, last column and last row, both ends included:
    // columns 1 and 2 of rows 1 and 2 are emptied, while column 0 and the header keep their texts.
    ClearStrGrd(g, 1, 1, 2, 2);
    EXPECT_EQ(g.Row(1), (std::vector<std::string>{"a", "", ""}));
    EXPECT_EQ(g.Row(2), (std::vector<std::string>{"d", "", ""}));
    EXPECT_EQ(g.Cell(1, 0), "h1");
}

TEST(SortingStringGridAlfa, SortsAsTextAndDescendingIsTheExactReverse) {
    struct Case {
        const char* what;
        std::vector<TGridCell> keys;
        std::vector<std::string> ascending;
    };
    // "10" comes before "9" because '1' is less than '9'. "övr" is a prefix of "ÖVR2" only when ö
    // and Ö count as the same letter; by their UTF-8 bytes, C3 B6 and C3 96, "ÖVR2" would come
    // first.
    const Case cases[] = {
        {"numbers sort as text", {"9", "10", "100"}, {"10", "100", "9"}},
        {"a prefix comes first", {"ab", "abc", "a"}, {"a", "ab", "abc"}},
        {"case is ignored", {"b", "A", "a2", "B1"}, {"A", "a2", "b", "B1"}},
        {"Swedish letters fold too", {"ÖVR2", "övr"}, {"övr", "ÖVR2"}},
    };
    for (const auto& c : cases) {
        const auto [ascending, descending] = SortBothWays(SortingStringGridAlfa, c.keys, c.what);
        EXPECT_EQ(ascending, c.ascending) << c.what;
        EXPECT_EQ(descending, std::vector<std::string>(c.ascending.rbegin(), c.ascending.rend())) << c.what;
    }
}

TEST(SortingStringGridAlfa, EqualKeysAreOrderedByTheirRowTexts) {
    TStringGrid g = MakeGrid({{"Name", "Key"}, {"B", "5"}, {"A", "5"}, {"C", "4"}}, 2, 4);
    SortingStringGridAlfa(g, 1, true);
    EXPECT_EQ(Column(g, 0, 1, 3), (std::vector<std::string>{"C", "A", "B"}));
    // The order among equal keys turns as well: A, B under the key "5" becomes B, A, which makes
    // the result the exact reverse.
    SortingStringGridAlfa(g, 1, false);
    EXPECT_EQ(Column(g, 0, 1, 3), (std::vector<std::string>{"B", "A", "C"}));
}

TEST(SortingStringGridAlfa, RowsWithAnEmptyKeyFollowInTheirOldOrder) {
    // The selection leaves some raw-data columns empty for rows that did not pass.
    TStringGrid g = MakeGrid({{"Stem", "Status"}, {"1", "OK"}, {"2", ""}, {"3", "Fail"}, {"4", ""}, {"", ""}, {"6", "OK"}},
                             2, 20);
    for (bool ascending : {true, false}) {
        // Each direction sorts a fresh copy, since the old order of the rows without a key is part
        // of what is checked.
        TStringGrid s = g;
        SortingStringGridAlfa(s, 1, ascending);
        const auto stems = Column(s, 0, 1, 6);
        // Ascending, "Fail" (3) comes before the two "OK" rows, where 1 precedes 6 by row text.
        // Descending turns these three into 6, 1, 3, but the rows without a key stay 2, 4 and the
        // one with an empty stem.
        const std::vector<std::string> want = ascending ? std::vector<std::string>{"3", "1", "6", "2", "4", ""}
                                                        : std::vector<std::string>{"6", "1", "3", "2", "4", ""};
        EXPECT_EQ(stems, want) << ascending;
        EXPECT_EQ(s.Cell(0, 7), "");
    }
}

TEST(SortingStringGridAlfa, CellsWithLineBreaksStayWhole) {
    TStringGrid g = MakeGrid({{"K", "V"}, {"b", "two\nlines"}, {"a", "one"}}, 2, 3);
    SortingStringGridAlfa(g, 0, true);
    EXPECT_EQ(g.Row(1), (std::vector<std::string>{"a", "one"}));
    EXPECT_EQ(g.Row(2), (std::vector<std::string>{"b", "two\nlines"}));
}

TEST(SortingStringGridAlfa, GridWithoutDataRowsOrWithABadColumnIsLeftAlone) {
    // Rows 1 to 4 exist but are empty, so there is no key to sort by.
    TStringGrid g = MakeGrid({{"K"}}, 1, 5);
    SortingStringGridAlfa(g, 0, true);
    EXPECT_EQ(g.Cell(0, 0), "K");
    TStringGrid h = MakeGrid({{"K"}, {"b"}, {"a"}}, 1, 3);
    // The grid has one column, so 3 and -1 both lie outside it; "b" before "a" afterwards shows
    // that nothing was sorted.
    SortingStringGridAlfa(h, 3, true);
    SortingStringGridAlfa(h, -1, true);
    EXPECT_EQ(Column(h, 0, 1, 2), (std::vector<std::string>{"b", "a"}));
}

TEST(SortingStringGrid, NumberColumnsSortByTheirNumbersTextColumnsAsText) {
    // Text and number are given apart so that they can disagree, as in the cell that shows "-" but
    // holds -0.01 and sorts between -3.5 and 0.25.
    const auto n = [](const char* text, double value) { return TGridCell(text, value, kGeneralFormat); };
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        std::vector<TGridCell> keys;  // "" leaves the row out of the sort
        std::vector<std::string> ascending;
    };
    // NAN compares false with every number, so it needs a fixed place for the order to be well
    // defined. A single "n/a" turns the whole column into text, which puts "10" before "9" even
    // though both cells hold numbers.
    const Case cases[] = {
        {"whole numbers", {n("62", 62), n("310", 310), n("60", 60), n("325", 325)}, {"60", "62", "310", "325"}},
        {"by the number, whatever the text",
         {n("1,5", 1.5), n("-3.5", -3.5), n("0.25", 0.25), n("1.2E+3", 1200), n("-", -0.01)},
         {"-3.5", "-", "0.25", "1,5", "1.2E+3"}},
        {"a rounded text sorts by the number behind it", {n("1.00", 1.004), n("1.0", 0.996), n("0.99", 0.99)},
         {"0.99", "1.0", "1.00"}},
        {"NAN after the infinities",
         {n("NAN", std::nan("")), n("INF", inf), n("-INF", -inf), n("7", 7)},
         {"-INF", "7", "INF", "NAN"}},
        {"empty cells stay behind", {n("10", 10), "", n("9", 9)}, {"9", "10", ""}},
        {"one text cell makes a text column", {n("9", 9), n("10", 10), "n/a"}, {"10", "9", "n/a"}},
        {"numbers written as text are text", {"9", "10"}, {"10", "9"}},
    };
    for (const auto& c : cases) {
        const auto [ascending, descending] = SortBothWays(SortingStringGrid, c.keys, c.what);
        EXPECT_EQ(ascending, c.ascending) << c.what;
        // Descending reverses the sorted rows; rows without a key stay behind them.
        std::vector<std::string> keyed, expected;
        // For "9", "10", "" the empty key goes straight to `expected`, and the others are put
        // before it in reverse, giving "10", "9", "".
        for (const auto& k : c.ascending) (k.empty() ? expected : keyed).push_back(k);
        expected.insert(expected.begin(), keyed.rbegin(), keyed.rend());
        EXPECT_EQ(descending, expected) << c.what;
    }
}

TEST(SortingStringGrid, NumbersMoveWithTheirRows) {
    TStringGrid g = MakeGrid({{"Name", "Key"}}, 2, 3);
    g.SetNumber(1, 1, 2.5, {5, 1}, '.');
    g.SetCell(0, 1, "B");
    g.SetNumber(1, 2, 1.25, {5, 2}, '.');
    g.SetCell(0, 2, "A");
    SortingStringGrid(g, 1, true);
    // The lines below read through this result, so the test must stop here if the cell holds no
    // number.
    ASSERT_TRUE(g.NumberCell(1, 1));
    EXPECT_EQ(*g.NumberCell(1, 1)->number, 1.25);
    EXPECT_EQ(g.NumberCell(1, 1)->format, (TNumberFormat{5, 2}));
    EXPECT_EQ(g.Row(1), (std::vector<std::string>{"A", "1.25"}));
    EXPECT_FALSE(g.NumberCell(0, 1)) << "a text cell holds no number";
}

// A sorted raw-data grid still says whose stem each row is (the exports' owner columns).
TEST(SortingStringGrid, RowTagsMoveWithTheirRows) {
    TStringGrid g = MakeGrid({{"Name"}, {"B"}, {"C"}, {"A"}}, 1, 5);
    // B, C and A get the tags 0, 1 and 2, so the sorted rows A, B, C must carry 2, 0, 1. A row
    // that was never tagged reads as -1, as the header does.
    for (int r = 1; r <= 3; ++r) g.SetRowTag(r, r - 1);
    SortingStringGridAlfa(g, 0, true);
    EXPECT_EQ(Column(g, 0, 1, 3), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ((std::vector<int64_t>{g.RowTag(1), g.RowTag(2), g.RowTag(3)}), (std::vector<int64_t>{2, 0, 1}));
    EXPECT_EQ(g.RowTag(0), -1);
    EXPECT_EQ(g.RowTag(4), -1) << "a row never tagged";
}

TEST(SortingStringGrid, EqualValuesAreOrderedByTheirRowTexts) {
    TStringGrid g = MakeGrid({{"Name", "Key"}, {"B"}, {"A"}, {"C"}}, 2, 4);
    // "5.0" and "5" hold the same number, so the differing texts of the key do not part them and
    // the names decide: A before B.
    g.SetCell(1, 1, TGridCell("5.0", 5, {5, 1}));
    g.SetCell(1, 2, TGridCell("5", 5, kWholeFormat));
    g.SetCell(1, 3, TGridCell("40", 40, kWholeFormat));
    SortingStringGrid(g, 1, true);
    EXPECT_EQ(Column(g, 0, 1, 3), (std::vector<std::string>{"A", "B", "C"}));
    SortingStringGrid(g, 1, false);
    EXPECT_EQ(Column(g, 0, 1, 3), (std::vector<std::string>{"C", "B", "A"}));
}

}  // namespace

namespace {

TEST(StringGridRevision, MovesOnlyWhenSizeCellsOrWidthsChange) {
    // Writing what is already there must not count as a change: cell (0, 1) holds "A", the grid
    // has 3 columns, and a column whose width was never set is 64 wide. Sorting descending does
    // count, because the rows A, C become C, A.
    const struct {
        const char* what;
        void (*change)(TStringGrid&);
        bool moves;
    } cases[] = {
        {"another cell text", [](TStringGrid& g) { g.SetCell(1, 1, "B"); }, true},
        {"the same cell text", [](TStringGrid& g) { g.SetCell(0, 1, "A"); }, false},
        {"an empty cell outside the stored ones", [](TStringGrid& g) { g.SetCell(5, 9, ""); }, false},
        {"another row count", [](TStringGrid& g) { g.SetRowCount(4); }, true},
        {"the same column count", [](TStringGrid& g) { g.SetColCount(3); }, false},
        {"another column width", [](TStringGrid& g) { g.SetColWidth(0, 120); }, true},
        {"the same column width", [](TStringGrid& g) { g.SetColWidth(2, 64); }, false},
        {"clearing the cells", [](TStringGrid& g) { ClearStrGrd(g, 0, 0, 2, 2); }, true},
        {"sorting the rows", [](TStringGrid& g) { SortingStringGridAlfa(g, 0, false); }, true},
    };
    for (const auto& c : cases) {
        TStringGrid g = MakeGrid({{"H", "I"}, {"A", "x"}, {"C", "y"}}, 3, 3);
        const uint64_t before = g.Revision();
        c.change(g);
        // Only whether the number differs matters, not by how much it moved.
        EXPECT_EQ(g.Revision() != before, c.moves) << c.what;
    }
}

}  // namespace

// A grid keeps numbers as values and each distinct text once; what it shows
// stays the same through a rewrite of many texts and a cell's change of kind.
TEST(StringGridCells, ReadBackAsWrittenThroughManyRewrites) {
    TStringGrid g("g", 3, 4);
    g.SetCell(0, 1, "Acceptable stddev");
    g.SetCell(1, 1, "Acceptable stddev");
    g.SetNumber(2, 1, 0.123456, {9, 5}, ',');
    g.SetCell(0, 2, TGridCell("about 3", 3.0, kGeneralFormat));  // a number with a text of its own
    // Each round replaces the text of the same cell, so 19999 texts fall out of use while the
    // other cells must keep theirs.
    for (int i = 0; i < 20000; ++i) g.SetCell(1, 3, "stem " + std::to_string(i));
    EXPECT_EQ(g.Row(1), (std::vector<std::string>{"Acceptable stddev", "Acceptable stddev", "0,12346"}));
    EXPECT_EQ(g.Cell(0, 2), "about 3");
    ASSERT_TRUE(g.NumberCell(0, 2));
    EXPECT_EQ(*g.NumberCell(0, 2)->number, 3.0);
    EXPECT_EQ(g.Cell(1, 3), "stem 19999");
    EXPECT_EQ(g.NumberCell(2, 1)->text, "0,12346");

    // Writing a text over a number removes the number too, so the cell no longer sorts or reads as
    // one.
    g.SetCell(2, 1, "text now");
    EXPECT_FALSE(g.NumberCell(2, 1));
    EXPECT_EQ(g.Cell(2, 1), "text now");
    g.SetCell(2, 1, "");
    g.SetCell(1, 3, "");
    // Row 3 had only the cell just emptied, while row 2 still holds "about 3", which makes 2 the
    // last used row.
    EXPECT_EQ(g.LastUsedRow(), 2) << "an emptied cell is empty";
}
