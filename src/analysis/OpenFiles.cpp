// "Open hpr-files..": reads the chosen production files into hprData and
// prepares the group lists, the log and the flat sections.

#include <algorithm>
#include <array>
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
#include "hpr/MachineHeader.h"
#include "hpr/PlainText.h"
#include "hpr/ProductionText.h"
#include "hpr/ReadAhead.h"
#include "hpr/ReadProgress.h"
#include "hpr/SplitRead.h"
#include "hpr/DatesAndRounding.h"
#include "hpr/ReadHpr.h"

namespace {

std::string FileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

std::array<std::string*, 8> HeaderOf(THprData& d) {
    return {&d.creationDate, &d.LastHarvDate, &d.machineKey, &d.machineUserID, &d.machineManufacturer,
            &d.machineModel, &d.machineHeadModel, &d.machineApplicationVersion};
}

// Drops the stems from `first` on and the stem keys they were delivered
// under, so that a later file delivering the same keys is read in full. A
// stored stem's key maps to the index before it; a key passed over without a
// stem maps to the last index at that time.
void ForgetStemsFrom(THprData& data, size_t first) {
    const auto forget = [&](TIndexDict& keys) {
        for (auto it = keys.begin(); it != keys.end();) {
            const int64_t next = static_cast<int64_t>(it->second) + 1;
            const bool added = next > static_cast<int64_t>(first) ||
                               (next == static_cast<int64_t>(first) && first < data.stem.size() &&
                                data.stem[first].stemKey == it->first);
            it = added ? keys.erase(it) : std::next(it);
        }
    };
    for (auto& [machine, keys] : data.stemKeysByMachine) forget(keys);
    forget(data.stemKeyIndexDict);
    if (first < data.stem.size()) data.stem.erase(data.stem.begin() + static_cast<std::ptrdiff_t>(first), data.stem.end());
}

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
        if (options.reload) {
            std::string().swap(t.text);  // its pages were given back: freed before the second text
            t = LoadOpenText(path);
        }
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
    std::vector<std::string> failed;  // "file: error" of each file that could not be read
    std::vector<std::string> failedNames;  // the same files without their folder
    // Of the stems counted without diameter vector: those with only a
    // "First" profile, and those with none.
    int withoutButFirst = 0;
    int withoutAny = 0;
};

namespace {

// What a production file that fails part-way has changed by then, to be
// undone: the open goes on with the next file as if the failing one had not
// been chosen. (A control-measurement file keeps the whole stems read before
// its fault.)
struct TBeforeFile {
    TBeforeFile(const TWorkspace& ws, const TOpenRun& run)
        : stems(ws.hprData.stem.size()),
          felled(ws.hprData.felledStemsPassedOver),
          delivered(ws.hprData.stemsDeliveredBefore),
          header{ws.hprData.creationDate, ws.hprData.LastHarvDate, ws.hprData.machineKey, ws.hprData.machineUserID,
                 ws.hprData.machineManufacturer, ws.hprData.machineModel, ws.hprData.machineHeadModel,
                 ws.hprData.machineApplicationVersion},
          memo(ws.Memo1.size()),
          opened(ws.openedFiles.size()),
          accounts(ws.fileAccount.size()),
          groups(ws.groups.size()),
          without{ws.nStemsWithoutDiamVector, run.withoutButFirst, run.withoutAny},
          allDeliveredBefore(run.allDeliveredBefore.size()) {}
    size_t stems;
    int32_t felled, delivered;
    std::array<std::string, 8> header;
    size_t memo, opened, accounts, groups;
    std::array<int, 3> without;
    size_t allDeliveredBefore;
};

// Undoes what a file that failed part-way had changed.
void ForgetFailedFile(TWorkspace& ws, const TBeforeFile& before, TOpenRun& run) {
    ForgetStemsFrom(ws.hprData, before.stems);
    ws.hprData.felledStemsPassedOver = before.felled;
    ws.hprData.stemsDeliveredBefore = before.delivered;
    const std::array<std::string*, 8> header = HeaderOf(ws.hprData);
    for (size_t k = 0; k < header.size(); ++k) *header[k] = before.header[k];
    ws.Memo1.resize(before.memo);
    ws.openedFiles.resize(before.opened);
    ws.fileAccount.resize(before.accounts);
    ws.groups.resize(before.groups);
    ws.nStemsWithoutDiamVector = before.without[0];
    run.withoutButFirst = before.without[1];
    run.withoutAny = before.without[2];
    run.allDeliveredBefore.resize(before.allDeliveredBefore);
    run.nStmPrevious = std::min(run.nStmPrevious, before.stems);
    run.refreshedStems = std::min(run.refreshedStems, before.stems);
}

}  // namespace

