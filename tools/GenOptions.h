#pragma once
// Command-line options of the production-file generator.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

struct TGenOptions {
    int stems = 500;          // per file (unless targetMb is set)
    uint64_t seed = 1;
    int machines = 1;
    int firstMachine = 0;     // machine numbers start here: the same number gives the same machine
    int files = 1;            // per machine, one creation date each
    int firstFile = 0;        // files (dates, stem keys) numbered as if this many came before
    int dateStepDays = 7;     // between the creation dates of a machine's files
    std::string creationDate = "2024-03-08T16:30";  // Swedish local time of the first file
    bool yearTurn = false;    // first creation date 2020-12-18, so files cross a year turn
    double targetMb = 0;      // stop a file at about this size (10^6 bytes); 0: use stems
    int dbhMean = 230;        // mm; about 140 for a thinning
    std::string out;          // file; a folder when several files are written

    // Faults.
    double dupStems = 0;      // share of stems that reuse an earlier stem key of the file
    double disorder = 0;      // share of profiles written with positions out of order
    double noDiameters = 0;   // share of single-tree processed stems without a profile
    double felled = 0;        // share of stems only felled
    double multiTree = 0;     // share of stems that start a multi-tree bunch
    bool bom = false;
    bool windows1252 = false;
    bool mojibake = false;
    bool firstOnly = false;   // profiles in the "First" measuring direction instead of "Average"
    bool quiet = false;
};

struct EUsage : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws EUsage for an unknown option, a missing or bad value. Returns false
// when help was asked for.
bool ParseGenOptions(const std::vector<std::string>& args, TGenOptions& options);

const char* GenHelpText();
