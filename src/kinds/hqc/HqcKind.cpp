// Control-measurement ("hqc") files: the operator's caliper and tape
// measurements of some stems, opened beside the production files, and their
// figures. The kind's row, how its files are read and reset, its analysis.

#include <algorithm>
#include <filesystem>

#include "analysis/Calculation.h"
#include "analysis/FileKinds.h"
#include "analysis/FlatSections.h"
#include "analysis/Grouping.h"
#include "analysis/SettingsCatalogue.h"
#include "analysis/Workspace.h"
#include "grid/DisplayFormat.h"
#include "hpr/DatesAndRounding.h"
#include "hpr/MachineHeader.h"
#include "hpr/ProductionText.h"
#include "hpr/ReadHqc.h"
#include "hpr/TextDecode.h"
#include "hpr/XmlSeqParser.h"
#include "kinds/hqc/HqcPresenter.h"

// Adds the file's machines to those already read and logs each of them; no figures are made here,
// that is left to CalculateControlMeasurements. An exception from loading or reading passes to the
// caller before any memo line or openedFiles entry is written.
void TWorkspace::OpenHqcFile(const std::string& path) {
    const std::string text = LoadProductionText(path);
    const std::string fileName = std::filesystem::path(path).filename().string();
    // Machines from earlier files come before this index, so the loop below reports only those
    // this file added, be it none, one or several.
    const size_t before = controls.data.machines.size();
    {
        // The text is declared outside this block and so outlives the parser that works on it.
        TXMLSeqParser parser(TextBeforeNul(text), path);
        ReadHqc(controls.data, parser, fileName);
    }
    for (size_t i = before; i < controls.data.machines.size(); ++i) {
        const THqcMachine& m = controls.data.machines[i];
        size_t logs = 0;
        for (const auto& s : m.stems) logs += s.logs.size();
        Memo1.push_back("Control measurements: " + fileName);
        Memo1.push_back("MachineKey: " + m.machineKey);
        Memo1.push_back("Manufacturer: " + m.machineManufacturer);
        Memo1.push_back("MachineModel: " + m.machineModel);
        Memo1.push_back("Control stems: " + std::to_string(m.stems.size()) + ", logs: " + std::to_string(logs));
        // Stems without a harvest date still count when grouping per week, so the memo says which
        // week they land in: that of the file's creation date, or the label of week 0 when that is
        // missing too.
        const auto undated = std::count_if(m.stems.begin(), m.stems.end(),
                                           [](const THqcStem& s) { return s.harvDate.empty(); });
        if (undated > 0)
            Memo1.push_back("Control stems without a harvest date: " + std::to_string(undated) +
                            (m.creationDate.empty() ? ", and the file has no creation date: counted in week " + WeekLabel(0)
                                                    : ", counted in the week of the file's creation date " +
                                                          m.creationDate));
        // Which of them the analysis measures on "First" is the setting's, at each run.
        int withoutAverage = 0, withFirst = 0;
        // withFirst counts a subset of withoutAverage. Of 10 stems, 3 may lack "Average" and 2 of
        // those have "First": the memo reports 3 and 2, and the remaining one has no profile under
        // either setting.
        for (const THqcStem& s : m.stems) {
            if (HasProfile(s.average.diameters)) continue;
            ++withoutAverage;
            if (HasProfile(s.first.diameters)) ++withFirst;
        }
        if (withoutAverage > 0)
            Memo1.push_back("Control stems without an \"Average\" profile: " + std::to_string(withoutAverage) +
                            (withFirst > 0 ? ", with a \"First\" one: " + std::to_string(withFirst) +
                                                 " (analysed on it when \"Profile when Average is missing\" is "
                                                 "\"First\")"
                                           : "") +
                            "; a stem without a profile has no predicted SD");
        Memo1.push_back("");
        Memo1.push_back(std::string(50, '*'));
        Memo1.push_back("");
        // One entry per machine, so a file holding two machines is listed twice under the same
        // file name.
        openedFiles.push_back({fileName, MachineDisplayName(m.machineManufacturer, m.machineModel, m.machineUserID),
                               m.creationDate, m.stems.size(), true});
    }
}

// With two groups, 0 and 1 give the groups, 2 gives all stems and 3 gives null. An empty result is
// ruled out first, since index 0 would otherwise match the group count of 0 and return figures of
// no stems. The pointer leads into controls.result and is void once that is replaced.
const THqcFigures* TWorkspace::ControlClassGroup(int index) const {
    if (controls.result.empty() || index < 0) return nullptr;
    const auto i = static_cast<size_t>(index);
    if (i < controls.result.groups.size()) return &controls.result.groups[i];
    return i == controls.result.groups.size() ? &controls.result.overall : nullptr;
}

