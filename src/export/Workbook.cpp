/*
 * Turns a workspace's results into an xlsx workbook through libxlsxwriter, one sheet at a time.
 * WriteWorkbook starts the book, then the writers below fill a settings sheet, a sheet per shown
 * grid and a sheet per shown chart through TSheet, which wraps the library's cell calls. The
 * sheets share one map of cell formats and each keeps its own column widths. Those widths are
 * applied once the cells are written, and closing the book comes last, since that writes the file
 * and frees what the sheets point to.
 */
#include "export/Workbook.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <vector>

#include "analysis/OutputCatalogue.h"
#include "analysis/Translation.h"
#include "analysis/Workspace.h"
#include "export/ExportFacts.h"

namespace {

// Limits in spreadsheet width units, roughly characters: a 3-character column would get 3 + 2 = 5
// and is raised to 6, a 70-character one is held at 60.
constexpr double kMinWidth = 6;
constexpr double kMaxWidth = 60;

// Characters of a UTF-8 text, for column widths.
size_t CharCount(const std::string& text) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so "Å", two bytes, counts
    // as one.
    return static_cast<size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The spreadsheet's number format that shows a number as the grid does.
std::string SpreadsheetFormat(TNumberFormat format) {
    // Only the decimals reach the spreadsheet, 2 giving "0.00"; the significant digits must
    // already be in the value. With precision 3 and 1 decimal the grid shows 123.46 as "123.0",
    // while "0.0" alone would show 123.5, so grid cells pass through ShownValue first.
    if (format.precision == 0) return "General";
    return format.decimals > 0 ? "0." + std::string(static_cast<size_t>(format.decimals), '0') : "0";
}

// One sheet being written: remembers the widest text of each column.
class TSheet {
public:
    TSheet(lxw_workbook* book, const std::string& name, std::map<std::string, lxw_format*>& formats)
        : book_(book), sheet_(workbook_add_worksheet(book, name.c_str())), formats_(formats) {}

    // An empty text writes no cell and leaves the column's width alone.
    void Text(int row, int col, const std::string& text, bool header = false) {
        if (text.empty()) return;
        worksheet_write_string(sheet_, Row(row), Col(col), text.c_str(), header ? Format("bold") : nullptr);
        Widen(col, CharCount(text));
    }
    // NaN and infinities have no numeric form in an xlsx cell, so the cell stays empty. The caller
    // passes the length of the displayed text because the width can't be told from the value; an
    // empty format means the default one.
    void Number(int row, int col, double value, const std::string& format, size_t shownChars) {
        if (!std::isfinite(value)) return;
        worksheet_write_number(sheet_, Row(row), Col(col), value, format.empty() ? nullptr : Format(format));
        Widen(col, shownChars);
    }
    // A grid's cell: its number where it holds one, shown as the grid shows it.
    void Cell(int row, int col, const TStringGrid& grid, int gridCol, int gridRow) {
        const std::string& text = grid.Cell(gridCol, gridRow);
        if (const std::optional<TGridCell> cell = grid.NumberCell(gridCol, gridRow))
            Number(row, col, ShownValue(*cell->number, cell->format), SpreadsheetFormat(cell->format), CharCount(text));
        else
            Text(row, col, text);
    }
    // A cell of a grid row not in any grid.
    void Cell(int row, int col, const TGridCell& cell) {
        if (cell.number)
            Number(row, col, ShownValue(*cell.number, cell.format), SpreadsheetFormat(cell.format), CharCount(cell.text));
        else
            Text(row, col, cell.text);
    }
    // Takes a count of rows to keep in view, so 1 holds row 0.
    void FreezeRows(int rows) { worksheet_freeze_panes(sheet_, Row(rows), 0); }
    // Call after the last cell is written, as later cells would not count. A column skipped
    // between written ones has width 0 here and gets the minimum.
    void FitColumns() {
        for (size_t c = 0; c < widths_.size(); ++c) {
            const double width = std::clamp(static_cast<double>(widths_[c]) + 2, kMinWidth, kMaxWidth);
            worksheet_set_column(sheet_, Col(static_cast<int>(c)), Col(static_cast<int>(c)), width, nullptr);
        }
    }

private:
    static lxw_row_t Row(int row) { return static_cast<lxw_row_t>(row); }
    static lxw_col_t Col(int col) { return static_cast<lxw_col_t>(col); }
    void Widen(int col, size_t chars) {
        const auto c = static_cast<size_t>(col);
        if (widths_.size() <= c) widths_.resize(c + 1, 0);
        widths_[c] = std::max(widths_[c], chars);
    }
    // Creates a format on first use and reuses it across the workbook's sheets. The reference into
    // the map matters: a new key starts as null, and assigning through it stores the format.
    // "bold" is the one key that is not a number format.
    lxw_format* Format(const std::string& key) {
        lxw_format*& format = formats_[key];
        if (!format) {
            format = workbook_add_format(book_);
            if (key == "bold")
                format_set_bold(format);
            else
                format_set_num_format(format, key.c_str());
        }
        return format;
    }

