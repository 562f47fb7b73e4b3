// "Open hpr-files..": reads the chosen production files into hprData and
// prepares the group lists, the log and the flat sections.

#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_set>
#include <utility>

#include "analysis/FileKinds.h"
#include "analysis/OpenText.h"
#include "analysis/ReadAheadPool.h"
#include "analysis/Workspace.h"
#include "hpr/PlainText.h"
#include "hpr/ProductionText.h"
#include "hpr/ReadAhead.h"
#include "hpr/ReadProgress.h"
#include "hpr/SplitRead.h"
#include "hpr/DatesAndRounding.h"
#include "hpr/ReadHpr.h"

namespace {

std::string FileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// Ends an open that the user stopped: the outcome of an error at the next
// file, without an error to show.
struct TOpenCancelled {
    std::string path;  // the first file not read
};

// The error that ended an open, with the file it happened at.
struct TOpenFailed : std::runtime_error {
    TOpenFailed(const std::string& message, std::string file) : std::runtime_error(message), path(std::move(file)) {}
    std::string path;
};

// A file read in `parts` parts on as many cores and appended as if read in
// one go; false, with `data` untouched, where it must be read so. The parts
// give a large text's pages back as they read: after a false it is loaded again.
bool ReadInParts(THprData& data, TOpenText& t, const std::string& path, const TShowMessage& show,
                 unsigned parts, TReadProgress& progress, std::string& why) {
    if (parts < 2) return false;
    THprData part;
    PrepareReadAhead(part);
    std::vector<std::string> messages;
    TPartsReadOptions options;
    if (t.text.size() >= kGiveBackTextBytes) options.reload = [&path] { return LoadOpenText(path).text; };
    options.progress = &progress;
    if (!ReadHprInParts(part, t.text, path, false, messages, parts, &why, options) ||
        !AppendReadAhead(data, part, &why)) {
        part.Clear();  // its stems before a second text
        if (options.reload) t = LoadOpenText(path);
        return false;
    }
    for (const auto& m : messages) show(m);
    return true;
}

}  // namespace

struct TOpenRun {
    size_t nStmPrevious = 0;  // stems examined for harvest date and diameter vector
    // Working vectors are refreshed over every stem at the first file, then
    // only for the stems each later file adds (see OpenOneFile).
    size_t refreshedStems = 0;
    bool refreshedAll = false;
    bool listed = false;  // a file of this click entered the group lists
    bool firstExplained = false;  // the log said what a "First" profile means
    unsigned splitParts = 1;      // parts a large file is read in: the cores, unless files are read ahead
    std::vector<std::string> notRead;             // files of no kind the program reads
    std::vector<std::string> allDeliveredBefore;  // files whose every stem was delivered before
};

void TWorkspace::bttnOpenClick(const std::optional<std::vector<std::string>>& chosenFiles) {
    lastError.clear();
    openInTurn.clear();
    nStemsWithoutDiamVector = 0;
    Memo1.clear();
    fileAccount.clear();
    strListMchnKey.clear();
    chkbxSpecies = {true, true, true};
    if (!chosenFiles) return;  // dialog cancelled

    resultsCurrent = false;
    flagChangeGrouping = false;
    openStoppedAt.clear();
    openCancelled = false;
    ui_.SetBusy(true);
    TOpenRun run;
    const size_t openedBefore = openedFiles.size();
    try {
        OpenFiles(*chosenFiles, run);
    } catch (const TOpenCancelled& stop) {
        ui_.SetBusy(false);
        openStoppedAt = stop.path;
        openCancelled = true;
        refusedFiles.push_back({FileNameOf(stop.path), "the open was cancelled before it"});
        SummariseOpen(chosenFiles->size(), openedFiles.size() - openedBefore, run);
        AnalyseOpenKinds();
        return;
    } catch (const TOpenFailed& e) {
        // The files read before the failing one stay; nothing after it runs.
        ui_.SetBusy(false);
        lastError = e.what();
        openStoppedAt = e.path;
        refusedFiles.push_back({FileNameOf(e.path), lastError});
        ui_.ShowError(lastError);
        SummariseOpen(chosenFiles->size(), openedFiles.size() - openedBefore, run);
        AnalyseOpenKinds();
        return;
    }
    SummariseOpen(chosenFiles->size(), openedFiles.size() - openedBefore, run);

    for (const auto& item : CheckListBoxMachine) strListMchnKey.push_back(item.text);
    ui_.SetBusy(false);
    bttnCalculateEnabled = true;
    RemoveDuplicateGroups();
    if (nStemsWithoutDiamVector > 0) {
        const double percent = nStemsWithoutDiamVector * 100.0 / static_cast<double>(hprData.stem.size());
        const std::string notice =
            std::to_string(RoundHalfEven(percent)) + "% of single tree processed stems without diameter vector";
        openNotices.push_back(notice);
        ui_.ShowMessage(notice);
    }
    if (std::any_of(FileKinds().begin(), FileKinds().end(), [this](const TFileKindDecl& k) { return k.loaded(*this); }))
        bttnResetEnabled = true;
    CalculateStemTriangleArea(hprData);
    NoteSpeciesClasses();
    AnalyseOpenKinds();
}