// An index that matches nothing falls back to 0. With no result even that yields null, so f has to
// be checked before use, as the title below does.
void TWorkspace::ShowControlClasses(int index) {
    controls.classGroup = ControlClassGroup(index) ? index : 0;
    const THqcFigures* f = ControlClassGroup(controls.classGroup);
    PresentClassCharts(f, controls.settings, [this](const std::string& name) -> TChartSeries& { return Series(name); });
    for (const char* chart : {"ChartHqcDiaClass", "ChartHqcLenClass"}) {
        // Built from the catalogue's title rather than the chart's current one, so a second call
        // replaces the group name instead of appending another.
        const std::string& title = Outputs().Chart(chart)->titles.Title;
        charts[chart].Title = f ? title + ": " + f->name : title;
    }
}

// Reads the settings, analyses, presents the grids and series, and shows the class charts last, as
// those read back both controls.result and controls.settings. A failure at any step ends in the
// catch, which empties the outputs.
void TWorkspace::CalculateControlMeasurements() {
    try {
        // Filled as a local and stored only near the end, so a setting that fails to read leaves
        // controls.settings as it was.
        THqcSettings settings;
        settings.diameterLimit = SettingDecimal(*this, "edtHqcDiameterLimit");
        settings.lengthLow = SettingDecimal(*this, "edtHqcLengthLow");
        settings.lengthHigh = SettingDecimal(*this, "edtHqcLengthHigh");
        settings.perWeek = PerWeek();
        settings.flat = ReadFlatSettings();
        settings.profileFallback = ProfileFallback;
        // One minimum number of points is shared by the diameter and the length rule; only their
        // thresholds differ.
        const int minPoints = SettingInteger(*this, "edtHqcMinPoints");
        settings.diameterClassRule = {SettingDecimal(*this, "edtHqcDiaThreshold"), minPoints};
        settings.lengthClassRule = {SettingDecimal(*this, "edtHqcLenThreshold"), minPoints};
        controls.result = AnalyseControlMeasurements(controls.data, settings);
        PresentControlMeasurements(controls.result, settings, settings.perWeek, decimalSeparator,
                                   {Grid(TGridId::ControlStems), Grid(TGridId::ControlPerGroup),
                                    Series(TSeriesId::ControlSd), Series(TSeriesId::ControlOneToOne),
                                    Series(TSeriesId::ControlShare)});
        // The limit is part of the title, so it is rebuilt at each run; a limit of 4 reads "within
        // ±4 mm".
        charts["ChartHqcShare"].Title =
            "Diameter points within ±" + FormatGeneral(settings.diameterLimit, decimalSeparator) + " mm (%)";
        charts["ChartHqcShare"].BottomAxisTitle = GroupHeading(settings.perWeek);
        PresentCalibration(controls.result, settings, settings.perWeek, decimalSeparator,
                           {Grid("sgHqcFleet"), Grid("sgHqcDiaClasses"), Grid("sgHqcLenClasses"), Grid("sgHqcProfile")});
        // Must come before ShowControlClasses, which draws the class charts with controls.settings
        // and not with the local copy.
        controls.settings = settings;
        // The group chosen before is passed in again and checked against the new result: index 4
        // with only two groups now becomes 0.
        ShowControlClasses(controls.classGroup);
    } catch (const std::exception& e) {
        // Drops the figures and clears the outputs together, so neither old nor half-made results
        // stay on show. controls.data is kept, so a new run with other settings needs no rereading
        // of the files.
        controls.result = {};
        ClearOutputs(TOutputSource::ControlMeasurements);
        if (!lastError.empty()) return;  // the first error is the one shown
        lastError = e.what();
        ui_.ShowError(lastError);
    }
}

// A friend of the workspace: it reaches the reader and the kind's figures.
const TFileKindDecl& ControlMeasurementKind() {
    // Control measurements are small: read in turn.
    static const TFileKindDecl kind = {
        .kind = TFileKind::ControlMeasurements,
        .type = "hqc",
        .rootElement = "HarvestingQualityControl",
        .what = "control-measurement",
        .mimeType = "application/x-stanford2010-hqc",
        .description = "StanForD 2010 control-measurement file",
        .descriptionSv = "Kontrollmätningsfil enligt StanForD 2010",
        .expandedAcronym = "Harvesting Quality Control",
        .open = [](TWorkspace& ws, const std::string& path, TOpenRun&, TFileReadAhead*) { ws.OpenHqcFile(path); },
        .loaded = [](const TWorkspace& ws) { return !ws.controls.data.empty(); },
        .reset =
            [](TWorkspace& ws) {
                // Empties the data, the result and the settings and puts classGroup back to 0. The
                // grids and charts are held outside controls, hence the separate clearing.
                ws.controls = {};
                ws.ClearOutputs(TOutputSource::ControlMeasurements);
            },
        .analyse = [](TWorkspace& ws) { ws.CalculateControlMeasurements(); },
        .outputs = TOutputSource::ControlMeasurements,
    };
    // Built once, on the first call, and alive until the program ends, so callers may hold on to
    // the reference. Its functions capture nothing and work on the workspace passed to them.
    return kind;
}
