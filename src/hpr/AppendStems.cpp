#include "hpr/AppendStems.h"

bool MayAppendStems(const THprData& data, const THprData& part) {
    // The reader refuses the stem after the last one the limit allows.
    if (data.stem.size() + part.stem.size() > static_cast<size_t>(maxStemCount)) return false;
    for (const auto& [machine, keys] : part.stemKeysByMachine) {
        const auto before = data.stemKeysByMachine.find(machine);
        if (before == data.stemKeysByMachine.end()) continue;
        for (const auto& [key, index] : keys)
            if (before->second.contains(key)) return false;
    }
    return data.stem.empty() || part.stem.empty() || !data.stem.back().mth || !part.stem.front().mth ||
           data.stem.back().stemBunchKey != part.stem.front().stemBunchKey;
}

void AppendStemKeys(THprData& data, const THprData& part, size_t base) {
    const auto offset = static_cast<int32_t>(base);
    for (const auto& [machine, keys] : part.stemKeysByMachine) {
        TIndexDict& delivered = data.stemKeysByMachine[machine];
        for (const auto& [key, index] : keys) delivered[key] = index + offset;
    }
    for (const auto& [key, index] : *part.stemKeyIndexDict) data.stemKeyIndexDict->emplace(key, index + offset);
    data.felledStemsPassedOver += part.felledStemsPassedOver;
    data.stemsDeliveredBefore += part.stemsDeliveredBefore;
}
