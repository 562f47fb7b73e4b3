/*
 * Declares the pages, grids, memos, charts and series of the program's output and answers lookups
 * over them. Build joins the declarations made here with those of the file kinds, once, at the
 * first call of Outputs. The parts are tied by name: a grid, memo or chart names its page and a
 * series its chart, and a name that matches nothing is left out of the lookups without an error.
 * The stored series cover kFixedGroupSeries groups, and a longer list is built on request for
 * more. Lookups that return pointers point into the catalogue's own vectors.
 */
#include "analysis/OutputCatalogue.h"

#include <algorithm>
#include <stdexcept>

#include "analysis/Calculation.h"
#include "analysis/Grouping.h"

namespace {

// Each file kind's outputs, in the order of the kinds (src/kinds/<type>/).
const std::vector<TKindOutputs>& KindOutputs() {
    // A new file kind is added to this list; Build and AllSeries then pick up its pages, grids,
    // charts and series. Being local to the function, the list is made at the first call and not
    // during static initialisation.
    static const std::vector<TKindOutputs> kinds = {ControlMeasurementOutputs()};
    return kinds;
}

// Lowest and highest value of the fixed Y axis, in mm, that StdDevChart gives its charts.
const std::pair<double, double> kStdDevRange{0, 8};

std::vector<TPageDecl> Pages() {
    using L = TPageLayout;
    // Named so that the last field reads plainly below. A grouped page has a caption ending in a
    // space, because PageCaption appends the group word straight to it.
    const bool grouped = true;
    return {{"TabSheet1", "Scatter diagram", L::Beside, !grouped},
            {"TabSheet9", "Acceptable diameter measuring per DBH-class", L::Split, !grouped},
            {"TabSheet10", "Acceptable diameter measuring per week", L::Split, !grouped},
            {"TabSheet3", "Diagram per species", L::Stacked, !grouped},
            {"TabSheet4", "Diagram per ", L::Stacked, grouped},
            {"TabSheet5", "Trend line per ", L::Beside, grouped},
            {"TabSheet7", "Diagram deviation per species", L::Stacked, !grouped},
            {"TabSheet8", "Diagram deviation per ", L::Stacked, grouped},
            {"TabSheetSeason", TrMark("hpr", "Säsong"), L::Controls, !grouped}};
}

// The window's own pages, after those of the file kinds.
std::vector<TPageDecl> ToolPages() {
    using L = TPageLayout;
    const bool grouped = true;
    return {{"TabSheet11", "Settings", L::Controls, !grouped},
            {"TabSheet6", TrMark("hpr", "Logg"), L::Controls, !grouped},
            {"TabSheet2", "Raw data", L::Controls, !grouped},
            {"TabSheet12", "Raw data per Triangle", L::Controls, !grouped}};
}

std::vector<TGridDecl> Grids() {
    using S = TOutputSource;
    // TOutputCatalogue::Grid throws for an id without an entry, so an id that is looked up needs a
    // line here or in a file kind's grids. The {group} mark is the one SheetName replaces.
    return {{TGridId::RawData, "sgData", "TabSheet2", 10, 1000, 64, S::Calculation, "Raw data per stem"},
            {TGridId::StemsPerSpecies, "sgAntStam", "TabSheet1", 2, 4, 64, S::Calculation, "Stems per species"},
            {TGridId::MeanStemVolumePerWeek, "sgMeanStemVol", "TabSheet10", 20, 2, 64, S::Calculation, "Mean stem volume per week"},
            {TGridId::StemsPerGroupAndClass, "sgNoOfStmsPerMachine", "TabSheet4", 28, 7, 64, S::Calculation, "Stems per {group} and class"},
            {TGridId::KeyFigures, "sgKeyFigure", "TabSheet8", 3, 7, 250, S::Calculation, "Key figures per {group}"},
            {TGridId::Season, "sgSeason", "TabSheetSeason", 8, 2, 64, S::Calculation, "Season overview"},
            {TGridId::Triangles, "sgDataTriangle", "TabSheet12", 12, 2000, 79, S::Browser, "Triangles of analysed stems"}};
}

// Predicted standard deviations, on a fixed scale so that heads compare at a glance.
TChartDecl StdDevChart(const char* name, const char* page, TChartTitles titles, const char* hint) {
    TChartDecl chart;
    chart.name = name;
    chart.page = page;
    chart.titles = std::move(titles);
    chart.fixedYRange = kStdDevRange;
    chart.emptyHint = hint;
    return chart;
}

// Deviations from the reference level: small, either side of zero, so the
// axis follows them rather than the fixed scale of the deviations themselves.
TChartDecl DeviationChart(const char* name, const char* page, TChartTitles titles, const char* hint) {
    TChartDecl chart = StdDevChart(name, page, std::move(titles), hint);
    // Has to come after StdDevChart, which has just set the range 0 to 8: a deviation below zero
    // would fall outside it.
    chart.fixedYRange.reset();
    chart.signedY = true;
    return chart;
}

// Volumes and their acceptance, retitled once a calculation ran.
TChartDecl VolumeChart(const char* name, const char* page, int place, TChartTitles titles, const char* resultTitle,
                       bool legendShown, const char* hint) {
    TChartDecl chart;
    chart.name = name;
    chart.page = page;
    // Position among the charts of the same page, lowest first; ChartsOn sorts by it, so the order
    // of declaration need not match the order shown.
    chart.place = place;
    chart.titles = std::move(titles);
    chart.resultTitle = resultTitle;
    // Off for the charts with a single untitled series (Chart7 and Chart10), on where acceptable
    // and not acceptable volumes must be told apart.
    chart.legendShown = legendShown;
    chart.emptyHint = hint;
    return chart;
}

std::vector<TChartDecl> Charts() {
    const std::string stdavv = TrMark("hpr", "Predikterad stdavv diameter");
    const std::string devSub = TrMark("hpr", "(predikterad stdavv för maskin - predikterad stdavvikelse utan stamhack)");
    return {
        StdDevChart("Chart1", "TabSheet1", {"Predicted stdev diameter", "", "DBH", ""}, "Each stem that passes the selection, after \"Run calculation\""),
        StdDevChart("Chart2", "TabSheet3", {stdavv, "", TrMark("hpr", "DBH-klass"), ""}, "A bar per species and 2-cm DBH class with at least 5 stems"),
        StdDevChart("Chart3", "TabSheet4", {stdavv, "", TrMark("hpr", "DBH-klass"), ""}, "A bar per group and class with at least 5 stems"),
        StdDevChart("Chart4", "TabSheet5", {stdavv, "", "DBH", ""}, "A line per group with stems of at least two DBH values"),
        DeviationChart("Chart5", "TabSheet7", {stdavv, devSub, TrMark("hpr", "DBH-klass"), ""}, "A bar per species and 2-cm DBH class with at least 5 stems"),
        DeviationChart("Chart6", "TabSheet8", {stdavv, devSub, TrMark("hpr", "DBH-klass"), ""}, "A bar per group and 2-cm DBH class with at least 5 stems"),
        VolumeChart("Chart7", "TabSheet9", 1, {"Volume distribution per DBH-class (total m3sub)", "", TrMark("hpr", "DBH-klass"), ""},
                    TrMark("hpr", "Volume  per DBH-class (total m3sub)"), false,
                    "The volume of the analysed stems per 4-cm DBH class"),
        VolumeChart("Chart8", "TabSheet9", 0,
                    {TrMark("hpr", "Proportion of acceptable diameter measuring per DBH-class  (%)"), "", TrMark("hpr", "DBH-klass"), ""},
                    "Volume acceptable diameter measurements per DBH-class (%)", true,
                    "The acceptable share of the analysed volume per 4-cm DBH class"),
        VolumeChart("Chart9", "TabSheet10", 0, {TrMark("hpr", "Proportion of acceptable diameter measuring per week (%)"), "", "Week", ""},
                    "Volume acceptable diameter measurements per week (%)", true,
                    "The acceptable share of the analysed volume per week"),
        VolumeChart("Chart10", "TabSheet10", 1, {"Mean stem volume per week (m3sub)", "", "Week", ""},
                    "Total volume per week (m3sub)", false,
                    "The volume of the analysed stems per week"),
    };
}

// Every series, those of the groups for `groups` groups.
std::vector<TSeriesDecl> AllSeries(size_t groups) {
    using K = TSeriesKind;
    using M = TMarker;
    // The number after the title is 0 for a series that belongs to no group; the series made by
    // perGroup carry their group's number counted from 1.
    std::vector<TSeriesDecl> s = {
        {TSeriesId::ScatterPine, "Series1", "Chart1", K::Points, TrMark("hpr", "Tall/Mänty/SPF"), 0, {kRed, M::DiagonalCross}},
        {TSeriesId::ScatterSpruce, "Series2", "Chart1", K::Points, TrMark("hpr", "Gran/Kuusi/Cedar"), 0, {kLime, M::Cross}},
        {TSeriesId::ScatterOther, "Series3", "Chart1", K::Points, TrMark("hpr", "Övrigt/Muu/Other"), 0, {kOrange, M::HollowSquare}},
        {TSeriesId::LimitLine, "Series7", "Chart1", K::Lines, TrMark("hpr", "Gräns godkänt"), 0, {kDarkRed, M::Default, 2}},
        {TSeriesId::ReferenceLine, "Series8", "Chart1", K::Lines, TrMark("hpr", "Ref.nivå"), 0, {kGreen, M::Default, 2}},
        {TSeriesId::AcceptedPerDbh, "SerieAccDBH", "Chart8", K::PercentBars, "Acceptable", 0, {kGreen}},
        {TSeriesId::NotAcceptedPerDbh, "SerieNotAccDBH", "Chart8", K::PercentBars, "Not acceptable", 0, {kRed}},
        {TSeriesId::VolumePerDbh, "SerieVolDBH", "Chart7", K::Bars, "", 0, {}},
        {TSeriesId::AcceptedPerWeek, "SerieAccWeek", "Chart9", K::PercentBars, "Acceptable", 0, {kGreen}},
        {TSeriesId::NotAcceptedPerWeek, "SerieNotAccWeek", "Chart9", K::PercentBars, "Not acceptable", 0, {kRed}},
        {TSeriesId::VolumePerWeek, "SerieVolWeek", "Chart10", K::Bars, "", 0, {}},
        {TSeriesId::SdPine, "Series1Tall", "Chart2", K::Bars, TrMark("hpr", "Tall"), 0, {kRed}},
        {TSeriesId::SdSpruce, "Series2Gran", "Chart2", K::Bars, TrMark("hpr", "Gran"), 0, {kGreen}},
        {TSeriesId::SdOther, "Series3Ovr", "Chart2", K::Bars, TrMark("hpr", "Övr"), 0, {kOrange}},
    };
    // Adds one series per group to a chart. With two groups, Bars gives SeriesMachine1 and
    // SeriesMachine2, titled "Machine 1" and "Machine 2" whatever the grouping is. They all have
    // the id None, so they are found by chart or name and not by id.
    const auto perGroup = [&s, groups](TGroupSeries group, const std::string& chart, TSeriesKind kind) {
        for (size_t m = 0; m < groups; ++m)
            s.push_back({TSeriesId::None, GroupSeriesName(group, m), chart, kind, "Machine " + std::to_string(m + 1),
                         static_cast<int>(m) + 1, GroupSeriesStyle(group, m)});
    };
    perGroup(TGroupSeries::Bars, "Chart3", K::Bars);
    perGroup(TGroupSeries::TrendLine, "Chart4", K::Lines);
    s.push_back({TSeriesId::SdDeviationPine, "Series1TallDev", "Chart5", K::Bars, TrMark("hpr", "Tall"), 0, {kRed}});
    s.push_back({TSeriesId::SdDeviationSpruce, "Series2GranDev", "Chart5", K::Bars, TrMark("hpr", "Gran"), 0, {kGreen}});
    s.push_back({TSeriesId::SdDeviationOther, "Series3OvrDev", "Chart5", K::Bars, TrMark("hpr", "Övr"), 0, {kOrange}});
    perGroup(TGroupSeries::DeviationBars, "Chart6", K::Bars);
    // Added here and not in Build, so that a list made for a larger number of groups holds the
    // file kinds' series too.
    for (const TKindOutputs& kind : KindOutputs()) s.insert(s.end(), kind.series.begin(), kind.series.end());
    return s;
}

// For a reader of a workbook or a printed page: sheet names (what a chart
// shows, in the words of its page and title) and the units of its axes.
void DescribeForReaders(std::vector<TChartDecl>& charts) {
    const char* const sd = "Predicted stdev diameter, mm";
    const char* const sdDev = "Predicted stdev above the reference level, mm";
    // In these texts {group} stays as a mark, since the choice between week and machine can change
    // after the catalogue is built.
    DescribeCharts(charts, {
        {"Chart1", "Scatter predicted SD (mm)", "mm", sd},
        {"Chart2", "SD per species (mm)", "cm", sd},
        {"Chart3", "SD per {group} (mm)", "cm", sd},
        {"Chart4", "Trend lines per {group} (mm)", "mm", sd},
        {"Chart5", "SD deviation per species (mm)", "cm", sdDev},
        {"Chart6", "SD deviation per {group} (mm)", "cm", sdDev},
        {"Chart7", "Volume per DBH class (m3sub)", "cm", "Volume, m³sub"},
        {"Chart8", "Acceptable per DBH class (%)", "cm", "Share of the volume, %"},
        {"Chart9", "Acceptable per week (%)", "", "Share of the volume, %"},
        {"Chart10", "Volume per week (m3sub)", "", "Volume, m³sub"},
    });
    // The axis of these two shows a share in percent while their series hold volumes, so the unit
    // of the values is given apart from the axis text. DescribeCharts does not set this field.
    for (TChartDecl& chart : charts)
        if (chart.name == "Chart8" || chart.name == "Chart9") chart.values = "Volume, m³sub";
}

TOutputCatalogue Build() {
    TOutputCatalogue c;
    c.pages = Pages();
    c.grids = Grids();
    for (const TKindOutputs& kind : KindOutputs()) {
        // Copied, not moved: the lists belong to the static in KindOutputs, and AllSeries reads
        // the same objects later.
        c.pages.insert(c.pages.end(), kind.pages.begin(), kind.pages.end());
        c.grids.insert(c.grids.end(), kind.grids.begin(), kind.grids.end());
    }
    // Last, so that the settings, log and raw data pages follow those of the file kinds. Moving is
    // fine because ToolPages returns a fresh vector.
    for (TPageDecl& page : ToolPages()) c.pages.push_back(std::move(page));
    c.memos = {{"Memo2", "TabSheet5", TOutputSource::Calculation}, {"Memo1", "TabSheet6", TOutputSource::Log}};
    c.charts = Charts();
    // Runs before the file kinds' charts are added, so it can only touch the charts declared here.
    DescribeForReaders(c.charts);
    for (const TKindOutputs& kind : KindOutputs()) c.charts.insert(c.charts.end(), kind.charts.begin(), kind.charts.end());
    // SeriesFor hands out this list for any count up to kFixedGroupSeries, so it must be built
    // with that same number.
    c.series = AllSeries(kFixedGroupSeries);
    return c;
}

// Works for any declaration with a page member and keeps the order of declaration. The pointers
// refer to elements of `decls`, so the vector must outlive them and stay unchanged; a temporary
// must not be passed.
template <typename Decl>
std::vector<const Decl*> On(const std::vector<Decl>& decls, const std::string& page) {
    std::vector<const Decl*> found;
    for (const Decl& d : decls)
        if (d.page == page) found.push_back(&d);
    return found;
}

}  // namespace

