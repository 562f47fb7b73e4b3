// The tidy tables of hprtrevald: the calculation's numbers per stem from its
// result object and the reader's data, never from the grids' texts; the
// outputs per group, class and week from the output catalogue, so that an
// output declared there reaches Python with no code here.

#include "Tables.h"

#include <cctype>
#include <cmath>
#include <exception>
#include <limits>
#include <map>
#include <optional>

#include "Columns.h"
#include "analysis/CalcResult.h"
#include "analysis/Calculation.h"
#include "analysis/FlatSections.h"
#include "analysis/OutputCatalogue.h"
#include "analysis/SpeciesClass.h"
#include "analysis/Translation.h"
#include "analysis/UserInterface.h"
#include "analysis/Workspace.h"
#include "cli/WorkspaceArgs.h"
#include "export/ExportFacts.h"
#include "hpr/DatesAndRounding.h"
#include "hpr/PlainText.h"

namespace py = pybind11;

namespace {

// Builds the tidy tables, one row per stem, group, section, measured diameter, chart point or grid
// number. CalcTables serves a calculated workspace: it joins the stems with the result's rows and
// then walks the output catalogue for grids and charts. AddDocumentTables serves a file that has
// just been read, and must analyse the stems itself before their flat sections can be listed.
// OpenSettingsOf supplies the settings for that analysis. Values that do not apply become NaN or
// an empty text, so that the columns of a table keep equal lengths.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kUnixEpoch = 25569;  // 1970-01-01 as a date-time value

// The order matters: ClassName takes class 1 from the first place, and the same list is passed as
// the categories of both class columns.
const std::vector<std::string> kClasses{"pine", "spruce", "other"};
// StemTable and ProfileTable push these names as literals, so the spelling there must follow this
// list.
const std::vector<std::string> kProfiles{"Average", "First"};

// Classes 1 to 3 have names; 0, which StemTable uses for a stem without a species group, and any
// other number give an empty text.
std::string ClassName(int cls) { return cls >= 1 && cls <= 3 ? kClasses[static_cast<size_t>(cls - 1)] : ""; }

// A timestamp text as milliseconds since 1970 (UTC); numpy's NaT when it cannot be read.
int64_t UtcMilliseconds(const std::string& stamp) {
    try {
        const double utc = LocalTimeToUtcTime(XMLTimeStamp2DateTime(stamp));
        // Date-time values count days, so the difference is scaled by the milliseconds in a day:
        // 25570.5 is 1.5 days after the epoch and gives 129600000. Rounding comes before the cast,
        // which would otherwise cut a value just below a whole millisecond down to the one before.
        return static_cast<int64_t>(std::llround((utc - kUnixEpoch) * 86400000.0));
    } catch (const std::exception&) {
        return std::numeric_limits<int64_t>::min();
    }
}

// ISO 8601 week-year and week of a timestamp text; 0 and 0 when it cannot be read.
std::pair<int, int> IsoWeek(const std::string& stamp) {
    try {
        const double dt = XMLTimeStamp2DateTime(stamp);
        // The year belongs to the week and not to the date: by ISO 8601, 1 January 2021 lies in
        // week 53 of 2020.
        return {IsoWeekYearOf(dt), WeekOf(dt)};
    } catch (const std::exception&) {
        return {0, 0};
    }
}

// A header's text as a column name: lower-case ASCII words joined by "_",
// "³" as "3" and "%" as "pct".
std::string Snake(const std::string& text) {
    // "Volume (m³sub)" becomes "volume_m3sub": the space and the bracket are one gap, "³" joins
    // its word, and the closing bracket leaves nothing behind. Text without a usable character
    // gives an empty name, for which ChartTable has its own fallbacks.
    std::string name;
    bool gap = false;
    for (size_t i = 0; i < text.size(); ++i) {
        // isalnum needs a value in the range of unsigned char, and a plain char may be negative.
        // "³" takes two bytes in UTF-8, so its branch steps over the second; bytes of other
        // non-ASCII letters count as gaps, so "Längd" becomes "l_ngd".
        const auto u = static_cast<unsigned char>(text[i]);
        std::string piece;
        if (u < 0x80 && std::isalnum(u)) piece = std::string(1, static_cast<char>(std::tolower(u)));
        else if (text.compare(i, 2, "³") == 0) piece = "3", ++i;
        else if (u == '%') piece = "pct";
        if (piece.empty()) {
            gap = true;
            continue;
        }
        // The underscore waits for the next piece, so several separators in a row give one, and
        // those at the start or end give none.
        if (gap && !name.empty()) name += '_';
        name += piece;
        gap = false;
    }
    return name;
}

// The groups' display texts by key, letter case ignored: the first group
// of a key wins, as the calculation finds a stem's group.
class TGroupNames {
public:
    explicit TGroupNames(const TWorkspace& ws) {
        // emplace leaves an existing entry alone, which is what lets the first group win;
        // assigning through the index operator would let the last one win.
        for (const TGroup& group : ws.groups) names_.emplace(LowerAscii(group.key), group.text);
    }
    // Empty when no group has the key.
    std::string Of(const std::string& key) const {
        const auto it = names_.find(LowerAscii(key));
        return it != names_.end() ? it->second : std::string();
    }

private:
    std::map<std::string, std::string> names_;
};

// Why a stem was not analysed; empty when it was.
std::string NotAnalysedBecause(const TStemRow& row, const TStem& stem, bool unread, TProfileFallback fallback) {
    // Tested before the stage, so a stem the calculation reported as unread gets this reason
    // whatever stage its row holds.
    if (unread) return "could not be read";
    switch (row.stage) {
        case TStemStage::Unlisted: return "could not be read";
        case TStemStage::Listed: return "not selected";
        case TStemStage::Selected: return "could not be read";
        // One stage covers two causes, told apart by whether the stem has a working profile under
        // the chosen fallback.
        case TStemStage::NoLength: return HasWorkingProfile(stem, fallback) ? "no length" : "no profile";
        case TStemStage::Measured: return {};
    }
    return {};
}

TTidyTable StemTable(const TWorkspace& ws, const TCalcResult& r) {
    const THprData& d = ws.hprData;
    const bool perWeek = ws.PerWeek();
    const TCalcSettings settings = ReadCalcSettings(ws.lbledtMaxDBH, ws.edtUpperLimitFactor, ws.edtUpperLimitIntercept);
    const std::vector<int> fileOf = FileOfStems(ws);
    const std::vector<TStemOwner> owners = StemOwners(ws);
    const TGroupNames groups(ws);
    std::vector<bool> unread(d.stem.size(), false);
    // Turns the list of stem indexes into one flag per stem for the loop below; an index outside
    // the document is passed over.
    for (int i : r.unreadStems)
        if (i >= 0 && static_cast<size_t>(i) < unread.size()) unread[static_cast<size_t>(i)] = true;

    TTidyTable t;
    t.columns.Declare<int64_t>("stem_key");
    auto& harvester = t.Category("harvester");
    auto& harvesterName = t.Category("harvester_name");
    auto& file = t.Category("file");
    t.columns.Declare<int32_t>("iso_year");
    t.columns.Declare<int32_t>("iso_week");
    auto& harvestTime = t.Time("harvest_time");
    auto& group = t.Category("group");
    auto& species = t.Category("species");
    auto& selectionClass = t.Category("selection_class", kClasses);
    auto& chartClass = t.Category("chart_class", kClasses);
    t.columns.Declare<int32_t>("dbh_mm");
    for (const char* name : {"volume_m3sub", "analysed_length_cm", "triangle_area_mm2", "triangle_area_per_cm_mm2",
                             "predicted_sd_mm", "reference_sd_mm", "limit_sd_mm"})
        t.columns.Declare<double>(name);
    // The texts pushed to status and not_analysed_because are literals here and in
    // NotAnalysedBecause, and must match these lists.
    auto& status = t.Category("status", {"acceptable", "not acceptable", "not analysed"});
    auto& because = t.Category("not_analysed_because",
                               {"not selected", "no profile", "no length", "could not be read"});
    auto& profile = t.Category("profile", kProfiles);

    std::pair<int, int> week;
    // Stem, result row, owner and unread flag are matched by index alone, so the vectors must keep
    // the same order. The loop ends with the shorter of the document and the result.
    for (size_t i = 0; i < d.stem.size() && i < r.stems.size(); ++i) {
        const TStem& st = d.stem[i];
        const TStemRow& row = r.stems[i];
        const bool listed = row.stage >= TStemStage::Listed;
        const bool selected = row.stage >= TStemStage::Selected;
        const bool measured = row.stage == TStemStage::Measured;
        t.columns.Num<int64_t>("stem_key").push_back(st.stemKey);
        harvester.push_back(owners[i].harvester);
        harvesterName.push_back(fileOf.empty() ? "" : ws.openedFiles[static_cast<size_t>(fileOf[i])].machine);
        file.push_back(owners[i].file);
        // The week is worked out again only when the creation date differs from the stem before:
        // 500 stems in a row with one date cost one reading of the text. `week` lives outside the
        // loop to carry the value over.
        if (i == 0 || st.creationDate != d.stem[i - 1].creationDate) week = IsoWeek(st.creationDate);
        t.columns.Num<int32_t>("iso_year").push_back(week.first);
        t.columns.Num<int32_t>("iso_week").push_back(week.second);
        harvestTime.push_back(UtcMilliseconds(st.harvDate));
        // In a weekly analysis the group is the stem's week, otherwise its machine; the lookup
        // turns that key into the text shown for the group.
        group.push_back(groups.Of(perWeek ? owners[i].week : st.machKey.str()));
        int selection = 0, chart = 0;
        std::string name;
        // The species group is used only from the Listed stage on, and then only inside the
        // definitions. Otherwise the name stays empty and both classes stay 0, which ClassName
        // turns into empty texts.
        if (listed && row.speciesGroup >= 0 && static_cast<size_t>(row.speciesGroup) < d.spGrDef.size()) {
            const TSpGrDef& g = d.spGrDef[static_cast<size_t>(row.speciesGroup)];
            const TSpeciesClasses classes = SpeciesClasses(g, ws.speciesLists);
            selection = classes.selection;
            chart = classes.chart;
            name = g.spGrName;
        }
        species.push_back(name);
        selectionClass.push_back(ClassName(selection));
        chartClass.push_back(ClassName(chart));
        t.columns.Num<int32_t>("dbh_mm").push_back(st.dbh);
        t.columns.Num<double>("volume_m3sub").push_back(st.m3sub);
        // Length and area are shown from the Selected stage on, the values derived from them only
        // for a measured stem. NaN keeps a value that was not reached apart from a true 0.
        t.columns.Num<double>("analysed_length_cm").push_back(selected ? row.sumLength : kNaN);
        t.columns.Num<double>("triangle_area_mm2").push_back(selected ? row.flatTriangleArea : kNaN);
        t.columns.Num<double>("triangle_area_per_cm_mm2").push_back(measured ? row.triangleAreaPerCm : kNaN);
        t.columns.Num<double>("predicted_sd_mm").push_back(measured ? row.predDiamStdDevAud : kNaN);
        const TStemMeasures ms = StemMeasures(st.dbh, st.FlatTriangleArea, st.SumLength, settings.factor.Get(),
                                              settings.intercept.Get());
        t.columns.Num<double>("reference_sd_mm").push_back(measured ? ms.PredDiamStdDevReference : kNaN);
        t.columns.Num<double>("limit_sd_mm").push_back(measured ? ms.PredDiamStdDevLimit : kNaN);
        status.push_back(row.status == TStemStatus::Acceptable      ? "acceptable"
                         : row.status == TStemStatus::NotAcceptable ? "not acceptable"
                                                                    : "not analysed");
        because.push_back(row.status == TStemStatus::NotAnalyzed
                              ? NotAnalysedBecause(row, st, unread[i], ws.ProfileFallback)
                              : std::string());
        // A stem without a working profile gets an empty text here, whatever fromFirst says.
        profile.push_back(!HasWorkingProfile(st, ws.ProfileFallback) ? "" : row.fromFirst ? "First" : "Average");
    }
    return t;
}

// One row per group with stems: the key figures and the trend line.
TTidyTable GroupTable(const TWorkspace& ws) {
    TTidyTable t;
    auto& group = t.Category("group");
    t.columns.Declare<int32_t>("stems");
    for (const char* name : {"volume_m3sub", "acceptable_volume_m3sub", "acceptable_share_pct",
                             "deviation_from_reference_mm", "mean_stem_m3sub", "trend_a_mm", "trend_b_mm_per_mm"})
        t.columns.Declare<double>(name);
    for (const TGroupSummary& g : ws.groupSummaries) {
        group.push_back(g.name);
        t.columns.Num<int32_t>("stems").push_back(g.stems);
        t.columns.Num<double>("volume_m3sub").push_back(g.volume);
        t.columns.Num<double>("acceptable_volume_m3sub").push_back(g.acceptedVolume);
        // An accepted volume of 150 out of 200 gives 75. A group without volume gets NaN in place
        // of a division by zero, and the mean stem below is guarded in the same way by its count.
        t.columns.Num<double>("acceptable_share_pct").push_back(g.volume > 0 ? 100 * g.acceptedVolume / g.volume
                                                                              : kNaN);
        t.columns.Num<double>("deviation_from_reference_mm").push_back(g.keyFigure.value_or(kNaN));
        t.columns.Num<double>("mean_stem_m3sub").push_back(g.stems > 0 ? g.volume / g.stems : kNaN);
        // The first element is the line's a and the second its b; a group without a trend has NaN
        // in both columns.
        t.columns.Num<double>("trend_a_mm").push_back(g.trend ? (*g.trend)[0] : kNaN);
        t.columns.Num<double>("trend_b_mm_per_mm").push_back(g.trend ? (*g.trend)[1] : kNaN);
    }
    return t;
}

// Lists the sections the stems already hold, so the analysis must have run before. A stem without
// sections gives no row.
TTidyTable FlatSectionTable(const std::vector<TStem>& stems, const TFlatSettings& settings) {
    TTidyTable t;
    t.columns.Declare<int64_t>("stem_key");
    auto& harvester = t.Category("harvester");
    for (const char* name : {"start_cm", "end_cm", "length_cm", "diameter_mm", "next_start_cm", "next_diameter_mm"})
        t.columns.Declare<int32_t>(name);
    t.columns.Declare<double>("triangle_area_mm2");
    t.columns.Declare<bool>("counted");
    for (const TStem& st : stems)
        for (const TFlatSections& s : FlatSectionsOf(st)) {
            t.columns.Num<int64_t>("stem_key").push_back(st.stemKey);
            harvester.push_back(st.machKey);
            t.columns.Num<int32_t>("start_cm").push_back(s.FlatStart);
            t.columns.Num<int32_t>("end_cm").push_back(s.FlatEnd);
            t.columns.Num<int32_t>("length_cm").push_back(s.FlatEnd - s.FlatStart);
            t.columns.Num<int32_t>("diameter_mm").push_back(s.FlatDiamOb);
            t.columns.Num<int32_t>("next_start_cm").push_back(s.FlatStartNextFlat);
            t.columns.Num<int32_t>("next_diameter_mm").push_back(s.FlatDiamObNextFlat);
            t.columns.Num<double>("triangle_area_mm2").push_back(s.TriangleArea);
            // Whether a section counts is decided here from the given settings, not read from the
            // section, so callers should pass the settings used for the analysis.
            t.columns.Num<bool>("counted").push_back(SectionQualifies(s, SectionTriangle(s), settings));
        }
    return t;
}

// One row per measured diameter, the average profile of a stem before its first. Both are walked
// by the same loop through pointers, so the vectors are not copied.
TTidyTable ProfileTable(const std::vector<TStem>& stems) {
    TTidyTable t;
    t.columns.Declare<int64_t>("stem_key");
    auto& harvester = t.Category("harvester");
    auto& category = t.Category("category", kProfiles);
    t.columns.Declare<int32_t>("position_cm");
    t.columns.Declare<int32_t>("diameter_mm");
    for (const TStem& st : stems)
        for (const auto& [name, diameters, positions] :
             {std::tuple{"Average", &st.stemDiam_Avrg, &st.stemDiamPos_Avrg},
              std::tuple{"First", &st.stemDiam_1st, &st.stemDiamPos_1st}}) {
            if (!HasProfile(*diameters)) continue;
            for (size_t i = 0; i < diameters->size(); ++i) {
                const int32_t diameter = (*diameters)[i];
                if (diameter <= 0) continue;  // the unmeasured rest of the vector
                t.columns.Num<int64_t>("stem_key").push_back(st.stemKey);
                harvester.push_back(st.machKey);
                category.push_back(name);
                // Positions where the file gave them, else 10 cm apart from the butt.
                const bool given = positions->size() == diameters->size() && (i == 0 || (*positions)[i] != 0);
                // Position 0 is accepted only for the first diameter; later a 0 means that none
                // was given. At index 3 a position of 35 is kept, while a 0 becomes 30. If the two
                // vectors differ in length, all positions are counted this way.
                t.columns.Num<int32_t>("position_cm").push_back(given ? (*positions)[i]
                                                                      : static_cast<int32_t>(10 * i));
                t.columns.Num<int32_t>("diameter_mm").push_back(diameter);
            }
        }
    return t;
}

// A chart's points, long: the series (or the group, for a chart of one
// series per group), the class or x, the value and, for bars stacked to
// 100 %, each bar's share of its stack.
TTidyTable ChartTable(const TWorkspace& ws, const TChartDecl& chart) {
    const TOutputCatalogue& outputs = Outputs();
    const std::vector<TSeriesDecl> decls = ws.SeriesOf(chart.name);
    // perGroup starts true for a chart with series and falls at the first one that belongs to no
    // group; one series of percent bars is enough to set shares.
    bool perGroup = !decls.empty(), shares = false;
    for (const TSeriesDecl& s : decls) {
        perGroup = perGroup && s.group > 0;
        shares = shares || s.kind == TSeriesKind::PercentBars;
    }
    const bool bars = outputs.IsBarChart(chart.name);
    const auto titles = ws.charts.find(chart.name);
    // A title set on the workspace's chart goes before the one in the declaration, so the column
    // follows the axis as it is now.
    const std::string bottom = titles != ws.charts.end() ? titles->second.BottomAxisTitle : chart.titles.BottomAxisTitle;
    // Bars stand for classes (DBH, stem volume or week, as the chart's axis
    // says); points and lines plot a number, named with its axis and unit.
    std::string xName = "class";
    if (!bars) {
        xName = Snake(Tr("hpr", bottom));
        if (xName.empty()) xName = "x";
        if (!chart.bottomUnit.empty()) xName += "_" + Snake(chart.bottomUnit);
    }
    std::string yName = Snake(chart.values.empty() ? chart.leftAxis : chart.values);
    if (yName.empty()) yName = "y";

    // Sums the percent bars at each x over their series, and must be complete before the first row
    // is written. Bars of 30 and 90 at the same x make a stack of 120, and so shares of 25 and 75.
    std::map<double, double> stacks;
    for (const TSeriesDecl& decl : decls)
        if (decl.kind == TSeriesKind::PercentBars)
            for (const TSeriesPoint& p : ws.Series(decl.name).Points()) stacks[p.x] += p.y;

    TTidyTable t;
    // Titles of the series that have points, in the order declared, so that the categories keep
    // the chart's order and not the alphabet's.
    std::vector<std::string> order;
    for (const TSeriesDecl& decl : decls) {
        const TChartSeries& series = ws.Series(decl.name);
        if (!series.Points().empty()) order.push_back(series.ShownTitle().empty() ? decl.name : Tr("hpr", series.ShownTitle()));
    }
    auto& seriesColumn = t.Category(perGroup ? "group" : "series", order);
    // Null for points and lines, whose x is a number in a column of its own; the branch on `bars`
    // below keeps it from being used then.
    std::vector<std::string>* classColumn = bars ? &t.Category(xName.c_str()) : nullptr;
    if (!bars) t.columns.Declare<double>(xName.c_str());
    t.columns.Declare<double>(yName.c_str());
    if (shares) t.columns.Declare<double>("share_pct");
    for (const TSeriesDecl& decl : decls) {
        const TChartSeries& series = ws.Series(decl.name);
        // Must be formed exactly as for `order` above, or the rows would carry names that are not
        // among the categories.
        const std::string title = series.ShownTitle().empty() ? decl.name : Tr("hpr", series.ShownTitle());
        for (const TSeriesPoint& p : series.Points()) {
            seriesColumn.push_back(title);
            // Bars are named by their class, and the one labelled "Medel" becomes "all" instead of
            // going through ClassOfBar.
            if (bars)
                classColumn->push_back(p.label == "Medel" ? "all" : ClassOfBar(series, p, ws.weekLabels));
            else
                t.columns.Num<double>(xName.c_str()).push_back(p.x);
            t.columns.Num<double>(yName.c_str()).push_back(p.y);
            if (shares) {
                // At an x without percent bars the lookup gives 0, and the share then becomes NaN.
                const double stack = stacks[p.x];
                t.columns.Num<double>("share_pct").push_back(stack > 0 ? 100 * p.y / stack : kNaN);
            }
        }
    }
    return t;
}

// A grid's numbers, long: the row's label (column 0), the column's heading
// (row 0) and the number; cells without a number are left out.
TTidyTable GridTable(const TStringGrid& grid) {
    TTidyTable t;
    auto& row = t.Category("row");
    auto& column = t.Category("column");
    t.columns.Declare<double>("value");
    // Both loops start at 1, because row 0 and column 0 hold the headings that are used as labels.
    for (int r = 1; r < grid.RowCount(); ++r)
        for (int c = 1; c < grid.ColCount(); ++c)
            if (const std::optional<TGridCell> cell = grid.NumberCell(c, r)) {
                row.push_back(Tr("hpr", grid.Cell(0, r)));
                column.push_back(Tr("hpr", grid.Cell(c, 0)));
                t.columns.Num<double>("value").push_back(*cell->number);
            }
    return t;
}

}  // namespace

