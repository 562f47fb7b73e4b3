// hprtrevald._core's read_file(): one production file through the reader, its
// document as columns: header, stems, logs and definitions, with its profiles
// and flat sections as an open would analyse them.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Columns.h"
#include "Module.h"
#include "Tables.h"
#include "analysis/FileKinds.h"
#include "hpr/HprData.h"
#include "hpr/ProductionText.h"

namespace py = pybind11;

namespace {

// Reads one production file into a THprData and lays it out as a Python dictionary of column
// tables. ReadFile settles the path, the settings and the file's kind first, then reads with
// Python's lock released and raises a failure as HprError once the lock is held again. The stems
// are walked once, filling the stem and log tables together, and the definitions follow as tables
// of their own. AddDocumentTables comes last and runs the profile analysis on the same document.
std::string SpeciesName(const THprData& d, int32_t spGrKey) {
    const auto it = d.spGrIndexDict.find(spGrKey);
    // A key without an entry, a negative index and an index past the definitions all give an empty
    // name, so an unknown species does not stop the read.
    if (it == d.spGrIndexDict.end() || it->second < 0 || static_cast<size_t>(it->second) >= d.spGrDef.size())
        return {};
    return d.spGrDef[static_cast<size_t>(it->second)].spGrName;
}

}  // namespace

