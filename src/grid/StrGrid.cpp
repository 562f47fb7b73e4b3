/*
 * Keeps a grid's cells in a compact form and turns them back into text or numbers when read.
 * SetCell and SetNumber pack a value for Store, which grows the rows as needed and moves the
 * revision only on a real change; Cell and NumberCell find it through Stored. Texts are shared:
 * cells hold indexes into texts_, and textIndex_ finds a text already there, so SweepTexts must
 * renumber all three together. ColCount and RowCount bound what Row and LastUsedRow look at, not
 * what is stored.
 */
#include "grid/StrGrid.h"

#include <algorithm>
#include <utility>

TStringGrid::TStringGrid(std::string name, int colCount, int rowCount, int defaultColWidth)
    : name_(std::move(name)), colCount_(colCount), rowCount_(rowCount), defaultColWidth_(defaultColWidth) {}

// Only the count changes: cells beyond a smaller count stay stored and show again when it grows. A
// negative count becomes 0.
void TStringGrid::SetColCount(int n) {
    n = std::max(n, 0);
    if (n == colCount_) return;
    colCount_ = n;
    ++revision_;
}

void TStringGrid::SetRowCount(int n) {
    n = std::max(n, 0);
    if (n == rowCount_) return;
    rowCount_ = n;
    ++revision_;
}

TGridCell TGridCell::Number(double value, TNumberFormat format, char decimalSeparator) {
    TGridCell cell{FormatNumber(value, format, decimalSeparator), value, format};
    cell.decimalSeparator = decimalSeparator;
    return cell;
}

