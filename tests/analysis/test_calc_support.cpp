/*
 * Fills the workspace's data and group list by hand, so that calculation tests need no production
 * file. The constructor sets up species keys 1 to 3 and group M1, which the defaults of TStemSpec
 * refer to, so a default stem fits without further setup.
 */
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
    // The size before push_back is the index the new definition will get, so these two lines must
    // keep their order.
    ws.hprData.spGrIndexDict[key] = static_cast<int32_t>(ws.hprData.spGrDef.size());
    ws.hprData.spGrDef.push_back(def);
    return key;
}

void CalcTest::AddGroup(const std::string& key, const std::string& name, bool checked) {
    ws.groups.push_back({key, name, checked});
}

int CalcTest::AddStem(const TStemSpec& given) {
    TStem st;
    const int index = static_cast<int>(ws.hprData.stem.size());
    // Key 0 asks for a generated one: the third stem, index 2, gets 1002.
    st.stemKey = given.stemKey != 0 ? given.stemKey : 1000 + index;
    st.dbh = given.dbh;
    st.FlatTriangleArea = given.FlatTriangleArea;
    st.SumLength = given.SumLength;
    st.m3sub = given.m3sub;
    st.spGrKey = given.spGrKey;
    st.machKey = given.machKey;
    st.creationDate = given.creationDate;
    st.harvDate = given.harvDate;
    ws.hprData.stem.push_back(st);
    return index;
}

void CalcTest::AddStems(int count, const TStemSpec& given) {
    for (int i = 0; i < count; ++i) AddStem(given);
}

}  // namespace calctest
