#include "analysis/FlatSections.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <functional>
#include <thread>

#include "analysis/SettingsCatalogue.h"
#include "analysis/Workspace.h"
#include "grid/DisplayFormat.h"
#include "grid/GridOperations.h"
#include "hpr/Errors.h"
#include "hpr/NodeText.h"
#include "hpr/NumberText.h"
#include "hpr/DatesAndRounding.h"

namespace {

// Orders one pair by its positions. Only reads P and D while placing, so
// elements sharing a position overwrite each other instead of moving on.
void OrderPair(std::vector<int32_t>& P, std::vector<int32_t>& D) {
    const size_t l = P.size();
    std::vector<int32_t> tmpStmDiamPos = P;
    std::vector<int32_t> tmpStmDiam(D.begin(), D.begin() + static_cast<std::ptrdiff_t>(std::min(l, D.size())));
    tmpStmDiam.resize(l, 0);
    for (size_t n = 0; n < l; ++n) {
        const auto order = static_cast<size_t>(FindOrder(P, static_cast<int32_t>(n)));
        tmpStmDiam[order] = n < D.size() ? D[n] : 0;
        tmpStmDiamPos[order] = P[n];
    }
    for (size_t n = 0; n < l; ++n) {
        if (n < D.size()) D[n] = tmpStmDiam[n];
        P[n] = tmpStmDiamPos[n];
    }
}

// Orders a packed pair as OrderPair orders the vectors.
void OrderPacked(TPackedInts& P, TPackedInts& D) {
    std::vector<int32_t> p = P.Values();
    std::vector<int32_t> d = D.Values();
    OrderPair(p, d);
    P = p;
    D = d;
}

// Two's-complement wrap of a product that may leave 32 bits, as the stored
// 32-bit field would hold it.
int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

}  // namespace

int32_t FindOrder(const std::vector<int32_t>& stemDiamPos, int32_t n) {
    const int32_t value = stemDiamPos[static_cast<size_t>(n)];
    int32_t count = 0;
    for (int32_t p : stemDiamPos)
        if (value > p) ++count;
    return count;
}

void SortingDiameters(TStem& stem) {
    // A working pair equal to the average one orders alike, and keeps sharing its values.
    const bool same = stem.stemDiam == stem.stemDiam_Avrg && stem.stemDiamPos == stem.stemDiamPos_Avrg;
    OrderPacked(stem.stemDiamPos_Avrg, stem.stemDiam_Avrg);
    if (same) {
        stem.stemDiam = stem.stemDiam_Avrg;
        stem.stemDiamPos = stem.stemDiamPos_Avrg;
    } else {
        OrderPacked(stem.stemDiamPos, stem.stemDiam);
    }
    if (stem.stemDiamPos_2nd.size() > 1) OrderPacked(stem.stemDiamPos_2nd, stem.stemDiam_2nd);
}

int32_t StartIndexOf(int32_t StartH) { return RoundHalfEven(StartH / 10.0); }

std::vector<TFlatSections> FindFlatSections(const std::vector<int32_t>& stemDiam,
                                            const std::vector<int32_t>& stemDiamPos) {
    // Found in a buffer each thread keeps, then copied at their exact count:
    // a room of sixteen for each of a hundred thousand stems, most of them
    // holding a few, was tens of megabytes of pages faulted in for nothing.
    thread_local std::vector<TFlatSections> sections;
    sections.clear();
    const auto close = [&](size_t s, size_t e) {
        TFlatSections f;
        f.FlatStart = stemDiamPos[s];
        f.FlatEnd = stemDiamPos[e];
        f.FlatLength = Wrap32(int64_t{f.FlatEnd} - f.FlatStart);
        f.FlatDiamOb = stemDiam[s];
        sections.push_back(f);
    };
    // Positions are read at the same indices; a shorter position vector ends the search.
    const size_t n = std::min(stemDiam.size(), stemDiamPos.size());
    size_t nStart = 0;
    bool flagFlatFound = false;
    for (size_t nEnd = 1; nEnd < n; ++nEnd) {
        // The difference of two 32-bit values is exact in double, so its sign
        // survives the single-precision store: compare it directly.
        const int64_t taper = int64_t{stemDiam[nStart]} - stemDiam[nEnd];
        if (taper == 0) flagFlatFound = true;
        if (flagFlatFound && taper > 0) {
            close(nStart, nEnd - 1);
            flagFlatFound = false;
            nStart = nEnd;
        } else if (flagFlatFound && nEnd == n - 1) {
            close(nStart, nEnd);
            flagFlatFound = false;
            nStart = nEnd;
        } else if (taper > 0) {
            ++nStart;
            flagFlatFound = false;
        }
    }
    return std::vector<TFlatSections>(sections.begin(), sections.end());
}