    lxw_workbook* book_;
    lxw_worksheet* sheet_;
    // Owned by WriteWorkbook and shared by its sheets, so it must outlive them.
    std::map<std::string, lxw_format*>& formats_;
    std::vector<size_t> widths_;
};

// Stacks up to four tables in one sheet with a running row. The last cell of each line advances
// it, even when that cell turns out empty, so lines stay aligned.
void WriteFacts(TSheet& sheet, const TExportFacts& facts) {
    int row = 0;
    sheet.Text(row, 0, "Setting", true);
    sheet.Text(row++, 1, "Value", true);
    for (const TFact& fact : facts.facts) {
        sheet.Text(row, 0, fact.label);
        if (fact.number)
            sheet.Number(row++, 1, *fact.number, SpreadsheetFormat(fact.format), CharCount(fact.value));
        else
            sheet.Text(row++, 1, fact.value);
    }
    // Leaves a blank row: with three facts in rows 1 to 3, row 4 stays empty and the file headings
    // land in row 5.
    ++row;
    const char* headers[] = {"File", "Machine", "Creation date", "Stems"};
    for (int c = 0; c < 4; ++c) sheet.Text(row, c, headers[c], true);
    ++row;
    for (const TFileFact& file : facts.files) {
        sheet.Text(row, 0, file.name);
        sheet.Text(row, 1, file.machine);
        sheet.Text(row, 2, file.creationDate);
        sheet.Number(row++, 3, static_cast<double>(file.stems), "0", std::to_string(file.stems).size());
    }
    if (!facts.refused.empty()) {
        ++row;
        sheet.Text(row, 0, "File not read", true);
        sheet.Text(row++, 1, "Reason", true);
        for (const TRefusedFact& file : facts.refused) {
            sheet.Text(row, 0, file.name);
            sheet.Text(row++, 1, file.reason);
        }
    }
    if (!facts.notices.empty()) {
        ++row;
        sheet.Text(row++, 0, "Messages while opening", true);
        for (const std::string& notice : facts.notices) sheet.Text(row++, 0, notice);
    }
    sheet.FreezeRows(1);
}

// The grid as shown, but for the cells exports leave empty; the raw data per
// stem adds whose stem each row is.
void WriteGrid(TSheet& sheet, const TStringGrid& grid, const std::string& name, const std::vector<TStemOwner>& owners) {
    const int cols = UsedColumns(grid);
    for (int row = 0; row < grid.RowCount(); ++row)
        for (int col = 0; col < cols; ++col) {
            if (row == 0) {
                sheet.Text(row, col, Tr("hpr", grid.Cell(col, row)), true);
                continue;
            }
            // A row's label in the interface language, where it has one.
            if (col == 0) {
                // Only a label that translation changes is written here as text; others fall
                // through, so a number in the first column stays a number.
                const std::string label = Tr("hpr", grid.Cell(col, row));
                if (label != grid.Cell(col, row)) {
                    sheet.Text(row, col, label);
                    continue;
                }
            }
            if (!LeftEmptyInExports(name, grid, col, row)) sheet.Cell(row, col, grid, col, row);
        }
    if (name == "sgData") {
        for (size_t c = 0; c < kStemOwnerHeader.size(); ++c)
            sheet.Text(0, cols + static_cast<int>(c), kStemOwnerHeader[c], true);
        for (int row = 1; row < grid.RowCount(); ++row) {
            // The row's tag, not its position, is the index into owners; rows whose tag is
            // negative or past the end get no owner cells.
            const int64_t stem = grid.RowTag(row);
            if (stem < 0 || static_cast<size_t>(stem) >= owners.size()) continue;
            const TStemOwner& owner = owners[static_cast<size_t>(stem)];
            sheet.Text(row, cols, owner.harvester);
            sheet.Text(row, cols + 1, owner.file);
            sheet.Text(row, cols + 2, owner.week);
        }
    }
    sheet.FreezeRows(1);
}

// Every analysed stem's triangles; a text when they could not be listed.
std::string WriteAllTriangles(TSheet& sheet, const TWorkspace& ws) {
    // The rows are fetched before any cell is written, and a failure becomes a text instead of
    // ending the export, so the other sheets are still written.
    try {
        const auto rows = AllTriangleRows(ws);
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c) {
                if (r == 0)
                    sheet.Text(0, static_cast<int>(c), rows[r][c].text, true);
                else
                    sheet.Cell(static_cast<int>(r), static_cast<int>(c), rows[r][c]);
            }
    } catch (const std::exception& e) {
        return e.what();
    }
    sheet.FreezeRows(1);
    return {};
}

