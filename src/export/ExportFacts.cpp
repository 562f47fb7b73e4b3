/*
 * Gathers what the exports state besides the grids' own cells: settings and file facts, the
 * triangle rows of all analysed stems, the file and week of each stem, and numbers and bar classes
 * in the form shown. The functions read the workspace and grids without changing them. Stems,
 * calculation results and file indices are matched by position alone, so all must keep the order
 * of hprData.stem. When the files' stem counts do not add up, file names are left out rather than
 * guessed.
 */
#include "export/ExportFacts.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <ctime>

#include "Version.h"
#include "analysis/CalcResult.h"
#include "analysis/Calculation.h"
#include "analysis/FlatSections.h"
#include "analysis/Grouping.h"
#include "analysis/SettingsCatalogue.h"
#include "analysis/SpeciesClass.h"
#include "analysis/Translation.h"
#include "analysis/Workspace.h"
#include "hpr/DatesAndRounding.h"
#include "hpr/PlainText.h"

namespace {

// The species list of the left panel, in class order.

// The items of a list fact; "-" for none.
std::string ListFact(const std::vector<std::string>& items) {
    std::string text = Joined(items, "; ");
    return text.empty() ? "-" : text;
}

// Fixed with as many decimals as the text shows ("1.40": 2).
TNumberFormat FormatOfText(const std::string& text) {
    const size_t point = text.find_first_of(".,");
    if (point == std::string::npos || text.find_first_of("eE") != std::string::npos) return kWholeFormat;
    int decimals = 0;
    while (point + 1 + decimals < text.size() && std::isdigit(static_cast<unsigned char>(text[point + 1 + decimals])))
        ++decimals;
    return {kWholeFormat.precision, decimals};
}

}  // namespace

std::string DateText(double dateTime) {
    int year = 0, month = 0, day = 0;
    DecodeDate(dateTime, year, month, day);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    return text;
}

std::string LocalTimeText(long long secondsSinceEpoch) {
    const auto time = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm local{};
    localtime_r(&time, &local);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", &local);
    return text;
}

TExportFacts CollectExportFacts(const TWorkspace& ws) {
    std::vector<std::string> groups;
    for (const TGroup& group : ws.groups)
        if (group.ticked) groups.push_back(group.text);
    std::vector<std::string> species;
    for (size_t i = 0; i < kSpeciesClassNames.size(); ++i)
        if (ws.chkbxSpecies[i]) species.push_back(Tr("hpr", kSpeciesClassNames[i]));

    TExportFacts out;
    out.facts.push_back({"Program", "hprTrevald " HPRTREVALD_VERSION});
    out.facts.push_back({"Calculated at", ws.calculatedAt ? LocalTimeText(ws.calculatedAt) : "-"});
    out.facts.push_back({"First harvest date", ws.dataPeriod ? DateText((*ws.dataPeriod)[0]) : "-"});
    out.facts.push_back({"Last harvest date", ws.dataPeriod ? DateText((*ws.dataPeriod)[1]) : "-"});
    for (const TSettingDecl& setting : SettingsCatalogue()) {
        if (!ws.Shows(setting.recordedWith)) continue;
        const std::string text = setting.get(ws);
        // A list is recorded as text alone; other settings also carry the result of SettingNumber
        // and a format with the decimals shown, so "1.40" keeps its last zero.
        if (setting.form == TSettingForm::List)
            out.facts.push_back({setting.caption, ListFact(SettingEntries(text))});
        else
            out.facts.push_back({setting.caption, text, SettingNumber(setting, text), FormatOfText(text)});
    }
    out.facts.insert(out.facts.end(),
                     {
                         {"Group per machine or week", GroupingName(ws.grouping)},
                         {"Groups checked", ListFact(groups)},
                         {"Species", ListFact(species)},
                         {"Classes", ws.rbtnDBH ? "DBH" : "Stem volume (m3sub)"},
                         {"Date filter: start", DateText(ws.DatePickStart)},
                         {"Date filter: end", DateText(ws.DatePickEnd)},
                     });
    for (const TOpenedFile& file : ws.openedFiles)
        out.files.push_back({file.name, file.machine, file.creationDate, static_cast<long long>(file.stems)});
    for (const TRefusedFile& file : ws.refusedFiles) out.refused.push_back({file.name, file.reason});
    out.notices = ws.openNotices;
    return out;
}

// Picks columns 5 and 6 of "sgData" in the rows of stems not analysed; the heading row stays. A
// row is judged by its text in column 8, so the grid must hold exactly what StatusText gives.
bool LeftEmptyInExports(const std::string& gridName, const TStringGrid& grid, int col, int row) {
    constexpr int kStatusCol = 8;
    return gridName == "sgData" && row > 0 && (col == 5 || col == 6) &&
           grid.Cell(kStatusCol, row) == StatusText(TStemStatus::NotAnalyzed);
}

