/*
 * Writes the data of production files as one JSON object: index dictionaries, definitions, stems
 * and machine fields, in a fixed order. WriteHprData calls WriteStem for each stem, which in turn
 * writes its logs and flat sections. Both write a bare value, so a caller inside an object must
 * write the key first. A calculation's result is laid over the data while writing and leaves the
 * data itself unchanged.
 */
#include "cli/HprDataJson.h"

#include <string>

#include "analysis/CalcResult.h"

#include <algorithm>

#include "analysis/FlatSections.h"

namespace {

// Keys in ascending order, so the output does not depend on hashing.
void WriteDict(TJsonWriter& json, std::string_view name, const TIndexDict& dict) {
    json.Key(name);
    json.BeginObject();
    // Copied into a vector because the dictionary itself is not to be reordered. The keys are
    // sorted as numbers, before they become text, so 9 comes before 10.
    std::vector<std::pair<int32_t, int32_t>> entries(dict.begin(), dict.end());
    std::sort(entries.begin(), entries.end());
    for (const auto& [key, index] : entries) json.Field(std::to_string(key), index);
    json.EndObject();
}

// Cut reason and cutting times are held in types of their own and go out as text through str();
// the other fields are written directly.
void WriteLog(TJsonWriter& json, const TLog& L) {
    json.BeginObject();
    json.Field("prodKey", L.prodKey);
    json.Field("m3sob", L.m3sob);
    json.Field("m3sub", L.m3sub);
    json.Field("manCutReason", L.manCutReason.str());
    json.Field("price", L.price);
    json.Field("diamTopOb", L.diamTopOb);
    json.Field("diamTopUb", L.diamTopUb);
    json.Field("logLength", L.logLength);
    json.Field("LogCutEndTime", L.LogCutEndTime.str());
    json.Field("LogCutStartTime", L.LogCutStartTime.str());
    json.EndObject();
}

void WriteFlatSection(TJsonWriter& json, const TFlatSections& f) {
    json.BeginObject();
    json.Field("FlatStart", f.FlatStart);
    json.Field("FlatEnd", f.FlatEnd);
    json.Field("FlatLength", f.FlatLength);
    json.Field("FlatDiamOb", f.FlatDiamOb);
    json.Field("FlatDiamObNextFlat", f.FlatDiamObNextFlat);
    json.Field("FlatStartNextFlat", f.FlatStartNextFlat);
    json.Field("TriangleArea", f.TriangleArea);
    json.EndObject();
}

}  // namespace

// Writes one stem as an object. The set of keys is the same for every stem, since fields without
// data get constants instead of being left out. `status` comes from the caller because it belongs
// to a calculation and not to the stem.
void WriteStem(TJsonWriter& json, const TStem& S, const std::string& status) {
    json.BeginObject();
    json.Field("stemKey", S.stemKey);
    json.Field("stemNo", S.stemNo);
    json.Field("trsl", S.trsl);
    json.Field("objKey", S.objKey);
    json.Field("subObjKey", int32_t{0});  // the reader fills none of these
    json.Field("spGrKey", S.spGrKey);
    json.Field("opKey", S.opKey);
    json.Field("machKey", S.machKey.str());
    json.Field("harvDate", S.harvDate.str());
    json.Field("creationDate", S.creationDate.str());
    json.Field("dbh", S.dbh);
    json.Field("refDiam", S.refDiam);
    // Constants, not taken from the stem: the object is written so that its keys are present in
    // the output.
    json.Key("forestFuel");
    json.BeginObject();
    json.Field("tradhojd", 0.0);
    json.Field("topplos", false);
    json.Field("sammanslagen", false);
    json.Field("estTop", 0.0);
    json.EndObject();
    json.Field("mth", S.mth);
    json.Field("ProcessCat", S.ProcessCat.str());
    json.Field("diamLastCutOb", S.diamLastCutOb);
    json.Field("diamLastCutUb", S.diamLastCutUb);
    json.Field("m3sob", S.m3sob);
    json.Field("m3sub", S.m3sub);
    json.Field("m3sk", 0.0);
    json.Key("stemGrade");
    json.BeginArray();
    // Each row becomes an array of two integers; a stem without grades gives an empty array.
    for (size_t i = 0; i < S.stemGrade.size(); ++i) {
        const std::array<int32_t, 2> row = S.stemGrade[i];
        json.BeginArray();
        json.Int(row[0]);
        json.Int(row[1]);
        json.EndArray();
    }
    json.EndArray();
    // The six profiles go through ProfileOrZeros, which is given the stem as well as the profile,
    // and not straight to the writer.
    json.Field("stemDiam", ProfileOrZeros(S, S.stemDiam));
    json.Field("stemDiamPos", ProfileOrZeros(S, S.stemDiamPos));
    json.Field("stemDiam_Avrg", ProfileOrZeros(S, S.stemDiam_Avrg));
    json.Field("stemDiamPos_Avrg", ProfileOrZeros(S, S.stemDiamPos_Avrg));
    json.Field("stemDiam_2nd", ProfileOrZeros(S, S.stemDiam_2nd));
    json.Field("stemDiamPos_2nd", ProfileOrZeros(S, S.stemDiamPos_2nd));
    json.ArrayField("FlatSections", FlatSectionsOf(S), [&](const auto& f) { WriteFlatSection(json, f); });
    json.Field("FlatTriangleArea", S.FlatTriangleArea);
    json.Field("SumLength", S.SumLength);
    json.Field("StatusPredDiaDev", status);
    json.ArrayField("log", S.log, [&](const auto& L) { WriteLog(json, L); });
    json.Field("FellCutEndTime", S.FellCutEndTime.str());
    json.Field("FellCutStartTime", S.FellCutStartTime.str());
    json.Field("LastLogStartTime", S.LastLogStartTime.str());
    json.Field("FirstLogStartTime", S.FirstLogStartTime.str());
    json.Field("TiltUpStartTime", S.TiltUpStartTime.str());
    json.Field("BoomAngle", S.BoomAngle);
    json.Field("BoomExt", S.BoomExt);
    json.Field("MachineBearing", S.MachineBearing);
    json.Field("NoMTHStems", S.NoMTHStems);
    json.Field("stemBunchKey", S.stemBunchKey);
    json.Field("Lat", S.Lat);
    json.Field("Long", S.Long);
    json.Field("Alt", S.Alt);
    json.Field("antalindik", S.antalindik);
    // Entries 1 to 15; those past antalindik hold zeros.
    json.Key("indikator");
    json.BeginArray();
    // The index starts at 1, so entry 0 is left out of the output: the first object of the array
    // is indikator[1]. The array has the same length for every stem, and a reader of it needs
    // antalindik to tell which entries are filled.
    for (int i = 1; i <= maxIndikCount; ++i) {
        json.BeginObject();
        json.Field("start", S.indikator[i].start);
        json.Field("slut", S.indikator[i].slut);
        json.Field("typ", S.indikator[i].typ);
        json.EndObject();
    }
    json.EndArray();
    json.Field("NoOfSatellites", S.NoOfSatellites);
    json.EndObject();
}

