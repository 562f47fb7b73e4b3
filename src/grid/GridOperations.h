#pragma once
// Operations on string grids: copy as text, clear a range, sort by a column.

#include <optional>
#include <string>
#include <string_view>

#include "grid/StrGrid.h"

// The text the copy buttons put on the clipboard: TAB between cells, CR LF
// after every row. A cell that reads as a number (a digit first, or a sign
// and a digit) has every "." and "," written as `decimalSeparator`, so a copy
// holds one decimal sign, negative numbers included.
std::string CopyAllStrGrd(const TStringGrid& StrGrd, char decimalSeparator);

// Empties columns c1..c2 of rows r1..r2 (both ends included).
void ClearStrGrd(TStringGrid& StrGrd, int c1, int r1, int c2, int r2);

// Sorts the data rows (1..RowCount-1) by column ThatCol as text,
// case-insensitively in the user's collation.
void SortingStringGridAlfa(TStringGrid& GenStrGrid, int ThatCol, bool AscendingOrder);

// Sorts the data rows by column ThatCol: by value when every non-empty cell
// of the column holds a number, else as SortingStringGridAlfa.
// Rows with equal keys, and rows with an empty key, are placed as there.
void SortingStringGrid(TStringGrid& GenStrGrid, int ThatCol, bool AscendingOrder);