void TWorkspace::NoteSpeciesClasses() {
    static const char* const kClassNames[] = {"", "pine (1)", "spruce (2)", "other (3)"};
    std::vector<bool> used(hprData.spGrDef.size());
    for (const TStem& stem : hprData.stem)
        if (stem.trsl < used.size()) used[stem.trsl] = true;
    for (size_t i = 0; i < hprData.spGrDef.size(); ++i) {
        if (!used[i]) continue;  // only groups with stems mislead
        const TSpGrDef& group = hprData.spGrDef[i];
        const TSpeciesClasses classes = SpeciesClasses(group, speciesLists);
        if (classes.selection == classes.chart) continue;
        const std::string note = "Species group " + group.spGrUserID + " (" + group.spGrName +
                                 ") is counted and selected as " + kClassNames[classes.selection] +
                                 " but charted as " + kClassNames[classes.chart] +
                                 "; the \"Pine\" and \"Spruce\" lists on the Settings page align them.";
        Memo1.push_back(note);
        openSummary += " " + note;
    }
}


void TWorkspace::OpenFiles(const std::vector<std::string>& files, TOpenRun& run) {
    // Every listing checks all entries; checking them once when the files are
    // done (or one failed) leaves the same checks without a pass per file.
    const auto checkAll = [&] {
        if (!run.listed) return;
        for (auto& item : CheckListBoxMachine) item.checked = true;
        for (auto& item : CheckListBoxMachineName) item.checked = true;
    };
    // A file of another name is read by its content when that is a document
    // the program reads; anything else is named as not read.
    std::vector<TFileKind> kinds(files.size());
    std::vector<bool> wanted(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        kinds[i] = KindOfFile(files[i]);
        wanted[i] = kinds[i] != TFileKind::Unknown && FileKind(kinds[i]).readAhead;
    }
    const auto hprFiles = static_cast<unsigned>(std::count(wanted.begin(), wanted.end(), true));
    const unsigned workers = std::min(openWorkers ? openWorkers : std::max(1U, std::thread::hardware_concurrency()), hprFiles);
    // With several workers the files are read ahead and taken in turn.
    std::optional<TReadAheadPool> pool;
    if (workers > 1) pool.emplace(files, wanted, workers);
    const unsigned cores = openWorkers ? openWorkers : std::max(1U, std::thread::hardware_concurrency());
    run.splitParts = pool ? 1 : cores;

    for (size_t i = 0; i < files.size(); ++i) {
        if (ui_.CancelRequested()) {
            checkAll();
            throw TOpenCancelled{files[i]};
        }
        ui_.Progress(static_cast<int>(i), static_cast<int>(files.size()), files[i]);
        if (kinds[i] == TFileKind::Unknown) {
            const std::string why = "not a " + KnownKindsText();
            run.notRead.push_back(FileNameOf(files[i]));
            refusedFiles.push_back({FileNameOf(files[i]), why});
            Memo1.push_back("Not read: " + FileNameOf(files[i]) + ": " + why);
            continue;
        }
        try {
            const std::unique_ptr<TFileReadAhead> ahead = pool && wanted[i] ? pool->Take(i) : nullptr;
            FileKind(kinds[i]).open(*this, files[i], run, ahead.get());
            if (ahead) pool->GiveBack(std::move(ahead->part.stem));
        } catch (const std::exception& e) {
            checkAll();
            const std::string message = e.what();
            // Name the file unless the message already does.
            throw TOpenFailed(message.find(files[i]) != std::string::npos ? message : files[i] + ": " + message,
                              files[i]);
        }
    }
    checkAll();
}