// The chart's title, then per series its title over the columns x, y and
// label; bars of shares add each bar's share of its stack, which is what the
// chart shows (y is the volume, m3sub).
void WriteChart(TSheet& sheet, const TChartDecl& chart, const TWorkspace& ws) {
    const auto titles = ws.charts.find(chart.name);
    sheet.Text(0, 0, Tr("hpr", titles != ws.charts.end() ? titles->second.Title : chart.titles.Title), true);
    const std::vector<TSeriesDecl> decls = ws.SeriesOf(chart.name);
    // Summed over the share series before any is written, because the first one's shares already
    // need the full stack. Bars of 30 and 10 at the same x give 75.0 and 25.0.
    std::map<double, double> stacks;  // x -> the sum of the shares' bars there
    for (const TSeriesDecl& decl : decls)
        if (decl.kind == TSeriesKind::PercentBars)
            for (const TSeriesPoint& p : ws.Series(decl.name).Points()) stacks[p.x] += p.y;
    int col = 0;
    for (const TSeriesDecl& decl : decls) {
        const TChartSeries& series = ws.Series(decl.name);
        const bool shares = decl.kind == TSeriesKind::PercentBars;
        sheet.Text(1, col, series.ShownTitle().empty() ? decl.name : Tr("hpr", series.ShownTitle()), true);
        sheet.Text(2, col, "x", true);
        sheet.Text(2, col + 1, "y", true);
        sheet.Text(2, col + 2, "label", true);
        if (shares) sheet.Text(2, col + 3, "share (%)", true);
        int row = 3;
        for (const TSeriesPoint& p : series.Points()) {
            sheet.Number(row, col, ShortestOfFloat(p.x), "", 8);
            sheet.Number(row, col + 1, ShortestOfFloat(p.y), "", 8);
            // A stack without a positive sum gets no share, which also avoids dividing by zero.
            if (shares && stacks[p.x] > 0) sheet.Number(row, col + 3, 100 * p.y / stacks[p.x], "0.0", 6);
            sheet.Text(row++, col + 2, Tr("hpr", p.label));
        }
        // Moves past this series' block: after a share series in columns 0 to 3 the next starts at
        // 4.
        col += shares ? 4 : 3;
    }
    sheet.FreezeRows(3);
}

}  // namespace

std::string WriteWorkbook(const TWorkspace& ws, const std::string& path) {
    lxw_workbook* book = workbook_new(path.c_str());
    if (!book) return path + ": the workbook could not be started";
    std::map<std::string, lxw_format*> formats;
    std::vector<TSheet> sheets;
    // An upper bound: the settings sheet plus each declared output, though those not shown are
    // skipped.
    sheets.reserve(1 + Outputs().grids.size() + Outputs().charts.size());

    const bool perWeek = ws.PerWeek();
    sheets.emplace_back(book, "Settings", formats);
    WriteFacts(sheets.back(), CollectExportFacts(ws));
    std::string problem;
    const std::vector<TStemOwner> owners = StemOwners(ws);
    for (const TGridDecl& grid : Outputs().grids) {
        if (!ws.Shows(grid.source)) continue;
        sheets.emplace_back(book, SheetName(grid.sheet, perWeek), formats);
        if (grid.source == TOutputSource::Browser)
            problem = WriteAllTriangles(sheets.back(), ws);
        else
            WriteGrid(sheets.back(), ws.Grid(grid.name), grid.name, owners);
    }
    for (const TChartDecl& chart : Outputs().charts) {
        if (!ws.Shows(chart.source)) continue;
        sheets.emplace_back(book, SheetName(chart.sheet, perWeek), formats);
        WriteChart(sheets.back(), chart, ws);
    }
    for (TSheet& sheet : sheets) sheet.FitColumns();

    // The file is written only now, and the book, its sheets and formats are freed with it, so no
    // TSheet may be used afterwards. A write error is returned ahead of a triangle problem; the
    // latter is reported although the file exists with its other sheets.
    const lxw_error error = workbook_close(book);
    if (error != LXW_NO_ERROR) return path + ": " + lxw_strerror(error);
    if (!problem.empty()) return path + ": the triangles could not be listed: " + problem;
    return {};
}