// `calc` may be null. When it is given, its lists are matched to the data by position, so it has
// to be the result calculated from this same `D`, with groups and stems in the same order.
void WriteHprData(TJsonWriter& json, const THprData& D, bool includeStems, const TCalcResult* calc) {
    json.BeginObject();
    WriteDict(json, "spGrIndexDict", D.spGrIndexDict);
    WriteDict(json, "prodIndexDict", D.prodIndexDict);
    WriteDict(json, "opIndexDict", D.opIndexDict);
    WriteDict(json, "objIndexDict", D.objIndexDict);
    WriteDict(json, "stemKeyIndexDict", D.stemKeyIndexDict);

    json.ArrayField("opDef", D.opDef, [&](const auto& op) {
        json.BeginObject();
        json.Field("opKey", op.opKey);
        json.Field("opUserID", op.opUserID);
        json.Field("opName", op.opName);
        json.EndObject();
    });

    // The callback receives the group but not its position, so this counter runs beside it. It
    // must be raised exactly once per group, or the later groups would get the class of a
    // neighbour.
    size_t spGr = 0;
    json.ArrayField("spGrDef", D.spGrDef, [&](const auto& sg) {
        // Without a result, or with one that has fewer classes than there are groups, the class is
        // 0, which means below that the group's own text is used.
        const int8_t selectionClass =
            calc && spGr < calc->selectionClasses.size() ? calc->selectionClasses[spGr] : int8_t{0};
        ++spGr;
        json.BeginObject();
        json.Field("spGrModDate", sg.spGrModDate);
        json.Field("spGrUserID", sg.spGrUserID);
        json.Field("spGrName", sg.spGrName);
        // A class above 0 replaces the group's info: class 2 is written as "2", while 0 or a
        // negative class keeps `spGrInfo`. std::to_string widens the int8_t to an int, so the
        // number is written and not the character with that code.
        json.Field("spGrInfo", selectionClass > 0 ? std::to_string(selectionClass) : sg.spGrInfo);
        json.Field("spGrKeyArr", sg.spGrKeyArr);
        json.Field("BuppExtrapolationCat", sg.BuppExtrapolationCat);
        json.Field("barkFuncCat", sg.barkFuncCat);
        json.EndObject();
    });

    json.ArrayField("prodDef", D.prodDef, [&](const auto& p) {
        json.BeginObject();
        json.Field("prodKeyArr", p.prodKeyArr);
        json.Field("prodName", p.prodName);
        json.Field("modDate", p.modDate);
        json.Field("prodInfo", p.prodInfo);
        json.Field("prodUserID", p.prodUserID);
        json.Field("spGrKey", p.spGrKey);
        json.EndObject();
    });

    json.ArrayField("objDef", D.objDef, [&](const auto& o) {
        json.BeginObject();
        json.Field("objUserID", o.objUserID);
        json.Field("objContractNo", o.objContractNo);
        json.Field("objKey", o.objKey);
        json.Field("objName", o.objName);
        json.Field("startDate", o.startDate);
        json.Field("endDate", o.endDate);
        json.EndObject();
    });

    json.Field("creationDate", D.creationDate);
    if (includeStems) {
        json.Key("stem");
        json.BeginArray();
        const std::string none;
        // Stem i takes the status of result i. Stems past the end of the result's list, or all of
        // them when there is no result, get the empty text.
        for (size_t i = 0; i < D.stem.size(); ++i)
            WriteStem(json, D.stem[i], calc && i < calc->stems.size() ? StatusText(calc->stems[i].status) : none);
        json.EndArray();
    } else {
        // The count stands in for the array under a key of its own, so "stem" is absent and a
        // reader cannot mistake it for a file without stems.
        json.Field("stemCount", static_cast<int64_t>(D.stem.size()));
    }
    json.Field("LastHarvDate", D.LastHarvDate);
    json.Field("fallda", int32_t{0});  // felled stems are counted in fileAccount
    json.Field("machineKey", D.machineKey);
    json.Field("machineUserID", D.machineUserID);
    json.Field("machineManufacturer", D.machineManufacturer);
    json.Field("machineModel", D.machineModel);
    json.Field("machineHeadModel", D.machineHeadModel);
    json.Field("machineApplicationVersion", D.machineApplicationVersion);
    json.EndObject();
}