TOpenSettings OpenSettingsOf(const std::vector<std::string>& args) {
    TWorkspaceArgs parsed;
    std::string usage;
    // "+": the open dialog cancelled, so that the settings parse without files.
    std::vector<std::string> withoutFiles = args;
    withoutFiles.push_back("+");
    // The parser's own usage text becomes the message of the ValueError, so Python users see which
    // argument was wrong.
    if (!ParseWorkspaceArgs(withoutFiles, {}, parsed, usage)) throw py::value_error(usage);
    TCollectingUserInterface ui;
    // A workspace made just to read the settings: ApplySettings puts the arguments in,
    // ReadFlatSettings gives them back as numbers, and the results are copied out before it goes.
    TWorkspace ws(ui);
    ApplySettings(ws, parsed);
    TOpenSettings settings;
    try {
        settings.flat = ws.ReadFlatSettings();
    } catch (const std::exception& e) {
        // A setting that cannot be read ends as a ValueError too, like a wrong argument.
        throw py::value_error(e.what());
    }
    settings.fallback = ws.ProfileFallback;
    return settings;
}

void AddDocumentTables(py::dict& out, THprData& data, const TOpenSettings& settings) {
    // Taken before the analysis below works on the stems, so the table shows the diameters as the
    // reader left them.
    out["profiles"] = ProfileTable(data.stem).Dict();
    {
        // The block works on C++ data alone and can let other Python threads run; the tables on
        // either side of it build Python objects and need the lock.
        py::gil_scoped_release release;
        // The analysis works on the working profile, so this loop has to finish before
        // AnalyseStems starts.
        for (TStem& stem : data.stem) SetWorkingProfile(stem, settings.fallback);
        AnalyseStems(data.stem, settings.flat, 1);
    }
    // The same settings as in the analysis decide the "counted" column.
    out["flat_sections"] = FlatSectionTable(data.stem, settings.flat).Dict();
}

