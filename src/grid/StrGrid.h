#pragma once
// A string grid as the windows show it: ColCount columns and RowCount rows of
// text cells, addressed (column, row), row 0 being the header row.
//
// Cells may be written beyond RowCount (the calculation fills rows before it
// sets the row count); they are kept and show once RowCount grows.
//
// Revision() changes whenever the size, a cell or a column width does, so a
// view reloads a grid only when its revision moved.

#include <cstdint>
#include <string>
#include <vector>

class TStringGrid {
public:
    TStringGrid(std::string name, int colCount, int rowCount, int defaultColWidth = 64);

    const std::string& Name() const { return name_; }
    int ColCount() const { return colCount_; }
    int RowCount() const { return rowCount_; }
    void SetColCount(int n);
    void SetRowCount(int n);

    const std::string& Cell(int col, int row) const;  // empty outside the stored cells
    void SetCell(int col, int row, std::string text);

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
    // rows_[row][col]; rows and columns grow on demand.
    std::vector<std::vector<std::string>> rows_;
};
