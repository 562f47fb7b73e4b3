#include "grid/GridOperations.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <string_view>
#include <utility>
#include <vector>

#include "hpr/Utf8.h"

namespace {

// ---- collation ------------------------------------------------------------------

// The user's collation when the environment names one that exists, else the
// byte order of the folded text.
class TCollator {
public:
    TCollator() : locale_(UserLocale()), collate_(&std::use_facet<std::collate<char>>(locale_)) {}

    // A sort key: comparing keys bytewise compares the texts case-insensitively.
    std::string Key(std::string_view text) const {
        const std::string folded = FoldCase(text);
        try {
            return collate_->transform(folded.data(), folded.data() + folded.size());
        } catch (...) {
            return folded;
        }
    }

private:
    static std::locale UserLocale() {
        try {
            return std::locale("");
        } catch (...) {
            return std::locale::classic();
        }
    }
    std::locale locale_;
    const std::collate<char>* collate_;
};

struct TSortEntry {
    int row = 0;
    double number = 0;    // the key cell's value in a numeric sort
    std::string keySort;  // collation key of the sort column's cell
    std::string rowSort;  // collation key of the row text
    std::string rowText;  // cells, each followed by a line break
};

bool RowLess(const TSortEntry& x, const TSortEntry& y) {
    if (int c = x.rowSort.compare(y.rowSort)) return c < 0;
    return x.rowText < y.rowText;
}

// A total order: the key cell decides first (a key that is a prefix of another
// comes first), then the row text, both collated; exact bytes break the
// remaining ties so that descending is the exact reverse of ascending.
bool EntryLess(const TSortEntry& x, const TSortEntry& y) {
    if (int c = x.keySort.compare(y.keySort)) return c < 0;
    return RowLess(x, y);
}

// Values ascending, NAN after everything; equal values by their row texts.
bool NumberEntryLess(const TSortEntry& x, const TSortEntry& y) {
    const bool xNan = std::isnan(x.number), yNan = std::isnan(y.number);
    if (xNan != yNan) return yNan;
    if (!xNan && x.number != y.number) return x.number < y.number;
    return RowLess(x, y);
}

bool ReadsAsNumber(std::string_view cell) {
    if (!cell.empty() && (cell[0] == '-' || cell[0] == '+')) cell.remove_prefix(1);
    return !cell.empty() && cell[0] >= '0' && cell[0] <= '9';
}

}  // namespace

std::string CopyAllStrGrd(const TStringGrid& StrGrd, char decimalSeparator) {
    std::string text;
    for (int r = 0; r < StrGrd.RowCount(); ++r) {
        for (int c = 0; c < StrGrd.ColCount(); ++c) {
            if (c > 0) text += '\t';
            const std::string& cell = StrGrd.Cell(c, r);
            if (!ReadsAsNumber(cell)) {
                text += cell;
                continue;
            }
            for (char ch : cell) text += ch == '.' || ch == ',' ? decimalSeparator : ch;
        }
        text += "\r\n";
    }
    return text;
}

void ClearStrGrd(TStringGrid& StrGrd, int c1, int r1, int c2, int r2) {
    for (int c = c1; c <= c2; ++c)
        for (int r = r1; r <= r2; ++r) StrGrd.SetCell(c, r, {});
}

namespace {

// Rows whose cell in the sort column is empty take no part in the sort; they
// follow the sorted rows in their old order, so no row is lost or doubled.
// Rows below the last non-empty row stay where they are.
void SortByColumn(TStringGrid& grid, int col, bool ascending, bool numeric) {
    const int last = grid.LastUsedRow();
    const TCollator collator;
    std::vector<TSortEntry> keyed;
    std::vector<int> unkeyed;
    for (int r = 1; r <= last; ++r) {
        const std::optional<TGridCell> number = grid.NumberCell(col, r);
        const std::string& key = grid.Cell(col, r);
        if (key.empty() && !number) {
            unkeyed.push_back(r);
            continue;
        }
        TSortEntry entry;
        entry.row = r;
        if (numeric)
            entry.number = *number->number;
        else
            entry.keySort = collator.Key(key);
        for (const auto& cell : grid.Row(r)) {
            entry.rowText += cell;
            entry.rowText += '\n';
        }
        entry.rowSort = collator.Key(entry.rowText);
        keyed.push_back(std::move(entry));
    }

    const auto less = numeric ? NumberEntryLess : EntryLess;
    if (ascending)
        std::sort(keyed.begin(), keyed.end(), less);
    else
        std::sort(keyed.begin(), keyed.end(), [less](const TSortEntry& x, const TSortEntry& y) { return less(y, x); });

    std::vector<int> order;
    order.reserve(keyed.size() + unkeyed.size());
    for (const auto& entry : keyed) order.push_back(entry.row);
    order.insert(order.end(), unkeyed.begin(), unkeyed.end());
    grid.PermuteRows(1, order);
}

// A column of numbers: every cell that shows something shows a number.
bool ColumnIsNumeric(const TStringGrid& grid, int col) {
    bool any = false;
    for (int r = 1, last = grid.LastUsedRow(); r <= last; ++r) {
        if (grid.NumberCell(col, r)) {
            any = true;
        } else if (!grid.Cell(col, r).empty()) {
            return false;
        }
    }
    return any;
}

bool SortableColumn(const TStringGrid& grid, int col) {
    return grid.LastUsedRow() >= 1 && col >= 0 && col < grid.ColCount();
}

}  // namespace

void SortingStringGridAlfa(TStringGrid& GenStrGrid, int ThatCol, bool AscendingOrder) {
    if (SortableColumn(GenStrGrid, ThatCol)) SortByColumn(GenStrGrid, ThatCol, AscendingOrder, false);
}

// Numbers sorted as text put 10 before 9; a column of numbers reads better by
// value.
void SortingStringGrid(TStringGrid& GenStrGrid, int ThatCol, bool AscendingOrder) {
    if (!SortableColumn(GenStrGrid, ThatCol)) return;
    if (ColumnIsNumeric(GenStrGrid, ThatCol))
        SortByColumn(GenStrGrid, ThatCol, AscendingOrder, true);
    else
        SortingStringGridAlfa(GenStrGrid, ThatCol, AscendingOrder);
}