py::dict CalcTables(const TWorkspace& ws) {
    py::dict tables;
    // Without a calculation, or after one that failed, the dictionary is empty; the caller gets no
    // tables rather than an exception.
    if (!ws.lastCalc || ws.lastCalc->error) return tables;
    tables["stems"] = StemTable(ws, *ws.lastCalc).Dict();
    tables["groups"] = GroupTable(ws).Dict();
    try {
        tables["flat_sections"] = FlatSectionTable(ws.hprData.stem, ws.ReadFlatSettings()).Dict();
    } catch (const std::exception&) {
        // Settings changed after the open to texts that are no numbers: the open's sections stand uncounted.
        tables["flat_sections"] = FlatSectionTable(ws.hprData.stem, TFlatSettings{INT32_MAX, INT32_MAX}).Dict();
    }
    const bool perWeek = ws.PerWeek();
    const TOutputCatalogue& outputs = Outputs();
    // Follows the catalogue, so a calculation grid declared there gets a table here without more
    // code; sgData is the one left out by name.
    for (const TGridDecl& grid : outputs.grids)
        if (grid.source == TOutputSource::Calculation && grid.name != "sgData")
            tables[Snake(SheetName(grid.sheet, perWeek)).c_str()] = GridTable(ws.Grid(grid.name)).Dict();
    // Grids and charts share one dictionary, keyed by the sheet's name through Snake. A new output
    // needs a sheet name that gives a key of its own, as a later table replaces an earlier one
    // with the same key.
    for (const TChartDecl& chart : outputs.charts)
        if (chart.source == TOutputSource::Calculation)
            tables[Snake(SheetName(chart.sheet, perWeek)).c_str()] = ChartTable(ws, chart).Dict();
    return tables;
}

// One line per file kind with tables of its own (its module's Python part).
py::dict KindTables(TFileKind kind, const TWorkspace& ws) {
    // A kind without a case gives an empty dictionary, so callers need not ask first whether it
    // has tables.
    switch (kind) {
        case TFileKind::ControlMeasurements: return ControlMeasurementTables(ws);
        default: return {};
    }
}