const TOutputCatalogue& Outputs() {
    // Built once, even when several threads make the first call together, and kept until the
    // program ends, so pointers into it can be held.
    static const TOutputCatalogue catalogue = Build();
    return catalogue;
}

const TChartDecl* TOutputCatalogue::Chart(const std::string& name) const {
    for (const TChartDecl& c : charts)
        if (c.name == name) return &c;
    // An unknown name is an ordinary answer here, unlike in Grid and Series, so callers test for
    // null as SourceOf does.
    return nullptr;
}

const TGridDecl& TOutputCatalogue::Grid(TGridId id) const {
    for (const TGridDecl& g : grids)
        if (g.id == id) return g;
    // A handle without a declaration is a mistake in the tables above and not in the user's data,
    // hence a logic_error.
    throw std::logic_error("no grid declared for a handle");
}

const TSeriesDecl& TOutputCatalogue::Series(TSeriesId id) const {
    // The first match wins. Ask only for a real id: None is shared by the group series and would
    // give whichever of them stands first.
    for (const TSeriesDecl& s : series)
        if (s.id == id) return s;
    throw std::logic_error("no series declared for a handle");
}

std::vector<TSeriesDecl> TOutputCatalogue::SeriesFor(size_t groups) const {
    // Returns a copy either way. A smaller count is not trimmed: asking for one group still gives
    // the series of all kFixedGroupSeries groups.
    return groups <= static_cast<size_t>(kFixedGroupSeries) ? series : AllSeries(groups);
}

