/*
 * Decides which of a stem's two measured profiles, "Average" or "First", becomes its working
 * vector, and tallies that choice for each file. One private predicate, TakesFirst, serves the
 * test, the copy and the tally, so the three agree for the same fallback. The log lines rely
 * instead on the flag that SetWorkingProfile stores in the stem, so they come after it; the
 * account reads the measured vectors and needs no such order.
 */
#include "analysis/ProfileChoice.h"

// The empty test comes first because element 0 of an empty vector must not be read. Only that
// element counts: 0, 250, 240 is no profile.
bool HasProfile(const std::vector<int32_t>& diameters) { return !diameters.empty() && diameters[0] > 0; }
bool HasProfile(const TPackedInts& diameters) { return !diameters.empty() && diameters[0] > 0; }

namespace {

bool TakesFirst(const TStem& stem, TProfileFallback fallback) {
    return fallback == TProfileFallback::First && !HasProfile(stem.stemDiam_Avrg) && HasProfile(stem.stemDiam_1st);
}

}  // namespace

bool HasWorkingProfile(const TStem& stem, TProfileFallback fallback) {
    return HasProfile(stem.stemDiam_Avrg) || TakesFirst(stem, fallback);
}

// The flag is set first because both copies below choose by it, which keeps diameters and
// positions from the same profile. A stem with neither profile gets its "Average" vectors as they
// are.
void SetWorkingProfile(TStem& stem, TProfileFallback fallback) {
    stem.stemDiamFromFirst = TakesFirst(stem, fallback);
    stem.stemDiam = stem.stemDiamFromFirst ? stem.stemDiam_1st : stem.stemDiam_Avrg;
    stem.stemDiamPos = stem.stemDiamFromFirst ? stem.stemDiamPos_1st : stem.stemDiamPos_Avrg;
}

TFileAccount AccountOfStems(const std::string& file, const TStem* stems, size_t count, int felledSkipped,
                            int deliveredBefore, TProfileFallback fallback) {
    TFileAccount a;
    a.file = file;
    a.stemsRead = static_cast<int>(count);
    a.felledSkipped = felledSkipped;
    a.deliveredBefore = deliveredBefore;
    for (size_t k = 0; k < count; ++k) {
        // Each stem falls into exactly one of three counts, so they add up to stemsRead.
        const TStem& s = stems[k];
        if (HasProfile(s.stemDiam_Avrg))
            ++a.withAverage;
        else if (HasProfile(s.stemDiam_1st))
            ++a.firstOnly;
        else
            ++a.withoutProfile;
        if (TakesFirst(s, fallback)) ++a.analysedOnFirst;
    }
    // Only one note is kept. Under First, analysedOnFirst equals firstOnly, so the last branch is
    // reached only under None: two such stems give "2 analysed on..." under First and "2 with
    // only..." under None.
    if (count == 0 && deliveredBefore > 0)
        a.note = "Every stem delivered before by the same machine: none read again";
    else if (a.analysedOnFirst > 0)
        a.note = std::to_string(a.analysedOnFirst) + " analysed on their \"First\" profile";
    else if (a.firstOnly > 0)
        a.note = std::to_string(a.firstOnly) + " with only a \"First\" profile: \"Profile when Average is missing\" set to \"First\" "
                     "would analyse them";
    return a;
}

TFileAccount AccountOfRefusedFile(const std::string& file) {
    TFileAccount a;
    a.file = file;
    a.read = false;
    a.note = "Not read: its stems carry no diameter vector";
    return a;
}

std::vector<std::string> FirstProfileLogLines(const TStem* stems, size_t count, bool explain) {
    std::string keys;
    int n = 0;
    for (size_t k = 0; k < count; ++k) {
        if (!stems[k].stemDiamFromFirst) continue;
        // The separator depends on n before it is raised, so keys 12 and 15 become "12, 15".
        keys += (n++ == 0 ? "" : ", ") + std::to_string(stems[k].stemKey);
    }
    if (n == 0) return {};
    std::vector<std::string> lines = {"Analysed on the \"First\" profile (" + std::to_string(n) + (n == 1 ? " stem): " : " stems): ") + keys};
    if (explain)
        lines.push_back(
            "The measure was calibrated on averaged diameters (\"Average\"); on a \"First\" profile it is an "
            "approximation.");
    return lines;
}