std::vector<std::vector<TGridCell>> AllTriangleRows(const TWorkspace& ws) {
    std::vector<std::vector<TGridCell>> rows{kTriangleGridHeader};
    const TFlatSettings settings = ws.ReadFlatSettings();
    const auto& stems = ws.hprData.stem;
    // Without a calculation this is 0 and just the header is returned; otherwise the shorter list
    // sets the bound, since both are read at the same index.
    const size_t rated = ws.lastCalc ? std::min(ws.lastCalc->stems.size(), stems.size()) : 0;
    for (size_t i = 0; i < rated; ++i) {
        const TStem& stem = stems[i];
        if (ws.lastCalc->stems[i].status == TStemStatus::NotAnalyzed) continue;
        for (const auto& section : FlatSectionsOf(stem)) {
            const TTriangle triangle = SectionTriangle(section);
            if (int64_t{section.FlatEnd} - section.FlatStart < kMinFlatLength) continue;
            if (!SectionQualifies(section, triangle, settings)) continue;
            rows.push_back(TriangleGridRow(stem.stemKey, section, triangle, ws.decimalSeparator));
        }
    }
    return rows;
}

// Lays the files' stem counts end to end: files with 3 and 2 stems give 0, 0, 0, 1, 1. Files of
// control measurements are passed over and take no places. If the total differs from the number of
// stems the result is empty, and callers must test for that before indexing.
std::vector<int> FileOfStems(const TWorkspace& ws) {
    std::vector<int> file;
    file.reserve(ws.hprData.stem.size());
    for (size_t f = 0; f < ws.openedFiles.size(); ++f)
        if (!ws.openedFiles[f].controlMeasurements)
            file.insert(file.end(), ws.openedFiles[f].stems, static_cast<int>(f));
    if (file.size() != ws.hprData.stem.size()) file.clear();
    return file;
}

const std::vector<std::string> kStemOwnerHeader{"harvester", "file", "week"};

std::vector<TStemOwner> StemOwners(const TWorkspace& ws) {
    const std::vector<int> fileOf = FileOfStems(ws);
    std::vector<TStemOwner> owners;
    owners.reserve(ws.hprData.stem.size());
    std::string lastDate, lastWeek;
    for (size_t i = 0; i < ws.hprData.stem.size(); ++i) {
        const TStem& stem = ws.hprData.stem[i];
        // A run of stems with one date parses it once, and an unreadable date leaves the week
        // empty for the whole run. The first stem is let through in any case, since its date may
        // equal the empty lastDate.
        if (i == 0 || stem.creationDate != lastDate) {
            lastDate = stem.creationDate;
            try {
                lastWeek = WeekLabel(XMLTimeStamp2DateTime(stem.creationDate.str()));
            } catch (const std::exception&) {
                lastWeek.clear();
            }
        }
        owners.push_back({stem.machKey, fileOf.empty() ? std::string() : ws.openedFiles[static_cast<size_t>(fileOf[i])].name,
                          lastWeek});
    }
    return owners;
}

// The float nearest 0.1, widened to double, is 0.10000000149011612; going through its shortest
// text gives 0.1. A double that no float holds exactly comes back unchanged.
double ShortestOfFloat(double value) {
    const auto single = static_cast<float>(value);
    if (!std::isfinite(value) || static_cast<double>(single) != value) return value;
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, single).ptr;
    double shortest = value;
    std::from_chars(text, end, shortest);
    return shortest;
}

double ShownValue(double value, TNumberFormat format) {
    if (format.precision == 0) return ShortestOfFloat(value);
    if (!std::isfinite(value)) return value;
    char text[64];
    // Scientific form has one digit before the point, hence precision - 1. With precision 3,
    // 1234.5 becomes "1.23e+03" and reads back as 1230.
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific,
                                   format.precision - 1).ptr;
    double shown = value;
    std::from_chars(text, end, shown);
    return shown;
}

// Joins a label ending in "-" with the start of the next class: with categories "20-", "24-",
// "28-" the bar at "20-" gives "20-24". The last class has no next one and keeps its label. Place
// and label must both match a category, else the bar is tried as a week.
std::string ClassOfBar(const TChartSeries& series, const TSeriesPoint& p, const std::vector<std::string>& weekLabels) {
    const auto& categories = series.Categories();
    for (size_t i = 0; i < categories.size(); ++i) {
        if (static_cast<double>(categories[i].first) != p.x || categories[i].second != p.label) continue;
        if (i + 1 < categories.size() && !p.label.empty() && p.label.back() == '-') {
            const std::string& next = categories[i + 1].second;
            return p.label + (next.empty() || next.back() != '-' ? next : next.substr(0, next.size() - 1));
        }
        return p.label;
    }
    // A week's bar stands at its place among the weeks.
    const auto at = static_cast<size_t>(p.x);
    // Here x must be a whole index into weekLabels: 2.0 picks the third week, while 2.5 falls
    // through to the point's own label.
    if (p.x >= 0 && static_cast<double>(at) == p.x && at < weekLabels.size() && !p.label.empty() && p.label.back() == '-')
        return weekLabels[at];
    return p.label;
}

int UsedColumns(const TStringGrid& grid) {
    int used = 0;
    const int rows = std::min(grid.RowCount(), grid.LastUsedRow() + 1);
    for (int r = 0; r < rows; ++r)
        for (int c = grid.ColCount() - 1; c >= used; --c)
            if (!grid.Cell(c, r).empty()) {
                used = c + 1;
                break;
            }
    return used;
}
