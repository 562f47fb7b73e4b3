#pragma once
// A string grid as the windows show it: ColCount columns and RowCount rows of
// text cells, addressed (column, row), row 0 being the header row. A cell that
// shows a number keeps the number and its format beside its text, so sorting
// and the exports read numbers and never parse a text back.
//
// Cells may be written beyond RowCount (the calculation fills rows before it
// sets the row count); they are kept and show once RowCount grows.
//
// Revision() changes whenever the size, a cell or a column width does, so a
// view reloads a grid only when its revision moved.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "grid/DisplayFormat.h"

// A cell: the text shown, and for a number the value it shows and how.
struct TGridCell {
    TGridCell() = default;
    TGridCell(std::string t) : text(std::move(t)) {}  // a text cell
    TGridCell(const char* t) : text(t) {}
    TGridCell(std::string t, double value, TNumberFormat f) : text(std::move(t)), number(value), format(f) {}

    std::string text;
    std::optional<double> number;
    TNumberFormat format;

    // A number cell, its text written in `format`.
    static TGridCell Number(double value, TNumberFormat format, char decimalSeparator);
    bool operator==(const TGridCell&) const = default;
};

class TStringGrid {
public:
    TStringGrid(std::string name, int colCount, int rowCount, int defaultColWidth = 64);

    const std::string& Name() const { return name_; }
    int ColCount() const { return colCount_; }
    int RowCount() const { return rowCount_; }
    void SetColCount(int n);
    void SetRowCount(int n);

    const std::string& Cell(int col,
                            int row) const;            // empty outside the stored cells
    void SetCell(int col, int row, TGridCell cell);  // a text, or a number with its text
    void SetNumber(int col, int row, double value, TNumberFormat format, char decimalSeparator) {
        SetCell(col, row, TGridCell::Number(value, format, decimalSeparator));
    }
    // The number a cell shows, with its format; nullptr for a text or empty cell.
    const TGridCell* NumberCell(int col, int row) const;

    // Reorders rows first.. so that row first + i holds what row order[i] held
    // (its cells and its tag).
    void PermuteRows(int first, const std::vector<int>& order);

    // What a row stands for (a stem's index in the raw data), so that a
    // sorted grid still says whose row it is; -1 where unset.
    int64_t RowTag(int row) const;
    void SetRowTag(int row, int64_t tag);

    int ColWidth(int col) const;
    void SetColWidth(int col, int width);

    // Index of the last row below RowCount holding a non-empty cell, -1 when none.
    int LastUsedRow() const;

    // A whole row's cells in column order (ColCount of them).
    std::vector<std::string> Row(int row) const;

    uint64_t Revision() const { return revision_; }

private:
    std::string name_;
    int colCount_;
    int rowCount_;
    int defaultColWidth_;
    std::vector<int> colWidths_;
    uint64_t revision_ = 0;
    const TGridCell* Stored(int col, int row) const;
    // rows_[row][col]; rows and columns grow on demand.
    std::vector<std::vector<TGridCell>> rows_;
    std::vector<int64_t> rowTags_;
};