std::vector<TSeriesDecl> TOutputCatalogue::SeriesOf(const std::string& chart, size_t groups) const {
    std::vector<TSeriesDecl> found;
    // The list is a temporary that lives until the loop ends, so its elements are moved out and
    // returned by value; pointers to them would dangle.
    for (TSeriesDecl& s : SeriesFor(groups))
        if (s.chart == chart) found.push_back(std::move(s));
    return found;
}

std::string GroupSeriesName(const char* prefix, size_t group, const char* suffix) {
    // Groups count from 0 in the code and from 1 in the names: prefix "SeriesMachine", group 0 and
    // suffix "Dev" give "SeriesMachine1Dev".
    return prefix + std::to_string(group + 1) + suffix;
}

TSeriesStyle GroupSeriesStyle(TGroupSeries kind, size_t group) {
    // The chart theme's five colours and the pale blue it gave the sixth
    // group, then colours apart from those.
    static constexpr TRgb kPalette[kGroupColours] = {{32, 159, 223},  {153, 202, 83}, {246, 166, 37}, {109, 95, 213},
                                                     {191, 89, 62},   {159, 214, 241}, {227, 119, 194}, {127, 127, 127},
                                                     {23, 128, 126},  {200, 180, 0}};
    TSeriesStyle style;
    // Colours repeat after kGroupColours groups, and the round then sets the fill or line style
    // that tells the repeats apart. With the ten colours above, group 12 takes the third colour in
    // round 1, so its bars are hatched.
    style.color = kPalette[group % kGroupColours];
    const size_t round = group / kGroupColours;
    if (kind != TGroupSeries::TrendLine) {
        // From the third round on the fill stays cross-hatched, so group 30 looks the same as
        // group 20.
        style.fill = round == 0 ? TFill::Solid : round == 1 ? TFill::Hatched : TFill::CrossHatched;
        return style;
    }
    style.lineWidth = 3;
    // Within the first round only groups 0 and 4 differ from a solid line; later rounds use one
    // dash pattern for the whole round.
    if (round == 0)
        style.lineStyle = group == 0 ? TLineStyle::Dot : group == 4 ? TLineStyle::Dash : TLineStyle::Solid;
    else
        style.lineStyle = round == 1 ? TLineStyle::DashDot : TLineStyle::DashDotDot;
    return style;
}

