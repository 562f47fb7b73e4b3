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
#include <unordered_map>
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
    // Set when `text` is `number` written in `format` with this decimal sign:
    // a grid then keeps the number alone and writes its text when asked.
    char decimalSeparator = 0;

    // A number cell, its text written in `format`.
    static TGridCell Number(double value, TNumberFormat format, char decimalSeparator);
    bool operator==(const TGridCell& o) const { return text == o.text && number == o.number && format == o.format; }
};

class TStringGrid {
public:
    TStringGrid(std::string name, int colCount, int rowCount, int defaultColWidth = 64);

    const std::string& Name() const { return name_; }
    int ColCount() const { return colCount_; }
    int RowCount() const { return rowCount_; }
    void SetColCount(int n);
    void SetRowCount(int n);

    std::string Cell(int col, int row) const;  // empty outside the stored cells
    void SetCell(int col, int row, const TGridCell& cell);  // a text, or a number with its text
    void SetNumber(int col, int row, double value, TNumberFormat format, char decimalSeparator);
    // The number a cell shows, with its format and text; none for a text or empty cell.
    std::optional<TGridCell> NumberCell(int col, int row) const;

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

    // A cell as kept: 16 bytes, since a stem list keeps ten a stem. A number
    // keeps its value and format and is written when read; a text is an
    // index into texts_, where each distinct text of the grid is kept once.
    struct TStoredCell {
        enum Kind : uint8_t { Empty, Text, Number, NumberWithText };
        double number = 0;
        uint32_t text = 0;  // into texts_; 0 is the empty text
        Kind kind = Empty;
        int8_t precision = 0;
        int8_t decimals = 0;
        char separator = 0;
        bool operator==(const TStoredCell&) const = default;
    };
    const TStoredCell* Stored(int col, int row) const;
    void Store(int col, int row, const TStoredCell& cell);
    uint32_t TextIndex(const std::string& text);
    TGridCell Unpacked(const TStoredCell& cell) const;
    // rows_[row][col]; rows and columns grow on demand.
    std::vector<std::vector<TStoredCell>> rows_;
    std::vector<int64_t> rowTags_;
    std::vector<std::string> texts_{std::string()};
    std::unordered_map<std::string, uint32_t> textIndex_;
    size_t textsAtLastSweep_ = 1;
    void SweepTexts();
};
