#pragma once
// The species classes of a species group: the built-in rules, widened by the
// user's own lists of pine and spruce names.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/Translation.h"
#include "hpr/HprData.h"

// Entries name species groups: a group's user ID exactly, or the start of its
// name without regard to letter case. Empty entries name nothing.
struct TSpeciesLists {
    std::vector<std::string> pine;    // class 1
    std::vector<std::string> spruce;  // class 2
    bool operator==(const TSpeciesLists&) const = default;
};

// Whether `entry` names the group with this user ID and name.
bool SpeciesEntryMatches(std::string_view entry, std::string_view spGrUserID, std::string_view spGrName);

// The selection classes 1, 2 and 3 as the species list names them (the
// scatter diagram's legend spells the third "Övrigt/Muu/Other").
constexpr std::array<const char*, 3> kSpeciesClassNames{"Tall/Mänty/SPF", "Gran/Kuusi/Cedar",
                                                        TrMark("hpr", "Övr/Muu/Other")};

struct TSpeciesClasses {
    int selection = 3;  // species filter and per-class stem count (from the user ID)
    int chart = 3;      // scatter series and per-species sums (from the name)
};

// Each class from its built-in rule; where that gives 3, a listed group
// takes 1 (pine, looked at first) or 2 (spruce).
TSpeciesClasses SpeciesClasses(const TSpGrDef& spGr, const TSpeciesLists& lists);
