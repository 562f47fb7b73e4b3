#include "analysis/Workspace.h"

#include <stdexcept>

#include "grid/StrGrdFunctions.h"
#include "hpr/XMLFun.h"

namespace {

std::vector<std::string> Numbered(const std::string& prefix, const std::string& suffix = {}) {
    std::vector<std::string> names;
    for (int k = 1; k <= 6; ++k) names.push_back(prefix + std::to_string(k) + suffix);
    return names;
}

std::vector<std::string> AllSeriesNames() {
    std::vector<std::string> names = {"Series1",      "Series2",         "Series3",     "Series7",
                                      "Series8",      "SerieAccDBH",     "SerieNotAccDBH", "SerieVolDBH",
                                      "SerieAccWeek", "SerieNotAccWeek", "SerieVolWeek", "Series1Tall",
                                      "Series2Gran",  "Series3Ovr"};
    for (auto& n : Numbered("SeriesMachine")) names.push_back(n);
    for (auto& n : Numbered("serRegr")) names.push_back(n);
    for (auto& n : {"Series1TallDev", "Series2GranDev", "Series3OvrDev"}) names.push_back(n);
    for (auto& n : Numbered("SeriesMachine", "Dev")) names.push_back(n);
    return names;
}

}  // namespace

const std::vector<std::string> kSeriesNames = AllSeriesNames();
const std::vector<std::string> kChartNames = {"Chart1", "Chart2", "Chart3", "Chart4", "Chart5",
                                              "Chart6", "Chart7", "Chart8", "Chart9", "Chart10"};

TWorkspace::TWorkspace(IUserInterface& ui) : ui_(ui) {
    DatePickStart = EncodeDateTime(2010, 10, 5);
    DatePickEnd = NowDateTime();
    CreateReadHpr(hprData);

    for (const auto& name : kSeriesNames) series[name];
    const std::vector<std::pair<const char*, const char*>> titles = {
        {"Series1", "Tall/Mänty/SPF"},   {"Series2", "Gran/Kuusi/Cedar"}, {"Series3", "Övrigt/Muu/Other"},
        {"Series7", "Gräns godkänt"},    {"Series8", "Ref.nivå"},         {"SerieAccDBH", "Acceptable"},
        {"SerieNotAccDBH", "Not acceptable"}, {"SerieAccWeek", "Acceptable"}, {"SerieNotAccWeek", "Not acceptable"},
        {"Series1Tall", "Tall"},         {"Series2Gran", "Gran"},         {"Series3Ovr", "Övr"},
        {"Series1TallDev", "Tall"},      {"Series2GranDev", "Gran"},      {"Series3OvrDev", "Övr"}};
    for (const auto& [name, title] : titles) series[name].Title = title;
    for (int k = 1; k <= 6; ++k) {
        const std::string title = "Machine " + std::to_string(k);
        series["SeriesMachine" + std::to_string(k)].Title = title;
        series["SeriesMachine" + std::to_string(k) + "Dev"].Title = title;
        series["serRegr" + std::to_string(k)].Title = title;
    }

    const std::string stdavv = "Predikterad stdavv diameter";
    const std::string devSub = "(predikterad stdavv för maskin - predikterad stdavvikelse utan stamhack)";
    charts["Chart1"] = {"Predicted stdev diameter", "", "DBH", ""};
    charts["Chart2"] = {stdavv, "", "DBH-klass", ""};
    charts["Chart3"] = {stdavv, "", "DBH-klass", ""};
    charts["Chart4"] = {stdavv, "", "DBH", ""};
    charts["Chart5"] = {stdavv, devSub, "DBH-klass", ""};
    charts["Chart6"] = {stdavv, devSub, "DBH-klass", ""};
    charts["Chart7"] = {"Volume distribution per DBH-class (total m3sub)", "", "DBH-klass", ""};
    charts["Chart8"] = {"Proportion of acceptable diameter measuring per DBH-class  (%)", "", "DBH-klass", ""};
    charts["Chart9"] = {"Proportion of acceptable diameter measuring per week (%)", "", "Week", ""};
    charts["Chart10"] = {"Mean stem volume per week (m3sub)", "", "Week", ""};

    tabCaptions = {{"TabSheet1", "Scatter diagram"},
                   {"TabSheet9", "Acceptable diameter measuring per DBH-class"},
                   {"TabSheet10", "Acceptable diameter measuring per week"},
                   {"TabSheet3", "Diagram per species"},
                   {"TabSheet4", "Diagram per machine"},
                   {"TabSheet5", "Trend line per machine"},
                   {"TabSheet7", "Diagram deviation per species"},
                   {"TabSheet8", "Diagram deviation per machine"},
                   {"TabSheet11", "Settings"},
                   {"TabSheet6", "Logg"},
                   {"TabSheet2", "Raw data"},
                   {"TabSheet12", "Raw data per Triangle"}};

    sgAntStam.SetCell(1, 0, "Antal stam");
    sgAntStam.SetCell(0, 1, "Tall");
    sgAntStam.SetCell(0, 2, "Gran");
    sgAntStam.SetCell(0, 3, "Övr");
    Memo2.push_back("Regression lines");
}

