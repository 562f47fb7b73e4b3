#include "grid/StrGrid.h"

#include <algorithm>
#include <utility>

namespace {
const std::string kEmpty;
}

TStringGrid::TStringGrid(std::string name, int colCount, int rowCount, int defaultColWidth)
    : name_(std::move(name)), colCount_(colCount), rowCount_(rowCount), defaultColWidth_(defaultColWidth) {}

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
    return {FormatNumber(value, format, decimalSeparator), value, format};
}

const TGridCell* TStringGrid::Stored(int col, int row) const {
    if (row < 0 || col < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
    const auto& r = rows_[static_cast<size_t>(row)];
    if (col >= static_cast<int>(r.size())) return nullptr;
    return &r[static_cast<size_t>(col)];
}

const std::string& TStringGrid::Cell(int col, int row) const {
    const TGridCell* cell = Stored(col, row);
    return cell ? cell->text : kEmpty;
}

const TGridCell* TStringGrid::NumberCell(int col, int row) const {
    const TGridCell* cell = Stored(col, row);
    return cell && cell->number ? cell : nullptr;
}

void TStringGrid::SetCell(int col, int row, TGridCell cell) {
    if (row < 0 || col < 0) return;
    const bool empty = cell.text.empty() && !cell.number;
    if (row >= static_cast<int>(rows_.size())) {
        if (empty) return;
        rows_.resize(static_cast<size_t>(row) + 1);
    }
    auto& r = rows_[static_cast<size_t>(row)];
    if (col >= static_cast<int>(r.size())) {
        if (empty) return;
        // A row's first cell makes room for all its columns: one allocation,
        // not one for each wider column (a stem list has 100000 rows).
        if (r.empty()) r.reserve(std::max(static_cast<size_t>(colCount_), static_cast<size_t>(col) + 1));
        r.resize(static_cast<size_t>(col) + 1);
    }
    TGridCell& stored = r[static_cast<size_t>(col)];
    if (stored == cell) return;
    stored = std::move(cell);
    ++revision_;
}

void TStringGrid::PermuteRows(int first, const std::vector<int>& order) {
    if (order.empty()) return;
    const size_t end = static_cast<size_t>(first) + order.size();
    if (rows_.size() < end) rows_.resize(end);
    std::vector<std::vector<TGridCell>> moved;
    moved.reserve(order.size());
    for (int from : order) moved.push_back(std::move(rows_[static_cast<size_t>(from)]));
    for (size_t i = 0; i < moved.size(); ++i) rows_[static_cast<size_t>(first) + i] = std::move(moved[i]);
    if (!rowTags_.empty()) {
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

int TStringGrid::LastUsedRow() const {
    int last = std::min(rowCount_, static_cast<int>(rows_.size())) - 1;
    for (; last >= 0; --last) {
        const auto& r = rows_[static_cast<size_t>(last)];
        const int cols = std::min(colCount_, static_cast<int>(r.size()));
        for (int c = 0; c < cols; ++c)
            if (!r[static_cast<size_t>(c)].text.empty()) return last;
    }
    return -1;
}

std::vector<std::string> TStringGrid::Row(int row) const {
    std::vector<std::string> out(static_cast<size_t>(colCount_));
    for (int c = 0; c < colCount_; ++c) out[static_cast<size_t>(c)] = Cell(c, row);
    return out;
}