void TWorkspace::bttnOpenClick(const std::optional<std::vector<std::string>>& chosenFiles) {
    if (!chosenFiles) return;  // a cancelled dialog changes nothing
    lastError.clear();
    openInTurn.clear();
    nStemsWithoutDiamVector = 0;
    Memo1.clear();
    fileAccount.clear();
    chkbxSpecies = {true, true, true};

    resultsCurrent = false;
    flagChangeGrouping = false;
    openStoppedAt.clear();
    openCancelled = false;
    ui_.SetBusy(true);
    TOpenRun run;
    const size_t openedBefore = openedFiles.size();
    // A file that cannot be read, and a Cancel, end no more than that file's
    // part: what was read is listed and analysed.
    OpenFiles(*chosenFiles, run);
    SummariseOpen(chosenFiles->size(), openedFiles.size() - openedBefore, run);

    ui_.SetBusy(false);
    bttnCalculateEnabled = true;
    RemoveDuplicateGroups();
    if (!run.failed.empty()) {
        // One box for them all; one error names its file itself.
        lastError = run.failed.size() == 1 ? run.failed[0] : "Files that could not be read:\n" + Joined(run.failed, "\n");
        ui_.ShowError(lastError);
    }
    if (nStemsWithoutDiamVector > 0) {
        const double percent = nStemsWithoutDiamVector * 100.0 / static_cast<double>(hprData.stem.size());
        const std::string share =
            std::to_string(RoundHalfEven(percent)) + "% of single tree processed stems without diameter vector";
        // Which of them a "First" profile could stand in for.
        const std::string kinds = "Of these " + std::to_string(nStemsWithoutDiamVector) + ": " +
                                  std::to_string(run.withoutButFirst) + " with only a \"First\" profile, " +
                                  std::to_string(run.withoutAny) + " with none.";
        openNotices.push_back(share);
        openNotices.push_back(kinds);
        ui_.ShowMessage(share + "\n" + kinds);
    }
    if (std::any_of(FileKinds().begin(), FileKinds().end(), [this](const TFileKindDecl& k) { return k.loaded(*this); }))
        bttnResetEnabled = true;
    const std::string openError = lastError;
    CalculateStemTriangleArea(hprData);
    if (lastError.empty()) lastError = openError;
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
        for (TGroup& group : groups) group.ticked = true;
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
            openStoppedAt = files[i];
            openCancelled = true;
            for (size_t j = i; j < files.size(); ++j)
                refusedFiles.push_back({FileNameOf(files[j]), "the open was cancelled before it"});
            break;
        }
        ui_.Progress(static_cast<int>(i), static_cast<int>(files.size()), files[i]);
        if (kinds[i] == TFileKind::Unknown) {
            const std::string why = "not a " + KnownKindsText();
            run.notRead.push_back(FileNameOf(files[i]));
            refusedFiles.push_back({FileNameOf(files[i]), why});
            Memo1.push_back("Not read: " + FileNameOf(files[i]) + ": " + why);
            continue;
        }
        const TBeforeFile before(*this, run);
        try {
            const std::unique_ptr<TFileReadAhead> ahead = pool && wanted[i] ? pool->Take(i) : nullptr;
            FileKind(kinds[i]).open(*this, files[i], run, ahead.get());
            if (ahead) pool->GiveBack(std::move(ahead->part.stem));
        } catch (const std::exception& e) {
            ForgetFailedFile(*this, before, run);
            const std::string message = e.what();
            refusedFiles.push_back({FileNameOf(files[i]), message});
            run.failedNames.push_back(FileNameOf(files[i]));
            Memo1.push_back("Not read: " + FileNameOf(files[i]) + ": " + message);
            // Name the file unless the message already does.
            run.failed.push_back(message.find(files[i]) != std::string::npos ? message : files[i] + ": " + message);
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
    if (!run.failedNames.empty()) openSummary += " Could not be read: " + Joined(run.failedNames, ", ") + ".";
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
    std::optional<TTextTurn> turn;  // while this thread holds the file's text
    std::optional<TOpenText> text;
    const auto load = [&] {
        if (!turn) {
            turn.emplace(path);
            if (!turn->Notice().empty()) {
                openNotices.push_back(turn->Notice());
                ui_.ShowMessage(turn->Notice());
            }
        }
        text = LoadOpenText(path);
    };
    if (!ahead || !ahead->ok) load();
    const bool hasStemDiameters = text ? text->hasStemDiameters : ahead->hasStemDiameters;
    const bool hasStems = text ? text->hasStems : ahead->hasStems;

    const size_t stemsBefore = hprData.stem.size();
    // A stem without a harvest date takes the first creation date of its own
    // file; LastHarvDate keeps that of the first file since Reset.
    const std::string firstFileDate = hprData.LastHarvDate;
    hprData.LastHarvDate.clear();
    std::string fileDate;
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
            if (!text) load();
            const unsigned parts = text->text.size() >= openSplitBytes ? run.splitParts : 1;
            TReadProgress progress(text->text.size(), [this](int percent) { ui_.FileProgress(percent); });
            if (!ReadInParts(hprData, *text, path, show, parts, progress, why))
                ReadOpenText(hprData, *text, path, show, &progress);
            progress.Finish();
            text.reset();
            turn.reset();
        }
        if (!why.empty()) openInTurn.push_back(FileNameOf(path) + ": " + why);
        fileDate = hprData.LastHarvDate;
        const TStemText harvestedLast(fileDate);  // one text shared by the stems that take it
        for (size_t k = run.nStmPrevious; k < hprData.stem.size(); ++k) {
            TStem& stem = hprData.stem[k];
            if (stem.harvDate.empty() && k >= stemsBefore) stem.harvDate = harvestedLast;
            if (!HasWorkingProfile(stem, ProfileFallback) && stem.ProcessCat == "SingleTreeProcessing") {
                ++nStemsWithoutDiamVector;
                ++(HasProfile(stem.stemDiam_1st) ? run.withoutButFirst : run.withoutAny);
            }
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
    // Stems analysed at an earlier open with the same settings keep theirs.
    const size_t from = run.refreshedAll                        ? run.refreshedStems
                        : OpenSettingsTexts() == appliedAtOpen_ ? std::min(analysedStems_, hprData.stem.size())
                                                                : 0;
    for (size_t k = from; k < hprData.stem.size(); ++k) SetWorkingProfile(hprData.stem[k], ProfileFallback);
    run.refreshedAll = true;
    run.refreshedStems = hprData.stem.size();
    if (!firstFileDate.empty()) hprData.LastHarvDate = firstFileDate;

    if (!hasStemDiameters) return;
    Memo1.push_back("MachineKey: " + hprData.machineKey);
    Memo1.push_back("Manufacturer: " + hprData.machineManufacturer);
    Memo1.push_back("MachineModel: " + hprData.machineModel);
    Memo1.push_back("Head model: " + hprData.machineHeadModel);
    Memo1.push_back("MachineUserID: " + hprData.machineUserID);
    Memo1.push_back("Version: " + hprData.machineApplicationVersion);
    // Each block tells of its own file.
    Memo1.push_back("Sista avverknignstidpunkt: " + fileDate);
    Memo1.push_back("Antal stam: " + std::to_string(hprData.stem.size() - stemsBefore));
    Memo1.push_back(FileNameOf(path));
    for (std::string& line : FirstProfileLogLines(hprData.stem.data() + stemsBefore,
                                                  hprData.stem.size() - stemsBefore, !run.firstExplained)) {
        Memo1.push_back(std::move(line));
        run.firstExplained = true;
    }
    openedFiles.push_back(
        {FileNameOf(path), MachineDisplayName(hprData.machineManufacturer, hprData.machineModel, hprData.machineUserID),
         hprData.creationDate, hprData.stem.size() - stemsBefore});
    Memo1.push_back("");
    Memo1.push_back(std::string(50, '*'));
    Memo1.push_back("");
    AddGroupEntry();
    run.listed = true;
}

void TWorkspace::AddGroupEntry() {
    if (PerWeek()) {
        const std::string label = WeekLabel(XMLTimeStamp2DateTime(hprData.creationDate));
        groups.push_back({label, label});
    } else {
        groups.push_back({hprData.machineKey, MachineDisplayName(hprData.machineManufacturer, hprData.machineModel,
                                                                 hprData.machineUserID)});
    }
}

void TWorkspace::RemoveDuplicateGroups() {
    // The first occurrence of each key stays, with the text it was added with.
    std::unordered_set<std::string> seen;
    std::erase_if(groups, [&seen](const TGroup& group) { return !seen.insert(group.key).second; });
}