py::dict ReadFile(const std::string& path, bool includeFelled, const std::vector<std::string>& args) {
    RefuseNulByte(path, "the path");
    // The settings are parsed before the file is looked at, so a wrong argument is reported
    // without the cost of a read.
    const TOpenSettings openSettings = OpenSettingsOf(args);
    // A file of another kind read as a production file would give an empty document.
    if (const TFileKind kind = KindOfFile(path); kind != TFileKind::Production && kind != TFileKind::Unknown) {
        // A file of kind Unknown does not come here but goes on to the reader. For the other kinds
        // the declaration supplies the name of the function to use in the message.
        const TFileKindDecl& decl = FileKind(kind);
        const std::string message =
            path + ": a " + decl.what + " (" + decl.type + ") file: read it with " + decl.type + "()";
        // Sets the Python error by hand, since HprError is a Python exception object;
        // error_already_set then carries it out through pybind11.
        PyErr_SetString(HprError.ptr(), message.c_str());
        throw py::error_already_set();
    }
    THprData d;
    std::vector<std::string> messages;
    std::string error;
    {
        // Other Python threads can run during the read, so nothing in this block may touch a
        // Python object. That is why the messages and the error are kept as C++ strings.
        py::gil_scoped_release release;
        try {
            ReadHprFile(d, path, includeFelled, [&](const std::string& m) { messages.push_back(m); });
        } catch (const std::exception& e) {
            const std::string message = e.what();
            // The path is put in front only when the reader's message does not name it already, so
            // that it does not appear twice.
            error = message.find(path) != std::string::npos ? message : path + ": " + message;
        }
    }
    // Raised here and not in the catch above, because setting a Python error needs the lock that
    // the inner scope gave up.
    if (!error.empty()) {
        PyErr_SetString(HprError.ptr(), error.c_str());
        throw py::error_already_set();
    }

    TColumns stems;
    stems.Declare<int64_t>("stemKey");
    stems.Declare<int64_t>("stemNo");
    // The references from Text are kept while more columns are declared, so TColumns must not move
    // a column it has handed out.
    auto& machKey = stems.Text("machKey");
    stems.Declare<int32_t>("spGrKey");
    auto& species = stems.Text("species");
    stems.Declare<int32_t>("objKey");
    stems.Declare<int32_t>("subObjKey");
    stems.Declare<int32_t>("opKey");
    stems.Declare<int32_t>("dbh");
    auto& harvDate = stems.Text("harvDate");
    auto& creationDate = stems.Text("creationDate");
    stems.Declare<double>("m3sob");
    stems.Declare<double>("m3sub");
    stems.Declare<double>("m3sk");
    auto& processCat = stems.Text("ProcessCat");
    stems.Declare<bool>("mth");
    stems.Declare<int32_t>("diameters");
    stems.Declare<bool>("hasAverage");
    stems.Declare<bool>("hasFirst");
    stems.Declare<int32_t>("logs");
    TColumns logs;
    logs.Declare<int64_t>("stemKey");
    logs.Declare<int32_t>("logNo");
    logs.Declare<int32_t>("prodKey");
    logs.Declare<double>("m3sob");
    logs.Declare<double>("m3sub");
    logs.Declare<int32_t>("diamTopOb");
    logs.Declare<int32_t>("diamTopUb");
    logs.Declare<int32_t>("logLength");
    logs.Declare<double>("price");
    auto& cutReason = logs.Text("manCutReason");
    // Each pass must push one value to each stem column, and each log one to each log column; a
    // missed push would shift the rows of that column against the others.
    for (const TStem& s : d.stem) {
        stems.Num<int64_t>("stemKey").push_back(s.stemKey);
        stems.Num<int64_t>("stemNo").push_back(s.stemNo);
        machKey.push_back(s.machKey);
        stems.Num<int32_t>("spGrKey").push_back(s.spGrKey);
        species.push_back(SpeciesName(d, s.spGrKey));
        stems.Num<int32_t>("objKey").push_back(s.objKey);
        stems.Num<int32_t>("subObjKey").push_back(0);  // the reader fills neither
        stems.Num<int32_t>("opKey").push_back(s.opKey);
        stems.Num<int32_t>("dbh").push_back(s.dbh);
        harvDate.push_back(s.harvDate);
        creationDate.push_back(s.creationDate);
        stems.Num<double>("m3sob").push_back(s.m3sob);
        stems.Num<double>("m3sub").push_back(s.m3sub);
        stems.Num<double>("m3sk").push_back(0.0);
        processCat.push_back(s.ProcessCat);
        stems.Num<bool>("mth").push_back(s.mth);
        int32_t count = 0;
        // Counts the measured diameters, leaving out zeros and negative values: 150, 0, 140 gives
        // 2.
        for (int32_t v : s.stemDiam_Avrg) count += v > 0;
        stems.Num<int32_t>("diameters").push_back(count);
        stems.Num<bool>("hasAverage").push_back(HasProfile(s.stemDiam_Avrg));
        stems.Num<bool>("hasFirst").push_back(HasProfile(s.stemDiam_1st));
        stems.Num<int32_t>("logs").push_back(static_cast<int32_t>(s.log.size()));
        int32_t no = 0;
        for (const TLog& l : s.log) {
            logs.Num<int64_t>("stemKey").push_back(s.stemKey);
            // Numbers the logs from 1 within their stem and in the stem's order; with stemKey it
            // ties a log back to its stem.
            logs.Num<int32_t>("logNo").push_back(++no);
            logs.Num<int32_t>("prodKey").push_back(l.prodKey);
            logs.Num<double>("m3sob").push_back(l.m3sob);
            logs.Num<double>("m3sub").push_back(l.m3sub);
            logs.Num<int32_t>("diamTopOb").push_back(l.diamTopOb);
            logs.Num<int32_t>("diamTopUb").push_back(l.diamTopUb);
            logs.Num<int32_t>("logLength").push_back(l.logLength);
            logs.Num<double>("price").push_back(l.price);
            cutReason.push_back(l.manCutReason);
        }
    }

    TColumns spGr;
    spGr.Declare<int32_t>("spGrKey");
    auto& spGrUserID = spGr.Text("spGrUserID");
    auto& spGrName = spGr.Text("spGrName");
    auto& spGrModDate = spGr.Text("spGrModDate");
    for (const TSpGrDef& g : d.spGrDef) {
        // A species group can have several keys but gets one row, under its first: keys 12 and 15
        // are listed as 12. Without keys it is listed as 0.
        spGr.Num<int32_t>("spGrKey").push_back(g.spGrKeyArr.empty() ? 0 : g.spGrKeyArr.front());
        spGrUserID.push_back(g.spGrUserID);
        spGrName.push_back(g.spGrName);
        spGrModDate.push_back(g.spGrModDate);
    }
    TColumns prod;
    prod.Declare<int32_t>("prodKey");
    auto& prodName = prod.Text("prodName");
    auto& prodUserID = prod.Text("prodUserID");
    auto& prodInfo = prod.Text("prodInfo");
    prod.Declare<int32_t>("spGrKey");
    for (const TProdDef& p : d.prodDef) {
        // The first key stands for the product in the same way, and 0 for a product without keys.
        prod.Num<int32_t>("prodKey").push_back(p.prodKeyArr.empty() ? 0 : p.prodKeyArr.front());
        prodName.push_back(p.prodName);
        prodUserID.push_back(p.prodUserID);
        prodInfo.push_back(p.prodInfo);
        prod.Num<int32_t>("spGrKey").push_back(p.spGrKey);
    }
    TColumns ops;
    ops.Declare<int32_t>("opKey");
    auto& opUserID = ops.Text("opUserID");
    auto& opName = ops.Text("opName");
    for (const TOpDef& o : d.opDef) {
        ops.Num<int32_t>("opKey").push_back(o.opKey);
        opUserID.push_back(o.opUserID);
        opName.push_back(o.opName);
    }
    TColumns objs;
    objs.Declare<int32_t>("objKey");
    auto& objUserID = objs.Text("objUserID");
    auto& objName = objs.Text("objName");
    auto& objContractNo = objs.Text("objContractNo");
    auto& startDate = objs.Text("startDate");
    auto& endDate = objs.Text("endDate");
    for (const TObjDef& o : d.objDef) {
        objs.Num<int32_t>("objKey").push_back(o.objKey);
        objUserID.push_back(o.objUserID);
        objName.push_back(o.objName);
        objContractNo.push_back(o.objContractNo);
        startDate.push_back(o.startDate);
        endDate.push_back(o.endDate);
    }

    py::dict header;
    header["machineKey"] = d.machineKey;
    header["machineUserID"] = d.machineUserID;
    header["machineManufacturer"] = d.machineManufacturer;
    header["machineModel"] = d.machineModel;
    header["machineHeadModel"] = d.machineHeadModel;
    header["machineApplicationVersion"] = d.machineApplicationVersion;
    header["creationDate"] = d.creationDate;
    header["LastHarvDate"] = d.LastHarvDate;
    header["felledStemsPassedOver"] = d.felledStemsPassedOver;

    py::dict out;
    out["header"] = header;
    out["stems"] = stems.Dict();
    out["logs"] = logs.Dict();
    out["species"] = spGr.Dict();
    out["products"] = prod.Dict();
    out["operators"] = ops.Dict();
    out["objects"] = objs.Dict();
    out["messages"] = messages;
    // Comes after the stem table is filled, because it takes the document for writing and sets the
    // stems' working profiles.
    AddDocumentTables(out, d, openSettings);
    return out;
}