std::string GroupSeriesName(TGroupSeries kind, size_t group) {
    // Bars and deviation bars share a prefix and differ by the suffix, which keeps the names
    // unique across charts. There is no default case, so compilers can warn when a new kind is not
    // handled.
    switch (kind) {
        case TGroupSeries::Bars: return GroupSeriesName("SeriesMachine", group);
        case TGroupSeries::DeviationBars: return GroupSeriesName("SeriesMachine", group, "Dev");
        case TGroupSeries::TrendLine: return GroupSeriesName("serRegr", group);
    }
    return {};
}

std::vector<const TSeriesDecl*> TOutputCatalogue::SeriesOf(const std::string& chart) const {
    std::vector<const TSeriesDecl*> found;
    // Searches the stored list only, so groups beyond kFixedGroupSeries are not found here; the
    // overload that takes a group count covers them.
    for (const TSeriesDecl& s : series)
        if (s.chart == chart) found.push_back(&s);
    return found;
}

std::vector<const TChartDecl*> TOutputCatalogue::ChartsOn(const std::string& page) const {
    std::vector<const TChartDecl*> found = On(charts, page);
    // Stable, so charts with the same place keep their order of declaration. On TabSheet9, Chart8
    // with place 0 comes before Chart7 with place 1, though it is declared after it.
    std::stable_sort(found.begin(), found.end(), [](const auto* a, const auto* b) { return a->place < b->place; });
    return found;
}
std::vector<const TGridDecl*> TOutputCatalogue::GridsOn(const std::string& page) const { return On(grids, page); }
std::vector<const TMemoDecl*> TOutputCatalogue::MemosOn(const std::string& page) const { return On(memos, page); }

