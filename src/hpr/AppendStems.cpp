/*
 * Checks whether separately read stems may join those before them, then merges their keys; the
 * check must come first, since the merge overwrites a machine's repeated key without notice.
 */
#include "hpr/AppendStems.h"

std::string WhyStemsCannotFollow(const THprData& data, const THprData& part) {
    for (const auto& [machine, keys] : part.stemKeysByMachine) {
        const auto before = data.stemKeysByMachine.find(machine);
        if (before == data.stemKeysByMachine.end()) continue;
        for (const auto& [key, index] : keys)
            if (before->second.contains(key)) return "stem key " + std::to_string(key) + " was met before";
    }
    if (!data.stem.empty() && !part.stem.empty() && data.stem.back().mth && part.stem.front().mth &&
        data.stem.back().stemBunchKey == part.stem.front().stemBunchKey)
        return "a multi-tree bunch runs on from the stems before";
    return {};
}

void AppendStemKeys(THprData& data, const THprData& part, size_t base) {
    const auto offset = static_cast<int32_t>(base);
    for (const auto& [machine, keys] : part.stemKeysByMachine) {
        TIndexDict& delivered = data.stemKeysByMachine[machine];
        // Indexes in the part count from its own first stem: with base 100, its stem 4 becomes
        // 104.
        for (const auto& [key, index] : keys) delivered[key] = index + offset;
    }
    // Unlike the assignment above, emplace leaves a key already present with its earlier index.
    for (const auto& [key, index] : part.stemKeyIndexDict) data.stemKeyIndexDict.emplace(key, index + offset);
    data.felledStemsPassedOver += part.felledStemsPassedOver;
    data.stemsDeliveredBefore += part.stemsDeliveredBefore;
}