TWorkspace::~TWorkspace() { CloseReadHpr(hprData); }

TChartSeries& TWorkspace::Series(const std::string& name) {
    auto it = series.find(name);
    if (it == series.end()) throw std::logic_error("no chart series named " + name);
    return it->second;
}

void TWorkspace::RadioGroup1Click(int itemIndex) {
    if (!RadioGroup1Enabled) return;  // a disabled group takes no clicks
    lastError.clear();
    RadioGroup1ItemIndex = itemIndex;
    if (!flagChangeGrouping) {
        ui_.ShowMessage("Application must be \"Reset\" to change between week and machine!");
        // Set back without running this handler again, then lock until Reset.
        RadioGroup1ItemIndex = RadioGroup1ItemIndex == 0 ? 1 : 0;
        RadioGroup1Enabled = false;
        return;
    }
    if (itemIndex != 0 && itemIndex != 1) return;
    const bool week = itemIndex == 1;
    lblGrpCategory = week ? "Weeks/Veckor" : "Harvester/Skördare";
    const std::string groupWord = week ? "Week " : "Machine ";
    for (int k = 1; k <= 6; ++k) {
        const std::string n = std::to_string(k);
        for (const std::string& name : {"SeriesMachine" + n, "SeriesMachine" + n + "Dev", "serRegr" + n})
            Series(name).LegendTitle = groupWord + n;
    }
    const std::string per = week ? "week" : "machine";
    tabCaptions["TabSheet4"] = "Diagram per " + per;
    tabCaptions["TabSheet5"] = "Trend line per " + per;
    tabCaptions["TabSheet8"] = "Diagram deviation per " + per;
}

void TWorkspace::bttnResetClick() {
    lastError.clear();
    openStoppedAt.clear();
    openCancelled = false;
    flagChangeGrouping = true;
    RadioGroup1Enabled = true;
    NollstallReadHpr(hprData);
    CreateReadHpr(hprData);
    bttnCalculateEnabled = false;
    bttnResetEnabled = false;
    for (TStringGrid* grid : {&sgData, &sgDataTriangle})
        ClearStrGrd(*grid, 0, 1, grid->ColCount() - 1, grid->RowCount() - 1);
    for (auto& [name, s] : series) s.Clear();
    CheckListBoxMachine.clear();
    CheckListBoxMachineName.clear();
}

void TWorkspace::CheckListBoxMachineNameClick() {
    // The calculation reads the checks from the hidden list.
    for (size_t i = 0; i < CheckListBoxMachineName.size() && i < CheckListBoxMachine.size(); ++i)
        CheckListBoxMachine[i].checked = CheckListBoxMachineName[i].checked;
    bttnCalculateClick();
}

void TWorkspace::sgDataFixedCellClick(TStringGrid& grid, int col) {
    if (col < 0 || col >= grid.ColCount()) return;
    // One direction toggle for every column of both grids.
    AscendingOrder = !AscendingOrder;
    SortingStringGrid(grid, col, AscendingOrder);
}

std::string TWorkspace::bttnCopyRawDataText() const { return CopyAllStrGrd(sgData, true); }

std::string TWorkspace::bttnCopyRawTrianlgeText() const { return CopyAllStrGrd(sgDataTriangle, true); }

void ReplaceDecSep(std::string& text) {
    for (char& c : text)
        if (c == ',') c = '.';
}
