#pragma once
// What the group list and the per-group pages stand for.

#include <cstdint>

enum class TGrouping : uint8_t { Harvester = 0, Week = 1 };