void LinkFlatSections(std::vector<TFlatSections>& sections, const std::vector<int32_t>& stemDiam) {
    if (sections.empty()) return;
    for (size_t k = 0; k + 1 < sections.size(); ++k) {
        sections[k].FlatDiamObNextFlat = std::max(sections[k + 1].FlatDiamOb, 0);
        sections[k].FlatStartNextFlat = sections[k + 1].FlatStart;
    }
    if (sections.size() < 2) return;
    TFlatSections& last = sections.back();
    const int64_t j = int64_t{RoundHalfEven(last.FlatEnd / 10.0)} + 1;
    last.FlatDiamObNextFlat = j >= 0 && j < static_cast<int64_t>(stemDiam.size()) ? stemDiam[static_cast<size_t>(j)] : 0;
    last.FlatStartNextFlat = Wrap32(10 * j);
}

TTriangle SectionTriangle(const TFlatSections& section) {
    TTriangle t;
    const int32_t startDia = section.FlatDiamOb;
    const int32_t startPos = section.FlatStart;
    const int32_t startPosNext = section.FlatStartNextFlat;
    if (startPosNext <= startPos) return t;
    t.exists = true;
    const double rise = static_cast<double>(int64_t{section.FlatDiamObNextFlat} - startDia);
    const double run = static_cast<double>(int64_t{startPosNext} - startPos);
    t.b = static_cast<float>(rise / run);
    t.a = static_cast<float>(startDia - static_cast<double>(t.b) * startPos);
    t.dia = static_cast<float>(static_cast<double>(t.a) + static_cast<double>(t.b) * section.FlatEnd);
    t.h = static_cast<float>(startDia - static_cast<double>(t.dia));
    return t;
}

int64_t TriangleBaseMm(const TFlatSections& section) {
    return (int64_t{section.FlatEnd} - section.FlatStart) * 10;
}

double TriangleAreaOf(const TFlatSections& section, const TTriangle& triangle) {
    return static_cast<double>(triangle.h) * static_cast<double>(TriangleBaseMm(section)) / 2.0;
}

bool SectionQualifies(const TFlatSections& section, const TTriangle& triangle, const TFlatSettings& settings) {
    const int64_t l = int64_t{section.FlatEnd} - section.FlatStart;
    return triangle.exists && l >= kMinFlatLength && section.FlatStart >= settings.StartH &&
           section.FlatDiamObNextFlat > settings.MinDia;
}

const std::vector<TGridCell> kTriangleGridHeader = {
    "StemKey", "FlatStart", "FlatDiamOb", "FlatStartNext", "FlatDiamObNext", "a", "b", "L (Length of triangle)",
    "Triangle height (h)", "TriangleArea"};

std::vector<TGridCell> TriangleGridRow(int64_t stemKey, const TFlatSections& section, const TTriangle& triangle,
                                       char sep) {
    const auto whole = [sep](double v) { return TGridCell::Number(v, kWholeFormat, sep); };
    const auto general = [sep](double v) { return TGridCell::Number(v, kGeneralFormat, sep); };
    return {whole(static_cast<double>(stemKey)),
            whole(section.FlatStart),
            whole(section.FlatDiamOb),
            whole(section.FlatStartNextFlat),
            whole(section.FlatDiamObNextFlat),
            general(triangle.a),
            general(triangle.b),
            whole(TriangleBaseMm(section)),
            general(triangle.h),
            general(TriangleAreaOf(section, triangle))};
}

namespace {

// The flat sections of a working pair, linked, with the triangle areas that
// qualify under `settings`, and their sum.
std::vector<TFlatSections> MeasuredSections(const std::vector<int32_t>& dia, const std::vector<int32_t>& pos,
                                            const TFlatSettings& settings, float& total) {
    std::vector<TFlatSections> sections = FindFlatSections(dia, pos);
    LinkFlatSections(sections, dia);
    total = 0;
    for (auto& section : sections) {
        section.TriangleArea = 0;
        const TTriangle triangle = SectionTriangle(section);
        if (!SectionQualifies(section, triangle, settings)) continue;
        const double area = TriangleAreaOf(section, triangle);
        section.TriangleArea = static_cast<float>(area);
        total = static_cast<float>(static_cast<double>(total) + area);
    }
    return sections;
}

}  // namespace

