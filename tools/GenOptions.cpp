/*
 * Turns the generator's command line into a TGenOptions and holds its help text. ParseGenOptions
 * looks each name up in one of two tables: flags, which set a bool, and valued options, whose
 * setters convert and check the text before it is used. Rules that involve more than one option
 * are checked after the loop, when every argument has been read. Bad input ends in EUsage with a
 * message that names the option or argument at fault.
 */
#include "GenOptions.h"

#include <charconv>
#include <functional>
#include <map>

#include "GenTime.h"

namespace {

// Converts the whole text or throws: from_chars stops at the first character it can't use, so
// "12x" leaves ptr short of end and is refused. Empty text, a leading blank or plus sign, and a
// value too large for T fail as well, as does a minus sign when T is unsigned.
template <typename T>
T Number(const std::string& name, const std::string& text) {
    T value{};
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end) throw EUsage("--" + name + ": not a number: " + text);
    return value;
}

// Both bounds are allowed: with 1..50, "50" passes and "51" throws.
int Count(const std::string& name, const std::string& text, int lo, int hi) {
    const int v = Number<int>(name, text);
    if (v < lo || v > hi)
        throw EUsage("--" + name + ": " + text + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
    return v;
}

double Rate(const std::string& name, const std::string& text) {
    const double v = Number<double>(name, text);
    // Written as a negated range so that NaN, which from_chars accepts and which fails every
    // comparison, is refused too.
    if (!(v >= 0 && v <= 1)) throw EUsage("--" + name + ": a rate from 0 to 1, not " + text);
    return v;
}

}  // namespace

// Values are written to `o` as they are read, so after an exception or a false return it may be
// partly filled. Options not given keep what the caller had in `o`, and a repeated valued option
// keeps its last value.
bool ParseGenOptions(const std::vector<std::string>& args, TGenOptions& o) {
    using Setter = std::function<void(const std::string&, const std::string&)>;
    // The setters capture `o` by reference and receive the option's name only for their messages.
    // An option added here or in the flags table also needs its line in GenHelpText.
    const std::map<std::string, Setter> valued = {
        {"stems", [&](auto& n, auto& v) { o.stems = Count(n, v, 0, 2000000); }},
        {"seed", [&](auto& n, auto& v) { o.seed = Number<uint64_t>(n, v); }},
        {"machines", [&](auto& n, auto& v) { o.machines = Count(n, v, 1, 50); }},
        {"first-machine", [&](auto& n, auto& v) { o.firstMachine = Count(n, v, 0, 49); }},
        {"files", [&](auto& n, auto& v) { o.files = Count(n, v, 1, 1000); }},
        {"first-file", [&](auto& n, auto& v) { o.firstFile = Count(n, v, 0, 1000); }},
        {"date-step", [&](auto& n, auto& v) { o.dateStepDays = Count(n, v, 0, 366); }},
        {"creation-date", [&](auto& n, auto& v) {
             // Only checked here; the option keeps the text itself.
             if (!ParseLocalTimestamp(v)) throw EUsage("--" + n + ": expected YYYY-MM-DD[THH:MM[:SS]], not " + v);
             o.creationDate = v;
         }},
        {"target-mb", [&](auto& n, auto& v) {
             o.targetMb = Number<double>(n, v);
             // 0 is refused because in TGenOptions it means that no target size is set and the
             // stem count applies.
             if (!(o.targetMb > 0)) throw EUsage("--" + n + ": must be above 0");
         }},
        {"dbh-mean", [&](auto& n, auto& v) { o.dbhMean = Count(n, v, 60, 600); }},
        {"out", [&](auto&, auto& v) { o.out = v; }},
        {"dup-stems", [&](auto& n, auto& v) { o.dupStems = Rate(n, v); }},
        {"disorder", [&](auto& n, auto& v) { o.disorder = Rate(n, v); }},
        {"no-diameters", [&](auto& n, auto& v) { o.noDiameters = Rate(n, v); }},
        {"felled", [&](auto& n, auto& v) { o.felled = Rate(n, v); }},
        {"multi-tree", [&](auto& n, auto& v) { o.multiTree = Rate(n, v); }},
    };
    const std::map<std::string, bool*> flags = {
        {"year-turn", &o.yearTurn}, {"bom", &o.bom}, {"windows-1252", &o.windows1252}, {"first-only", &o.firstOnly},
        {"mojibake", &o.mojibake}, {"quiet", &o.quiet},
    };

    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Help wins over whatever follows it and over the checks after the loop, so "--help" alone
        // works without --out. A bad argument before it still throws.
        if (arg == "--help" || arg == "-h") return false;
        if (arg.rfind("--", 0) != 0) throw EUsage("unexpected argument: " + arg);
        std::string name = arg.substr(2), value;
        // The first equals sign splits, so "--out=a=b" gives the name "out" and the value "a=b".
        // The value must be copied before the name is cut short.
        const auto eq = name.find('=');
        const bool inlineValue = eq != std::string::npos;
        if (inlineValue) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        // Flags are looked up first and never consume the next argument; "--quiet=1" is an error.
        if (auto f = flags.find(name); f != flags.end()) {
            if (inlineValue) throw EUsage("--" + name + " takes no value");
            *f->second = true;
            continue;
        }
        const auto s = valued.find(name);
        if (s == valued.end()) throw EUsage("unknown option: " + arg);
        if (!inlineValue) {
            if (i + 1 >= args.size()) throw EUsage("--" + name + " needs a value");
            // Advancing i here keeps the loop from reading the value as an option. It is taken as
            // it stands, even if it begins with dashes.
            value = args[++i];
        }
        s->second(name, value);
    }
    // Also catches an empty value, as in "--out=".
    if (o.out.empty()) throw EUsage("--out is required");
    if (o.bom && o.windows1252) throw EUsage("--bom and --windows-1252 exclude each other");
    // Machine numbers run from 0 to 49. Each option can be in range while the sum is not:
    // --first-machine 49 allows one machine, but with --machines 2 the sum is 51 and is refused.
    if (o.firstMachine + o.machines > 50) throw EUsage("at most 50 machines (--first-machine + --machines)");
    return true;
}