// Null for a place never stored, whatever ColCount and RowCount say. The pointer aims into rows_,
// so it must not be held across a write that may grow or reorder them.
const TStringGrid::TStoredCell* TStringGrid::Stored(int col, int row) const {
    if (row < 0 || col < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
    const auto& r = rows_[static_cast<size_t>(row)];
    if (col >= static_cast<int>(r.size())) return nullptr;
    return &r[static_cast<size_t>(col)];
}

// The separator goes back with a derived text but not with a given one, so SetCell stores either
// copy in the kind it came from.
TGridCell TStringGrid::Unpacked(const TStoredCell& cell) const {
    const TNumberFormat format{cell.precision, cell.decimals};
    switch (cell.kind) {
        case TStoredCell::Empty: return {};
        case TStoredCell::Text: return {texts_[cell.text]};
        case TStoredCell::Number: return TGridCell::Number(cell.number, format, cell.separator);
        case TStoredCell::NumberWithText: return {texts_[cell.text], cell.number, format};
    }
    return {};
}

std::string TStringGrid::Cell(int col, int row) const {
    const TStoredCell* cell = Stored(col, row);
    if (!cell) return {};
    if (cell->kind == TStoredCell::Number)
        return FormatNumber(cell->number, {cell->precision, cell->decimals}, cell->separator);
    return texts_[cell->text];
}

std::optional<TGridCell> TStringGrid::NumberCell(int col, int row) const {
    const TStoredCell* cell = Stored(col, row);
    if (!cell || (cell->kind != TStoredCell::Number && cell->kind != TStoredCell::NumberWithText)) return std::nullopt;
    return Unpacked(*cell);
}

uint32_t TStringGrid::TextIndex(const std::string& text) {
    if (text.empty()) return 0;
    // The next free index is offered, but a text already known keeps its own: with 5 texts held, a
    // new one gets index 5.
    const auto [it, added] = textIndex_.try_emplace(text, static_cast<uint32_t>(texts_.size()));
    if (added) texts_.push_back(text);
    return it->second;
}

void TStringGrid::SweepTexts() {
    // Texts no cell shows any more go, once they are as many again as at the
    // last sweep: a grid rewritten many times keeps what it shows.
    if (texts_.size() < 4096 || texts_.size() < 2 * textsAtLastSweep_) return;
    std::vector<std::string> kept{std::string()};
    std::unordered_map<std::string, uint32_t> index;
    for (auto& r : rows_)
        for (TStoredCell& cell : r) {
            if (cell.text == 0) continue;
            // Texts are renumbered in the order they are met: if the first one found had index 900
            // it becomes 1, and later cells with 900 also get 1.
            const auto [it, added] = index.try_emplace(texts_[cell.text], static_cast<uint32_t>(kept.size()));
            if (added) kept.push_back(texts_[cell.text]);
            cell.text = it->second;
        }
    texts_ = std::move(kept);
    textIndex_ = std::move(index);
    textsAtLastSweep_ = texts_.size();
}

void TStringGrid::SetCell(int col, int row, const TGridCell& cell) {
    TStoredCell stored;
    if (cell.number) {
        stored.number = *cell.number;
        stored.precision = static_cast<int8_t>(cell.format.precision);
        stored.decimals = static_cast<int8_t>(cell.format.decimals);
        stored.separator = cell.decimalSeparator;
        stored.kind = cell.decimalSeparator ? TStoredCell::Number : TStoredCell::NumberWithText;
        if (!cell.decimalSeparator) stored.text = TextIndex(cell.text);
    } else if (!cell.text.empty()) {
        stored.kind = TStoredCell::Text;
        stored.text = TextIndex(cell.text);
    }
    Store(col, row, stored);
    // Only after Store: a sweep before it would not see the new cell, and the index in `stored`
    // could then point at another text.
    SweepTexts();
}

void TStringGrid::SetNumber(int col, int row, double value, TNumberFormat format, char decimalSeparator) {
    Store(col, row,
          {value, 0, TStoredCell::Number, static_cast<int8_t>(format.precision), static_cast<int8_t>(format.decimals),
           decimalSeparator});
}

void TStringGrid::Store(int col, int row, const TStoredCell& cell) {
    if (row < 0 || col < 0) return;
    const bool empty = cell.kind == TStoredCell::Empty;
    if (row >= static_cast<int>(rows_.size())) {
        // Clearing a place that was never stored takes no memory and leaves the revision alone.
        if (empty) return;
        rows_.resize(static_cast<size_t>(row) + 1);
    }
    auto& r = rows_[static_cast<size_t>(row)];
    if (col >= static_cast<int>(r.size())) {
        if (empty) return;
        // A row's first cell makes room for all its columns: one allocation,
        // not one for each wider column (a stem list has a row per stem).
        if (r.empty()) r.reserve(std::max(static_cast<size_t>(colCount_), static_cast<size_t>(col) + 1));
        r.resize(static_cast<size_t>(col) + 1);
    }
    TStoredCell& stored = r[static_cast<size_t>(col)];
    if (stored == cell) return;
    stored = cell;
    ++revision_;
}

// `order` must name each row of the block it reorders once: rows are moved out, so one named twice
// would arrive empty the second time. With first 1 and order {3, 1, 2}, row 1 gets the old row 3,
// row 2 the old 1 and row 3 the old 2. All are taken out before any is put back, or the old row 1
// would be overwritten before it reached row 2.
void TStringGrid::PermuteRows(int first, const std::vector<int>& order) {
    if (order.empty()) return;
    const size_t end = static_cast<size_t>(first) + order.size();
    if (rows_.size() < end) rows_.resize(end);
    std::vector<std::vector<TStoredCell>> moved;
    moved.reserve(order.size());
    for (int from : order) moved.push_back(std::move(rows_[static_cast<size_t>(from)]));
    for (size_t i = 0; i < moved.size(); ++i) rows_[static_cast<size_t>(first) + i] = std::move(moved[i]);
    if (!rowTags_.empty()) {
        // Tags may cover fewer rows than the cells do, so they are first filled up with -1 to
        // reach both the highest source row and the end of the block.
        const size_t rows = std::max(end, static_cast<size_t>(*std::max_element(order.begin(), order.end())) + 1);
        if (rowTags_.size() < rows) rowTags_.resize(rows, -1);
        std::vector<int64_t> tags;
        tags.reserve(order.size());
        for (int from : order) tags.push_back(rowTags_[static_cast<size_t>(from)]);
        std::copy(tags.begin(), tags.end(), rowTags_.begin() + first);
    }
    ++revision_;
}

int64_t TStringGrid::RowTag(int row) const {
    return row >= 0 && static_cast<size_t>(row) < rowTags_.size() ? rowTags_[static_cast<size_t>(row)] : -1;
}

void TStringGrid::SetRowTag(int row, int64_t tag) {
    if (row < 0) return;
    if (static_cast<size_t>(row) >= rowTags_.size()) rowTags_.resize(static_cast<size_t>(row) + 1, -1);
    rowTags_[static_cast<size_t>(row)] = tag;
}

int TStringGrid::ColWidth(int col) const {
    if (col >= 0 && col < static_cast<int>(colWidths_.size())) return colWidths_[static_cast<size_t>(col)];
    return defaultColWidth_;
}

void TStringGrid::SetColWidth(int col, int width) {
    if (col < 0) return;
    if (col >= static_cast<int>(colWidths_.size())) colWidths_.resize(static_cast<size_t>(col) + 1, defaultColWidth_);
    int& shown = colWidths_[static_cast<size_t>(col)];
    if (shown == width) return;
    shown = width;
    ++revision_;
}

// Cells outside ColCount and RowCount do not count: with 3 columns, a row filled only in column 5
// is passed over. A result of 0 means that only the header row holds something.
int TStringGrid::LastUsedRow() const {
    int last = std::min(rowCount_, static_cast<int>(rows_.size())) - 1;
    for (; last >= 0; --last) {
        const auto& r = rows_[static_cast<size_t>(last)];
        const int cols = std::min(colCount_, static_cast<int>(r.size()));
        for (int c = 0; c < cols; ++c)
            if (r[static_cast<size_t>(c)].kind != TStoredCell::Empty) return last;
    }
    return -1;
}

std::vector<std::string> TStringGrid::Row(int row) const {
    std::vector<std::string> out(static_cast<size_t>(colCount_));
    for (int c = 0; c < colCount_; ++c) out[static_cast<size_t>(c)] = Cell(c, row);
    return out;
}