std::vector<TFlatSections> FlatSectionsOf(const TStem& stem) {
    if (!stem.flatAnalysed) return {};
    thread_local std::vector<int32_t> dia, pos;
    ProfileOrZerosInto(stem, stem.stemDiam, dia);
    ProfileOrZerosInto(stem, stem.stemDiamPos, pos);
    // Given whole: a default would look each setting up in the catalogue, once a stem.
    const TFlatSettings settings{stem.flatStartH, stem.flatMinDia};
    float total = 0;
    return MeasuredSections(dia, pos, settings, total);
}

TStemAnalysisLog AnalyseStem(TStem& stem, const TFlatSettings& settings) {
    TStemAnalysisLog log;
    const int32_t startIndex = StartIndexOf(settings.StartH);
    thread_local std::vector<int32_t> dia, pos;
    ProfileOrZerosInto(stem, stem.stemDiam, dia);
    ProfileOrZerosInto(stem, stem.stemDiamPos, pos);
    const size_t n = dia.size();
    const size_t nPos = pos.size();

    // Points that count towards the analysed length; a disorder among them
    // means the vectors must be ordered before the search.
    int32_t count = 0;
    for (size_t k = 0; k < n; ++k) {
        if (static_cast<int64_t>(k) < startIndex || dia[k] <= settings.MinDia) continue;
        ++count;
        if (!log.disorder && k + 1 < nPos && pos[k] > pos[k + 1]) {
            log.disorder = true;
            log.disorderPos = pos[k];
        }
    }

    // Breast height lies near index 12; compared before any ordering.
    if (n >= 15 && count > 4 && std::llabs(int64_t{stem.dbh} - dia[12]) > 4) {
        log.dbhDiff = true;
        log.dia12 = dia[12];
    }

    if (log.disorder) {
        SortingDiameters(stem);
        ProfileOrZerosInto(stem, stem.stemDiam, dia);
        ProfileOrZerosInto(stem, stem.stemDiamPos, pos);
    }
    stem.SumLength = count * 10;
    const auto searched = dia.begin() + static_cast<std::ptrdiff_t>(std::min(n, nPos));
    log.risingReading = std::adjacent_find(dia.begin(), searched, std::less<>()) != searched;
    stem.flatAnalysed = true;
    stem.flatStartH = settings.StartH;
    stem.flatMinDia = settings.MinDia;
    MeasuredSections(dia, pos, settings, stem.FlatTriangleArea);
    return log;
}

std::vector<TStemAnalysisLog> AnalyseStems(std::vector<TStem>& stems, const TFlatSettings& settings, unsigned cores,
                                           size_t from) {
    const size_t n = stems.size() - std::min(from, stems.size());
    TStem* const first = stems.data() + (stems.size() - n);
    std::vector<TStemAnalysisLog> logs(n);
    // Stems are analysed each on its own: the cores take even runs of them.
    constexpr size_t kStemsPerThread = 4096;
    const size_t threads = std::min<size_t>(cores ? cores : std::max(1U, std::thread::hardware_concurrency()),
                                            (n + kStemsPerThread - 1) / kStemsPerThread);
    std::vector<std::exception_ptr> failed(std::max<size_t>(threads, 1));
    const auto run = [&](size_t t, size_t begin, size_t end) {
        try {
            for (size_t i = begin; i < end; ++i) logs[i] = AnalyseStem(first[i], settings);
        } catch (...) {
            failed[t] = std::current_exception();
        }
    };
    const size_t each = threads < 2 ? n : (n + threads - 1) / threads;
    {
        std::vector<std::jthread> workers;
        for (size_t t = 1; t < threads; ++t)
            workers.emplace_back(run, t, std::min(n, t * each), std::min(n, (t + 1) * each));
        run(0, 0, each);
    }
    for (const auto& e : failed)
        if (e) std::rethrow_exception(e);
    return logs;
}

// ---- the workspace operation ------------------------------------------------

