#pragma once
// A workspace with hand-made stems, as the open operation would leave it,
// for the calculation tests.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/CalcResult.h"
#include "analysis/Workspace.h"

namespace calctest {

// The status the last calculation gave a stem; empty before any.
inline std::string StemStatus(const TWorkspace& ws, size_t stem) {
    if (!ws.lastCalc || stem >= ws.lastCalc->stems.size()) return {};
    return StatusText(ws.lastCalc->stems[stem].status);
}

// Counts the wait-cursor switches besides collecting the texts.
class TTestUserInterface : public TCollectingUserInterface {
public:
    void SetBusy(bool busy) override {
        busyCalls.push_back(busy);
        this->busy = busy;
    }
    std::vector<bool> busyCalls;
    bool busy = false;

    std::vector<std::string> Texts(const std::string& kind) const {
        std::vector<std::string> out;
        for (const auto& m : messages)
            if (m.kind == kind) out.push_back(m.text);
        return out;
    }
};

struct TStemSpec {
    int32_t dbh = 250;
    float FlatTriangleArea = 2000;  // 2.0 per cm with the default length
    int32_t SumLength = 1000;
    double m3sub = 0.5;
    int32_t spGrKey = 1;
    std::string machKey = "M1";
    std::string creationDate = "2024-03-06T10:00:00";  // ISO week 10
    std::string harvDate = "2024-03-05T08:00:00";
    int64_t stemKey = 0;  // 0: 1000 + index
};

class CalcTest : public ::testing::Test {
protected:
    CalcTest();

    // A species group under `key` in the dictionary; returns the key.
    int32_t AddSpecies(int32_t key, const std::string& userID, const std::string& name);
    // A group entry in the three parallel lists.
    void AddGroup(const std::string& key, const std::string& name, bool checked = true);
    // A stem; returns its index.
    int AddStem(const TStemSpec& given);
    void AddStems(int count, const TStemSpec& given);

    void Calculate() { ws.bttnCalculateClick(); }

    std::string Cell(const TStringGrid& grid, int col, int row) const { return grid.Cell(col, row); }
    const std::vector<TSeriesPoint>& Points(const std::string& series) { return ws.Series(series).Points(); }
    std::string Status(int stem) const { return StemStatus(ws, static_cast<size_t>(stem)); }
    // The selection class the last calculation put a species group in; 0 when no stem of it was met.
    int SelectionClass(int spGr) const { return ws.lastCalc->selectionClasses.at(static_cast<size_t>(spGr)); }

    TTestUserInterface ui;
    TWorkspace ws{ui};
};

}  // namespace calctest
