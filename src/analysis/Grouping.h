#pragma once
// What the group list and the per-group pages stand for, and the words that
// name a group.

#include <cstdint>

enum class TGrouping : uint8_t { Harvester = 0, Week = 1 };

// The choice as the group box offers it and the exports record it: "Harvester" or "Week".
constexpr const char* GroupingName(TGrouping grouping) {
    return grouping == TGrouping::Week ? "Week" : "Harvester";
}

// One group as a column heading or an axis names it: "Machine" or "Week".
constexpr const char* GroupHeading(bool perWeek) { return perWeek ? "Week" : "Machine"; }

// One group inside a caption or a sheet's name: "machine" or "week".
constexpr const char* GroupWord(bool perWeek) { return perWeek ? "week" : "machine"; }
