// Control-measurement files opened beside the production files, and their figures.

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "analysis/Calculation.h"
#include "analysis/HqcPresenter.h"
#include "analysis/Workspace.h"
#include "grid/DisplayFormat.h"
#include "grid/StrGrdFunctions.h"
#include "hpr/ReadHqc.h"
#include "hpr/ProductionText.h"
#include "hpr/TextDecode.h"
#include "hpr/XmlSeqParser.h"

// Recognises control-measurement files by name, adds their machines to the workspace's shared
// hqcData and works out the figures shown for them. OpenHqcFile only collects data and logs it in
// the memo; CalculateControlMeasurements then analyses all that is held and passes the result to
// the grids, series and charts. If that throws, the result and the outputs are emptied together,
// so figures of an earlier run do not stay on show.
const std::vector<std::string> kHqcSeriesNames = {"SeriesHqcSd", "SeriesHqcOneToOne", "SeriesHqcShare"};
const std::vector<std::string> kHqcChartNames = {"ChartHqcSd", "ChartHqcShare"};

bool IsHqcFileName(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    // Through unsigned char, because std::tolower is undefined for the negative values a plain
    // char can hold in a non-ASCII name.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    const auto endsWith = [&](std::string_view tail) {
        // The length test comes first: for a name shorter than the tail the subtraction would wrap
        // round and compare would throw.
        return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
    };
    return endsWith(".hqc") || endsWith(".hqc.gz");
}

void TWorkspace::OpenHqcFile(const std::string& path) {
    const std::string text = LoadProductionText(path);
    const std::string fileName = std::filesystem::path(path).filename().string();
    // The loop below starts here, so machines of files opened earlier are not logged again; it
    // relies on ReadHqc adding at the end.
    const size_t before = hqcData.machines.size();
    {
        TXMLSeqParser parser(TextBeforeNul(text), path);
        ReadHqc(hqcData, parser, fileName);
    }
    for (size_t i = before; i < hqcData.machines.size(); ++i) {
        const THqcMachine& m = hqcData.machines[i];
        size_t logs = 0;
        for (const auto& s : m.stems) logs += s.logs.size();
        Memo1.push_back("Control measurements: " + fileName);
        Memo1.push_back("MachineKey: " + m.machineKey);
        Memo1.push_back("Manufacturer: " + m.machineManufacturer);
        Memo1.push_back("MachineModel: " + m.machineModel);
        Memo1.push_back("Control stems: " + std::to_string(m.stems.size()) + ", logs: " + std::to_string(logs));
        Memo1.push_back("");
        Memo1.push_back(std::string(50, '*'));
        Memo1.push_back("");
    }
}

void TWorkspace::CalculateControlMeasurements() {
    try {
        THqcSettings settings;
        // Takes its text by value, since ReplaceDecSep changes it in place and the edit field must
        // keep what the user typed.
        const auto number = [](std::string text) {
            ReplaceDecSep(text);
            return StrToFloatFS(text);
        };
        settings.diameterLimit = number(edtHqcDiameterLimit);
        settings.lengthLow = number(edtHqcLengthLow);
        settings.lengthHigh = number(edtHqcLengthHigh);
        settings.perWeek = RadioGroup1ItemIndex == 1;
        settings.flat = ReadFlatSettings();
        hqcResult = AnalyseControlMeasurements(hqcData, settings);
        PresentControlMeasurements(hqcResult, settings, settings.perWeek, decimalSeparator,
                                   {sgHqcStems, sgHqcMachines, hqcSeries["SeriesHqcSd"],
                                    hqcSeries["SeriesHqcOneToOne"], hqcSeries["SeriesHqcShare"]});
        hqcCharts["ChartHqcShare"].Title =
            "Diameter points within ±" + FormatGeneral(settings.diameterLimit, decimalSeparator) + " mm (%)";
        hqcCharts["ChartHqcShare"].BottomAxisTitle = settings.perWeek ? "Week" : "Machine";
    } catch (const std::exception& e) {
        // The throw may come after hqcResult was assigned or with the grids half filled, so both
        // are reset.
        hqcResult = {};
        ClearHqcOutputs();
        if (!lastError.empty()) return;  // the first error is the one shown
        lastError = e.what();
        ui_.ShowError(lastError);
    }
}

void TWorkspace::ClearHqcOutputs() {
    for (TStringGrid* grid : {&sgHqcStems, &sgHqcMachines}) {
        // Emptied at full size first, then cut to two rows.
        ClearStrGrd(*grid, 0, 0, grid->ColCount() - 1, grid->RowCount() - 1);
        grid->SetRowCount(2);
    }
    hqcSeries["SeriesHqcSd"].Title = "Control stems";
    hqcSeries["SeriesHqcOneToOne"].Title = "1:1";
    hqcSeries["SeriesHqcShare"].Title = "Within the limit";
    for (auto& [name, s] : hqcSeries) s.Clear();
    // Takes back the limit and the axis word that a calculation wrote into the share chart's
    // titles.
    hqcCharts["ChartHqcSd"] = {"Measured against predicted stdev diameter (mm)", "", "Predicted stdev (flat sections)",
                               "Measured stdev (machine - operator)"};
    hqcCharts["ChartHqcShare"] = {"Diameter points within the limit (%)", "", "Machine", "%"};
}