// The defaults and limits quoted in the text are typed by hand, so change them together with
// TGenOptions and the setters. In this raw string a closing parenthesis directly followed by a
// double quote would end the text early.
const char* GenHelpText() {
    return R"(hprgen: writes realistic StanForD 2010 production files ("hpr") for tests,
samples and benchmarks. The same options and seed always give the same bytes.

Usage: hprgen --out PATH [OPTIONS]

  --out PATH            the file to write; when several files are written
                        (--machines or --files above 1), a folder that receives
                        files named <MachineUserID>_<YYYYMMDD>_<nn>.hpr
  --stems N             stems per file (default 500)
  --target-mb M         instead of --stems: add stems until a file reaches about
                        M MB (10^6 bytes)
  --seed S              seed of everything random (default 1)
  --machines K          K machines, each with its own files; a file holds
                        exactly one Machine (default 1, at most 50)
  --first-machine K     number of the first machine (default 0): the same
                        number and seed give the same machine (key, names,
                        head quality) in every run
  --files F             files per machine, created --date-step days apart
                        (default 1)
  --first-file F        number the files as if F had been written before:
                        later creation dates and fresh stem keys (default 0)
  --date-step DAYS      days between a machine's creation dates (default 7)
  --creation-date D     creation date of the first file, Swedish local time,
                        YYYY-MM-DD[THH:MM[:SS]] (default 2024-03-08T16:30);
                        stems are harvested on the days before it
  --year-turn           first creation date 2020-12-18: with four weekly files
                        the weeks are 2020 V. 51, 2020 V. 52, 2021 V. 53
                        (1 January 2021) and 2021 V. 1
  --dbh-mean MM         mean diameter at breast height of the stand (default
                        230; about 140 for a thinning: shorter stems, smaller
                        files)

Stems: a diameter read every 10 cm from the butt to a 55-75 mm top, tapering
with butt swell; the head adds reading noise, whorls and flat runs (the same
reading over 2-6 points, then a step). Machine 0 measures well, 1 fairly, 2
badly, and so on in turn. DBH agrees with the profile (now and then a few mm
off), logs are bucked from the profile with volumes over and under bark.
Species: FI1_Pine "Tall", FI2_Spruce "Gran", FI3_Birch "Björk", FI4_Other
"Övr löv". Multi-tree processed stems carry no diameter profile, as machines
write them.

Faults (rates are shares of stems, 0 to 1):
  --dup-stems RATE      reuse the key of an earlier stem of the same file
  --disorder RATE       write a profile with some positions out of order
  --no-diameters RATE   single-tree processed stems without StemDiameters
  --felled RATE         stems only felled (SingleTreeFelledStem, or
                        MultiTreeFelledStem inside a bunch)
  --multi-tree RATE     a stem starts a bunch of 2-4 multi-tree stems
  --bom                 start with a UTF-8 byte-order mark
  --windows-1252        write non-ASCII names in Windows-1252, no byte-order
                        mark (the declaration still says utf-8, as such
                        machines write it)
  --mojibake            species names as UTF-8 read as Windows-1252 and saved
                        again: "BjÃ¶rk", "Ã–vr lÃ¶v"
  --first-only          profiles in the "First" measuring direction instead of
                        "Average", as some heads write them (same values)

  --quiet               print nothing
  --help                this text

Prints one line per file written: path, stems, bytes.
)";
}
