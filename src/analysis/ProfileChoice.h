#pragma once
// Which measured profile becomes a stem's working diameter vector, and the
// account of what each opened file brought.

#include <cstddef>
#include <string>
#include <vector>

#include "hpr/HprData.h"

// What a stem without an "Average" profile is analysed on.
enum class TProfileFallback {
    None,   // nothing: the stem stays without a profile
    First,  // its "First" profile
};

// A measured profile is there when it has a first diameter above 0 (the
// reader gives a stem without diameters 500 zeros).
bool HasProfile(const std::vector<int32_t>& diameters);
bool HasProfile(const TPackedInts& diameters);

// Whether the stem is analysed on a profile of its own under `fallback`.
bool HasWorkingProfile(const TStem& stem, TProfileFallback fallback);

// Copies the working vector from "Average", or from "First" where "Average"
// is missing and `fallback` asks for it.
void SetWorkingProfile(TStem& stem, TProfileFallback fallback);

// What one opened file brought.
struct TFileAccount {
    std::string file;        // name without its folder
    bool read = true;        // false: refused, stems without diameter vector
    int stemsRead = 0;       // stems stored from this file
    int withAverage = 0;     // ... with an "Average" profile
    int firstOnly = 0;       // ... with only a "First" profile
    int withoutProfile = 0;  // ... with neither
    int felledSkipped = 0;   // felled-stem elements passed over
    int deliveredBefore = 0; // stems passed over: their machine delivered their keys before
    int analysedOnFirst = 0; // stems whose working vector is their "First" profile
    std::string note;        // what the user may want to know, or empty
};

// The account of `stems` (the stems one file added), with the note for them.
TFileAccount AccountOfStems(const std::string& file, const TStem* stems, size_t count, int felledSkipped,
                            int deliveredBefore, TProfileFallback fallback);

// The account of a file that was refused for want of diameter vectors.
TFileAccount AccountOfRefusedFile(const std::string& file);

// Log lines naming the stems of one file analysed on their "First" profile;
// `explain` adds the sentence on what that means. Empty when there are none.
std::vector<std::string> FirstProfileLogLines(const TStem* stems, size_t count, bool explain);