void TWorkspace::SummariseOpen(size_t chosen, size_t read, const TOpenRun& run) {
    std::vector<std::string> refused;
    for (const TFileAccount& a : fileAccount)
        if (!a.read) refused.push_back(a.file);
    openSummary = std::to_string(chosen) + (chosen == 1 ? " file chosen, " : " files chosen, ") +
                  std::to_string(read) + " read.";
    if (!run.notRead.empty())
        openSummary += " Not a " + KnownKindsText() + ": " + Joined(run.notRead, ", ") + ".";
    if (!refused.empty()) openSummary += " Without diameter vectors: " + Joined(refused, ", ") + ".";
    if (!run.allDeliveredBefore.empty())
        openSummary += " Every stem delivered before by the same machine: " + Joined(run.allDeliveredBefore, ", ") + ".";
    // A box for what no other box said; the refused files had theirs.
    std::string unsaid;
    if (!run.notRead.empty())
        unsaid = "Not read, not a " + KnownKindsText() + ": " + Joined(run.notRead, ", ") + ".";
    if (!run.allDeliveredBefore.empty())
        unsaid += (unsaid.empty() ? "" : "\n") + std::string("Every stem delivered before by the same machine, none read again: ") +
                  Joined(run.allDeliveredBefore, ", ") + ".";
    if (!unsaid.empty()) {
        ui_.SetBusy(false);
        ui_.ShowMessage(unsaid);
    }
}

