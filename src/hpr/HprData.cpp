#include "hpr/HprData.h"

void THprData::Clear() { *this = THprData{}; }

const std::vector<int32_t>& ProfileOrZeros(const TStem& stem, const std::vector<int32_t>& v) {
    static const std::vector<int32_t> zeros(maxDiameterCount, 0);
    return stem.noDiameterElement && v.empty() ? zeros : v;
}

void CreateReadHpr(THprData& HprData) {
    HprData.spGrIndexDict = std::make_unique<TIndexDict>();
    HprData.prodIndexDict = std::make_unique<TIndexDict>();
    HprData.opIndexDict = std::make_unique<TIndexDict>();
    HprData.objIndexDict = std::make_unique<TIndexDict>();
    HprData.subObjIndexDict = std::make_unique<TIndexDict>();
    HprData.stemKeyIndexDict = std::make_unique<TIndexDict>();
}

void CloseReadHpr(THprData& HprData) {
    HprData.spGrIndexDict.reset();
    HprData.prodIndexDict.reset();
    HprData.opIndexDict.reset();
    HprData.objIndexDict.reset();
    HprData.subObjIndexDict.reset();
    HprData.stemKeyIndexDict.reset();
}

void NollstallReadHpr(THprData& HprData) {
    for (auto* dict : {HprData.spGrIndexDict.get(), HprData.prodIndexDict.get(), HprData.opIndexDict.get(),
                       HprData.objIndexDict.get(), HprData.subObjIndexDict.get(), HprData.stemKeyIndexDict.get()})
        if (dict) dict->clear();
    HprData.Clear();
}
