// The triangle browser: the qualifying flat sections of one stem at a time.

#include <algorithm>
#include <optional>

#include "analysis/FlatSections.h"
#include "analysis/Workspace.h"
#include "grid/GridOperations.h"

void TWorkspace::SetUpDownMax(int max) {
    UpDown1.max = max;
    // The control keeps its position inside its range.
    UpDown1.position = std::clamp(UpDown1.position, 0, std::max(max, 0));
}

void TWorkspace::UpDown1Click() {
    lastError.clear();
    ClearStrGrd(sgDataTriangle, 0, 1, sgDataTriangle.ColCount() - 1, sgDataTriangle.RowCount() - 1);
    const int i = UpDown1.position;
    if (i < 0 || i >= static_cast<int>(hprData.stem.size())) return;
    const TStem& stem = hprData.stem[static_cast<size_t>(i)];
    try {
        // The settings are read as they are now, when a section first could
        // qualify, so a changed start height changes the rows listed.
        std::optional<TFlatSettings> settings;
        int row = 1;
        for (const auto& section : FlatSectionsOf(stem)) {
            const TTriangle triangle = SectionTriangle(section);
            sgDataTriangle.SetNumber(0, 1, static_cast<double>(stem.stemKey), kWholeFormat, decimalSeparator);
            if (int64_t{section.FlatEnd} - section.FlatStart < kMinFlatLength) continue;
            if (!settings) settings = ReadFlatSettings();
            if (!SectionQualifies(section, triangle, *settings)) continue;
            const auto cells = TriangleGridRow(stem.stemKey, section, triangle, decimalSeparator);
            for (size_t c = 0; c < cells.size(); ++c) sgDataTriangle.SetCell(static_cast<int>(c), row, cells[c]);
            ++row;
        }
    } catch (const std::exception& e) {
        lastError = e.what();
        ui_.ShowError(lastError);
    }
}

void TWorkspace::BrowseTo(int position) {
    // Clicks stop at the ends of the range; the grid then shows the stem
    // reached, as the last of those clicks would have left it.
    UpDown1.position = std::clamp(position, 0, std::max(UpDown1.max, 0));
    UpDown1Click();
}