bool TOutputCatalogue::IsBarChart(const std::string& chart) const {
    // One bar series is enough. A chart that is unknown or has no series counts as not a bar
    // chart.
    for (const TSeriesDecl* s : SeriesOf(chart))
        if (s->kind == TSeriesKind::Bars || s->kind == TSeriesKind::PercentBars) return true;
    return false;
}

TOutputSource TOutputCatalogue::SourceOf(const TSeriesDecl& series) const {
    const TChartDecl* chart = Chart(series.chart);
    // A series has its source from its chart; when the chart's name is not declared, the
    // calculation is assumed.
    return chart ? chart->source : TOutputSource::Calculation;
}

void DescribeCharts(std::vector<TChartDecl>& charts, std::initializer_list<TChartDescription> descriptions) {
    // Charts without a description keep what they had, and a description naming no chart is
    // ignored. If two name the same chart, the later one wins.
    for (TChartDecl& chart : charts)
        for (const TChartDescription& d : descriptions)
            if (chart.name == d.chart) {
                chart.sheet = d.sheet;
                chart.bottomUnit = d.bottomUnit;
                chart.leftAxis = d.leftAxis;
            }
}

std::string SheetName(const std::string& sheet, bool perWeek) {
    std::string name = sheet;
    // Replaces the first mark only; 7 is the length of "{group}". A name without the mark comes
    // back unchanged.
    if (const size_t at = name.find("{group}"); at != std::string::npos)
        name.replace(at, 7, GroupWord(perWeek));
    return name;
}

std::string PageCaption(const TPageDecl& page, bool perWeek) {
    if (!page.groupCaption) return page.caption;
    // No space is added here: the caption brings its own, as in "Diagram per ".
    return page.caption + GroupWord(perWeek);
}
