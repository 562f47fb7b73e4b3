#include "export/Csv.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "analysis/OutputCatalogue.h"
#include "analysis/Translation.h"
#include "analysis/Workspace.h"
#include "export/ExportFacts.h"

namespace {

using TRows = std::vector<std::vector<std::string>>;

// The cell's number in its display format with ".", else its text.
std::string CellText(const TGridCell& cell) {
    return cell.number ? TGridCell::Number(*cell.number, cell.format, '.').text : cell.text;
}

// A chart value: the shortest decimal that reads back as the same value
// (as a float where the value is one, as most chart values are).
std::string ValueText(double value) {
    if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : value > 0 ? "Infinity" : "-Infinity";
    char text[32];
    const auto single = static_cast<float>(value);
    const auto end = static_cast<double>(single) == value ? std::to_chars(text, text + sizeof text, single).ptr
                                                           : std::to_chars(text, text + sizeof text, value).ptr;
    return {text, end};
}

TRows GridRows(const std::string& name, const TStringGrid& grid) {
    // Rows up to the last with a filled cell, as the command-line tool prints them.
    int last = 0;
    for (int r = 0; r < grid.RowCount(); ++r)
        for (int c = 0; c < grid.ColCount(); ++c)
            if (!grid.Cell(c, r).empty()) last = r;
    TRows rows;
    for (int r = 0; r <= last && r < grid.RowCount(); ++r) {
        std::vector<std::string>& row = rows.emplace_back();
        for (int c = 0; c < grid.ColCount(); ++c) {
            const TGridCell* number = grid.NumberCell(c, r);
            if (LeftEmptyInExports(name, grid, c, r))
                row.emplace_back();
            else if (number)
                row.push_back(CellText(*number));
            else  // headings and rows' labels in the interface language
                row.push_back(r == 0 || c == 0 ? Tr("hpr", grid.Cell(c, r)) : grid.Cell(c, r));
        }
    }
    return rows;
}

TRows ChartRows(const TChartDecl& chart, const TWorkspace& ws) {
    TRows rows{{"series", "x", "y", "label"}};
    for (const TSeriesDecl& decl : ws.SeriesOf(chart.name)) {
        const TChartSeries& series = ws.Series(decl.name);
        const std::string title = series.ShownTitle().empty() ? decl.name : Tr("hpr", series.ShownTitle());
        for (const TSeriesPoint& p : series.Points())
            rows.push_back({title, ValueText(p.x), ValueText(p.y), Tr("hpr", p.label)});
    }
    return rows;
}

TRows FactRows(const TExportFacts& facts) {
    TRows rows{{"Setting", "Value"}};
    for (const TFact& fact : facts.facts) rows.push_back({fact.label, fact.value});
    for (const TFileFact& file : facts.files)
        rows.push_back({"File read", file.name + " (" + file.machine + ", " + file.creationDate + ", " +
                                         std::to_string(file.stems) + " stems)"});
    for (const TRefusedFact& file : facts.refused) rows.push_back({"File not read", file.name + ": " + file.reason});
    for (const std::string& notice : facts.notices) rows.push_back({"Message while opening", notice});
    return rows;
}

// With `quoteFormulas`, a text a spreadsheet would run as a formula is written as text.
std::string WriteRows(const std::filesystem::path& path, const TRows& rows, bool quoteFormulas) {
    std::ofstream out(path, std::ios::binary);
    for (const auto& row : rows) {
        for (size_t c = 0; c < row.size(); ++c)
            out << (c ? "," : "") << CsvField(quoteFormulas ? SpreadsheetText(row[c]) : row[c]);
        out << "\r\n";
    }
    out.close();
    if (!out) return path.string() + ": the file could not be written";
    return {};
}

// A grid's rows, the triangle grid with every analysed stem; throws when the
// triangles cannot be listed.
TRows OutputGridRows(const TWorkspace& ws, const TGridDecl& grid) {
    if (grid.source != TOutputSource::Browser) return GridRows(grid.name, ws.Grid(grid.name));
    TRows rows;
    for (const auto& cells : AllTriangleRows(ws)) {
        std::vector<std::string>& row = rows.emplace_back();
        for (const TGridCell& cell : cells) row.push_back(CellText(cell));
    }
    return rows;
}

}  // namespace

std::string WriteOutputCsv(const TWorkspace& ws, const std::string& output, const std::string& path) {
    for (const TGridDecl& grid : Outputs().grids)
        if (grid.name == output)
            return WriteRows(path, GridRows(grid.name, ws.Grid(grid.name)), ws.csvQuoteFormulaTexts);
    if (const TChartDecl* chart = Outputs().Chart(output))
        return WriteRows(path, ChartRows(*chart, ws), ws.csvQuoteFormulaTexts);
    return path + ": no grid or chart named " + output;
}

std::string SpreadsheetText(const std::string& text) {
    if (text.size() < 2 || std::string_view("=+-@").find(text[0]) == std::string_view::npos) return text;
    double number = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data() + (text[0] == '+'), end, number);
    if (ec == std::errc() && ptr == end) return text;  // a number, as a spreadsheet reads it
    return "'" + text;
}

std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string CsvFileName(const std::string& sheet) {
    std::string name;
    bool gap = false;
    for (char c : sheet) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x80 && std::isalnum(u)) {
            if (gap && !name.empty()) name += '-';
            name += static_cast<char>(std::tolower(u));
            gap = false;
        } else {
            gap = true;
        }
    }
    return name + ".csv";
}

std::string WriteCsvFiles(const TWorkspace& ws, const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return folder + ": " + ec.message();
    const std::filesystem::path dir(folder);
    const bool quote = ws.csvQuoteFormulaTexts;
    if (std::string error = WriteRows(dir / "settings.csv", FactRows(CollectExportFacts(ws)), quote); !error.empty())
        return error;
    const bool perWeek = ws.RadioGroup1ItemIndex == 1;
    for (const TGridDecl& grid : Outputs().grids) {
        if (!ws.Shows(grid.source)) continue;
        TRows rows;
        try {
            rows = OutputGridRows(ws, grid);
        } catch (const std::exception& e) {
            return folder + ": the triangles could not be listed: " + e.what();
        }
        if (std::string error = WriteRows(dir / CsvFileName(SheetName(grid.sheet, perWeek)), rows, quote);
            !error.empty())
            return error;
    }
    for (const TChartDecl& chart : Outputs().charts) {
        if (!ws.Shows(chart.source)) continue;
        if (std::string error = WriteRows(dir / CsvFileName(SheetName(chart.sheet, perWeek)), ChartRows(chart, ws), quote);
            !error.empty())
            return error;
    }
    return {};
}
