#include "export/Csv.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string_view>

#include "analysis/OutputCatalogue.h"
#include "analysis/Translation.h"
#include "analysis/Workspace.h"
#include "export/ExportFacts.h"

namespace {

using TRows = std::vector<std::vector<std::string>>;

// The cell's number as the workbook holds it (the significant digits its
// display format shows, not rounded to its decimals), with ".", else its text.
std::string CellText(const TGridCell& cell) {
    if (!cell.number) return cell.text;
    const double value = ShownValue(*cell.number, cell.format);
    if (!std::isfinite(value)) return cell.text;
    char text[400];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
    return {text, end};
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

// The grid's rows up to the last with a filled cell and its columns up to the
// last used one; the raw data per stem adds whose stem each row is.
TRows GridRows(const std::string& name, const TStringGrid& grid, const std::vector<TStemOwner>* owners) {
    const int last = grid.LastUsedRow();
    const int cols = UsedColumns(grid);
    TRows rows;
    for (int r = 0; r <= last; ++r) {
        std::vector<std::string>& row = rows.emplace_back();
        for (int c = 0; c < cols; ++c) {
            const std::optional<TGridCell> number = grid.NumberCell(c, r);
            if (LeftEmptyInExports(name, grid, c, r))
                row.emplace_back();
            else if (number)
                row.push_back(CellText(*number));
            else  // headings and rows' labels in the interface language
                row.push_back(r == 0 || c == 0 ? Tr("hpr", grid.Cell(c, r)) : grid.Cell(c, r));
        }
        if (!owners) continue;
        if (r == 0) {
            row.insert(row.end(), kStemOwnerHeader.begin(), kStemOwnerHeader.end());
            continue;
        }
        const int64_t stem = grid.RowTag(r);
        if (stem >= 0 && static_cast<size_t>(stem) < owners->size()) {
            const TStemOwner& owner = (*owners)[static_cast<size_t>(stem)];
            row.insert(row.end(), {owner.harvester, owner.file, owner.week});
        } else {
            row.insert(row.end(), kStemOwnerHeader.size(), std::string());
        }
    }
    return rows;
}

// The grid's rows; the raw data per stem with its owner columns.
TRows GridRows(const TWorkspace& ws, const std::string& name) {
    if (name != "sgData") return GridRows(name, ws.Grid(name), nullptr);
    const std::vector<TStemOwner> owners = StemOwners(ws);
    return GridRows(name, ws.Grid(name), &owners);
}

// A row per point of each series; a chart of bars names each bar's class
// ("20-24", "2024 V. 10", "Medel") and, stacked to 100 %, its share.
TRows ChartRows(const TChartDecl& chart, const TWorkspace& ws) {
    const std::vector<TSeriesDecl> decls = ws.SeriesOf(chart.name);
    const bool bars = Outputs().IsBarChart(chart.name);
    std::map<double, double> stacks;  // x -> the sum of the shares' bars there
    for (const TSeriesDecl& decl : decls)
        if (decl.kind == TSeriesKind::PercentBars)
            for (const TSeriesPoint& p : ws.Series(decl.name).Points()) stacks[p.x] += p.y;
    const bool shares = !stacks.empty();
    TRows rows{bars ? std::vector<std::string>{"series", "class", "y"} : std::vector<std::string>{"series", "x", "y", "label"}};
    if (shares) rows[0].push_back("share (%)");
    for (const TSeriesDecl& decl : decls) {
        const TChartSeries& series = ws.Series(decl.name);
        const std::string title = series.ShownTitle().empty() ? decl.name : Tr("hpr", series.ShownTitle());
        for (const TSeriesPoint& p : series.Points()) {
            if (!bars) {
                rows.push_back({title, ValueText(p.x), ValueText(p.y), Tr("hpr", p.label)});
                continue;
            }
            rows.push_back({title, Tr("hpr", ClassOfBar(series, p, ws.weekLabels)), ValueText(p.y)});
            if (shares) rows.back().push_back(stacks[p.x] > 0 ? ValueText(100 * p.y / stacks[p.x]) : "");
        }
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
    if (grid.source != TOutputSource::Browser) return GridRows(ws, grid.name);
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
        if (grid.name == output) return WriteRows(path, GridRows(ws, grid.name), ws.csvQuoteFormulaTexts);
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
    const bool perWeek = ws.PerWeek();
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