namespace {

void WriteGridRow(TStringGrid& grid, int row, const std::vector<TGridCell>& cells) {
    for (size_t c = 0; c < cells.size(); ++c) grid.SetCell(static_cast<int>(c), row, cells[c]);
}

}  // namespace

TFlatSettings TWorkspace::ReadFlatSettings() const {
    return {SettingInteger(*this, "lbledtStartH"), SettingInteger(*this, "lbledtMinDia")};
}

void TWorkspace::CalculateStemTriangleArea(THprData& myMachine) {
    try {
        StemTriangleAreas(myMachine);
    } catch (const std::exception& e) {
        lastError = e.what();
        ui_.ShowError(lastError);
    }
}

void TWorkspace::StemTriangleAreas(THprData& myMachine) {
    WriteGridRow(sgDataTriangle, 0, kTriangleGridHeader);
    Memo1.push_back("Stems error sorting diameter vector:");

    TFlatSettings settings;
    if (!myMachine.stem.empty()) settings = ReadFlatSettings();  // read when the first stem needs them
    // Stems analysed at an earlier open with the same settings are as they were:
    // an open analyses only the stems it added.
    const size_t from = OpenSettingsTexts() == appliedAtOpen_ ? std::min(analysedStems_, myMachine.stem.size()) : 0;
    std::vector<TStemAnalysisLog> added = AnalyseStems(myMachine.stem, settings, openWorkers, from);
    stemLogs_.resize(from);
    stemLogs_.insert(stemLogs_.end(), added.begin(), added.end());
    analysedStems_ = myMachine.stem.size();
    const std::vector<TStemAnalysisLog>& logs = stemLogs_;
    size_t rising = 0;
    for (size_t i = 0; i < myMachine.stem.size(); ++i) {
        const TStem& stem = myMachine.stem[i];
        const TStemAnalysisLog& log = logs[i];
        const std::string key = std::to_string(stem.stemKey);
        if (log.disorder) Memo1.push_back("StemKey " + key + " Pos=" + std::to_string(log.disorderPos));
        Memo1.push_back("Diff DBH vs DiaVector[12] > 4 mm:");
        if (log.dbhDiff)
            Memo1.push_back("StemKey " + key + "; DBH=" + std::to_string(stem.dbh) +
                            "; DiaVector[12]=" + std::to_string(log.dia12));
        rising += log.risingReading;
    }
    // After a rise the flat-section search compares points further apart
    // than neighbours; the analyst sees how many stems that concerns.
    if (rising > 0) Memo1.push_back("Stems with a rising diameter reading: " + std::to_string(rising));
    if (!myMachine.stem.empty()) ShowFirstStemTriangles(myMachine.stem.front(), settings);
    SetUpDownMax(static_cast<int>(myMachine.stem.size()) - 1);
    appliedAtOpen_ = OpenSettingsTexts();
}

// The first stem's triangles are shown at once; the browser shows the others.
void TWorkspace::ShowFirstStemTriangles(const TStem& stem, const TFlatSettings& settings) {
    int row = 1;
    for (const auto& section : FlatSectionsOf(stem)) {
        const TTriangle triangle = SectionTriangle(section);
        if (!SectionQualifies(section, triangle, settings)) continue;
        WriteGridRow(sgDataTriangle, row++, TriangleGridRow(stem.stemKey, section, triangle, decimalSeparator));
    }
}

std::vector<std::string> TWorkspace::OpenSettingsTexts() const {
    std::vector<std::string> texts;
    for (const TSettingDecl& setting : SettingsCatalogue())
        if (setting.takesEffect == TSettingTakesEffect::Open) texts.push_back(setting.get(*this));
    return texts;
}

void TWorkspace::ReanalyseStems() {
    const TFlatSettings settings = ReadFlatSettings();
    stemLogs_.clear();
    for (TStem& stem : hprData.stem) {
        SetWorkingProfile(stem, ProfileFallback);
        stemLogs_.push_back(AnalyseStem(stem, settings));
    }
    analysedStems_ = hprData.stem.size();
    appliedAtOpen_ = OpenSettingsTexts();
    // The browser starts again at the first stem, as after an open.
    ClearStrGrd(sgDataTriangle, 0, 1, sgDataTriangle.ColCount() - 1, sgDataTriangle.RowCount() - 1);
    UpDown1.position = 0;
    ShowFirstStemTriangles(hprData.stem.front(), settings);
}
