#include "test_calc_support.h"

namespace calctest {

CalcTest::CalcTest() {
    AddSpecies(1, "FI1_Pine", "Tall");
    AddSpecies(2, "FI2_Spruce", "Gran");
    AddSpecies(3, "FI3_Birch", "Björk");
    AddGroup("M1", "Ponsse M1");
}

int32_t CalcTest::AddSpecies(int32_t key, const std::string& userID, const std::string& name) {
    TSpGrDef def;
    def.spGrUserID = userID;
    def.spGrName = name;
    def.spGrInfo = "as read";
    def.spGrKeyArr = {key};
    (*ws.hprData.spGrIndexDict)[key] = static_cast<int32_t>(ws.hprData.spGrDef.size());
    ws.hprData.spGrDef.push_back(def);
    return key;
}

void CalcTest::AddGroup(const std::string& key, const std::string& name, bool checked) {
    ws.CheckListBoxMachine.push_back({key, checked});
    ws.CheckListBoxMachineName.push_back({name, checked});
    ws.strListMchnKey.push_back(key);
}

int CalcTest::AddStem(const TStemSpec& spec) {
    TStem st;
    const int index = static_cast<int>(ws.hprData.stem.size());
    st.stemKey = spec.stemKey != 0 ? spec.stemKey : 1000 + index;
    st.dbh = spec.dbh;
    st.FlatTriangleArea = spec.FlatTriangleArea;
    st.SumLength = spec.SumLength;
    st.m3sub = spec.m3sub;
    st.spGrKey = spec.spGrKey;
    st.machKey = spec.machKey;
    st.creationDate = spec.creationDate;
    st.harvDate = spec.harvDate;
    ws.hprData.stem.push_back(st);
    return index;
}

void CalcTest::AddStems(int count, const TStemSpec& spec) {
    for (int i = 0; i < count; ++i) AddStem(spec);
}

}  // namespace calctest