void TWorkspace::OpenOneFile(const std::string& path, TOpenRun& run, TFileReadAhead* ahead) {
    hprData.fallda = 0;
    std::optional<TOpenText> text;
    if (!ahead || !ahead->ok) text = LoadOpenText(path);
    const bool hasStemDiameters = text ? text->hasStemDiameters : ahead->hasStemDiameters;
    const bool hasStems = text ? text->hasStems : ahead->hasStems;

    const size_t stemsBefore = hprData.stem.size();
    if (!hasStemDiameters && hasStems) {
        ui_.SetBusy(false);
        const std::string warning = "File not read. File with stems does not include diameter vector: " + FileNameOf(path);
        openNotices.push_back(warning);
        refusedFiles.push_back({FileNameOf(path), "its stems have no diameter vector"});
        ui_.ShowWarning(warning);
        ui_.SetBusy(true);
        fileAccount.push_back(AccountOfRefusedFile(FileNameOf(path)));
    } else {
        const int32_t felledBefore = hprData.felledStemsPassedOver;
        const int32_t deliveredBefore = hprData.stemsDeliveredBefore;
        const TShowMessage show = [this](const std::string& m) {
            openNotices.push_back(m);
            ui_.ShowMessage(m);
        };
        std::string why;
        if (!text && AppendReadAhead(hprData, ahead->part, &why)) {
            for (const auto& m : ahead->messages) show(m);
        } else {
            if (ahead && !ahead->ok) why = "read ahead failed: " + ahead->error;
            if (!text) text = LoadOpenText(path);
            const unsigned parts = text->text.size() >= openSplitBytes ? run.splitParts : 1;
            TReadProgress progress(text->text.size(), [this](int percent) { ui_.FileProgress(percent); });
            if (!ReadInParts(hprData, *text, path, show, parts, progress, why))
                ReadOpenText(hprData, *text, path, show, &progress);
            progress.Finish();
            text.reset();
        }
        if (!why.empty()) openInTurn.push_back(FileNameOf(path) + ": " + why);
        for (size_t k = run.nStmPrevious; k < hprData.stem.size(); ++k) {
            TStem& stem = hprData.stem[k];
            if (stem.harvDate.empty()) stem.harvDate = hprData.LastHarvDate;
            if (!HasWorkingProfile(stem, ProfileFallback) && stem.ProcessCat == "SingleTreeProcessing")
                ++nStemsWithoutDiamVector;
        }
        run.nStmPrevious = hprData.stem.size();
        fileAccount.push_back(AccountOfStems(FileNameOf(path), hprData.stem.data() + stemsBefore,
                                             hprData.stem.size() - stemsBefore,
                                             hprData.felledStemsPassedOver - felledBefore,
                                             hprData.stemsDeliveredBefore - deliveredBefore, ProfileFallback));
        if (hprData.stem.size() == stemsBefore && hprData.stemsDeliveredBefore > deliveredBefore)
            run.allDeliveredBefore.push_back(FileNameOf(path));
    }

    // The working vector is the "Average" vector (or "First" on request).
    // Between two refreshes of one click only the reader runs, and it appends
    // stems without touching the older ones, so refreshing the new stems gives
    // what refreshing all would.
    const size_t from = run.refreshedAll ? run.refreshedStems : 0;
    for (size_t k = from; k < hprData.stem.size(); ++k) SetWorkingProfile(hprData.stem[k], ProfileFallback);
    run.refreshedAll = true;
    run.refreshedStems = hprData.stem.size();

    if (!hasStemDiameters) return;
    Memo1.push_back("MachineKey: " + hprData.machineKey);
    Memo1.push_back("Manufacturer: " + hprData.machineManufacturer);
    Memo1.push_back("MachineModel: " + hprData.machineModel);
    Memo1.push_back("Head model: " + hprData.machineHeadModel);
    Memo1.push_back("MachineUserID: " + hprData.machineUserID);
    Memo1.push_back("Version: " + hprData.machineApplicationVersion);
    Memo1.push_back("Sista avverknignstidpunkt: " + hprData.LastHarvDate);
    Memo1.push_back("Antal stam: " + std::to_string(hprData.stem.size()));
    Memo1.push_back(FileNameOf(path));
    for (std::string& line : FirstProfileLogLines(hprData.stem.data() + stemsBefore,
                                                  hprData.stem.size() - stemsBefore, !run.firstExplained)) {
        Memo1.push_back(std::move(line));
        run.firstExplained = true;
    }
    openedFiles.push_back({FileNameOf(path),
                           hprData.machineManufacturer + " " + hprData.machineModel + " / " + hprData.machineUserID,
                           hprData.creationDate, hprData.stem.size() - stemsBefore});
    Memo1.push_back("");
    Memo1.push_back(std::string(50, '*'));
    Memo1.push_back("");
    AddGroupEntry();
    run.listed = true;
}

void TWorkspace::AddGroupEntry() {
    if (RadioGroup1ItemIndex == 0) {
        CheckListBoxMachine.push_back({hprData.machineKey, true});
        CheckListBoxMachineName.push_back(
            {hprData.machineManufacturer + " " + hprData.machineModel + " / " + hprData.machineUserID, true});
    } else {
        const std::string label = WeekLabel(XMLTimeStamp2DateTime(hprData.creationDate));
        CheckListBoxMachine.push_back({label, true});
        CheckListBoxMachineName.push_back({label, true});
    }
}

void TWorkspace::RemoveDuplicateGroups() {
    // An entry goes when an equal key stands before it, so the first
    // occurrence of each key survives, with the text it was added with, and
    // the three lists stay parallel.
    std::unordered_set<std::string> seen;
    size_t kept = 0;
    for (size_t n = 0; n < CheckListBoxMachine.size(); ++n) {
        if (!seen.insert(CheckListBoxMachine[n].text).second) continue;
        if (kept != n) {
            CheckListBoxMachine[kept] = std::move(CheckListBoxMachine[n]);
            if (n < CheckListBoxMachineName.size()) CheckListBoxMachineName[kept] = std::move(CheckListBoxMachineName[n]);
            if (n < strListMchnKey.size()) strListMchnKey[kept] = std::move(strListMchnKey[n]);
        }
        ++kept;
    }
    const auto trim = [kept](auto& list) {
        if (list.size() > kept) list.resize(kept);
    };
    trim(CheckListBoxMachine);
    trim(CheckListBoxMachineName);
    trim(strListMchnKey);
}
