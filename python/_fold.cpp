// The calculation's fold for Python: the season on Dask adds stems to the
// same sums the calculation keeps (TCalcSums), and reads them back as arrays.

#include "_fold.h"

#include "Columns.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cstring>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "analysis/CalcResult.h"
#include "analysis/CalcSums.h"
#include "analysis/Stat.h"

namespace py = pybind11;

namespace {

// Adds per-stem rows from Python to a TCalcSums and gives the sums back as numpy arrays, a weekly
// table or a byte string. AddRows turns the columns into TFoldStem values and hands them to the
// sums, which keep the running state between calls. SumsDict and Cells copy that state into fresh
// arrays. Pickling goes through Transfer, one field list that TWriter and TReader both follow, so
// Save and Load share one order. RegisterFold binds these functions to the Python class Fold.
template <size_t N>
py::array_t<float> Row(const FloatRow<N>& row) {
    py::array_t<float> a(static_cast<py::ssize_t>(N));
    std::copy(row.begin(), row.end(), a.mutable_data());
    return a;
}

// One row per group (or class) of `rows`, through `pick`.
template <size_t N, typename Rows, typename Pick>
py::array_t<float> Table(const Rows& rows, size_t count, Pick pick) {
    // The array gets `count` rows whether or not `rows` has that many. numpy memory allocated this
    // way is not cleared, so the fill gives the rows past the end of `rows` their zeros: with
    // count 3 and two groups, the third row is N zeros.
    py::array_t<float> a({static_cast<py::ssize_t>(count), static_cast<py::ssize_t>(N)});
    float* out = a.mutable_data();
    std::fill(out, out + count * N, 0.0f);
    for (size_t i = 0; i < count && i < rows.size(); ++i) {
        const FloatRow<N>& row = pick(rows[i]);
        std::copy(row.begin(), row.end(), out + i * N);
    }
    return a;
}

template <typename T>
const T* Column(const py::dict& rows, const char* name, py::ssize_t n) {
    auto a = rows[name].cast<py::array_t<T, py::array::c_style | py::array::forcecast>>();
    if (a.size() != n) throw py::value_error(std::string("rows: column ") + name + " has the wrong length");
    return a.data();
}

// Stems of `rows` (columns of the per-stem table) added in their order to
// group `group`: those that passed the selection count as selected, the
// analysed ones go into every sum.
void AddRows(TCalcSums& sums, const py::dict& rows, size_t group) {
    // The length of dbh sets n, and Column refuses a column of another length, so one index serves
    // all the columns in the loop. Those refusals come before the first stem is added, so a table
    // with a wrong length leaves the sums as they were.
    const py::ssize_t n = py::len(rows["dbh"]);
    const auto* stage = Column<int32_t>(rows, "stage", n);
    const auto* dbh = Column<int32_t>(rows, "dbh", n);
    const auto* m3sub = Column<double>(rows, "m3sub", n);
    const auto* aud = Column<double>(rows, "PredDiamStdDevAud", n);
    const auto* ref = Column<double>(rows, "PredDiamStdDevReference", n);
    const auto* limit = Column<double>(rows, "PredDiamStdDevLimit", n);
    const auto* chart = Column<int32_t>(rows, "chartClass", n);
    const auto* selection = Column<int32_t>(rows, "selectionClass", n);
    const auto* isoYear = Column<int32_t>(rows, "isoYear", n);
    const auto* week = Column<int32_t>(rows, "week", n);
    const auto* year = Column<int32_t>(rows, "year", n);
    for (py::ssize_t i = 0; i < n; ++i) {
        // The stages are compared by order: a stem at Selected or beyond counts as selected, and
        // one that stopped short of Measured goes no further than AddSelected.
        if (stage[i] < static_cast<int32_t>(TStemStage::Selected)) continue;
        // The rows carry the stored floats as doubles: back to float, exactly.
        const TFoldStem stem{group, {isoYear[i], week[i]}, year[i], selection[i], chart[i], dbh[i], m3sub[i],
                             static_cast<float>(aud[i]), static_cast<float>(ref[i]), static_cast<float>(limit[i])};
        sums.AddSelected(stem);
        if (stage[i] == static_cast<int32_t>(TStemStage::Measured)) sums.AddAnalysed(stem);
    }
}

// ---- a plain byte image of the sums, for pickling between Dask's workers ----

class TWriter {
public:
    // Copies the value's memory as it stands, in the machine's own byte order and with the type's
    // own layout. Writer and reader therefore need the same layout of T; the assertion keeps out
    // types with pointers to manage, such as vectors and maps.
    template <typename T>
    void Plain(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        bytes.append(reinterpret_cast<const char*>(&value), sizeof(T));
    }
    // A map's nodes cannot be copied as bytes, so the entry count goes first and then key and
    // value in turn, in key order. TReader::Map relies on that count to know where the map ends.
    template <typename K, typename V>
    void Map(const std::map<K, V>& map) {
        Plain(static_cast<uint64_t>(map.size()));
        for (const auto& [key, value] : map) {
            Plain(key);
            Plain(value);
        }
    }
    // Writes the number of groups and nothing of their contents; Transfer writes those field by
    // field right after.
    void Groups(const std::vector<TGroupSums>& groups) { Plain(static_cast<uint64_t>(groups.size())); }
    std::string bytes;
};

class TReader {
public:
    explicit TReader(std::string_view bytes) : bytes_(bytes) {}
    template <typename T>
    void Plain(T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        // at_ never passes the end, so the subtraction cannot wrap round. With 10 bytes and at_ at
        // 8, a 4-byte value finds 2 bytes left and is refused before memcpy reads past the end.
        if (bytes_.size() - at_ < sizeof(T)) throw py::value_error("a fold's state is cut short");
        std::memcpy(&value, bytes_.data() + at_, sizeof(T));
        at_ += sizeof(T);
    }
    // Adds to the map without clearing it, so the caller passes an empty one, as Load does with
    // its new TCalcSums. A count too large for the bytes ends in Plain's error once they run out.
    template <typename K, typename V>
    void Map(std::map<K, V>& map) {
        uint64_t count = 0;
        Plain(count);
        for (uint64_t i = 0; i < count; ++i) {
            K key;
            Plain(key);
            Plain(map[key]);
        }
    }
    void Groups(std::vector<TGroupSums>& groups) {
        uint64_t count = 0;
        Plain(count);
        // A group takes more than one byte in the state, so a count above the state's whole length
        // must be wrong. The test stands before resize, which would otherwise try to make room for
        // whatever number the bytes happen to hold.
        if (count > bytes_.size()) throw py::value_error("a fold's state is damaged");
        groups.resize(count);
    }
    bool AtEnd() const { return at_ == bytes_.size(); }

private:
    // A view that owns nothing: the string given to the constructor must outlive the reader.
    std::string_view bytes_;
    size_t at_ = 0;
};

// Save writes this number first and Load compares it before reading on. The bytes carry no field
// names, so a change to Transfer's list, or to the layout of a type written whole, needs a new
// number.
constexpr uint32_t kStateVersion = 2;  // 2: a cell keeps its DBH classes and harvest dates

// The sums field by field, written or read in the same order.
template <typename IO, typename Sums>
void Transfer(IO& io, Sums& s) {
    io.Plain(s.SumPredStd);
    io.Plain(s.SumPredStdDev);
    io.Plain(s.SumPredNo);
    io.Plain(s.SumPredVol_DBH);
    io.Plain(s.SumPredNoStms_DBH);
    io.Plain(s.SumPredVol_Accept_DBH);
    io.Plain(s.AntStamTrslg);
    io.Plain(s.minDbh);
    io.Plain(s.maxDbh);
    io.Map(s.weeks);
    // The count must pass before the loop below: when reading, this call resizes the vector, and
    // the loop then fills that many groups. When writing, the sums are const and the same loop
    // only reads them.
    io.Groups(s.groups);
    for (auto& g : s.groups) {
        io.Plain(g.predStd);
        io.Plain(g.predStdDev);
        io.Plain(g.predNo);
        io.Plain(g.predVol);
        io.Plain(g.predStdV);
        io.Plain(g.predStdDevV);
        io.Plain(g.predNoV);
        io.Plain(g.predVolV);
        io.Plain(g.trend);
        io.Plain(g.totals);
        io.Map(g.cells);
    }
}

py::bytes Save(const TCalcSums& s) {
    TWriter w;
    w.Plain(kStateVersion);
    Transfer(w, s);
    return py::bytes(w.bytes);
}

TCalcSums Load(const py::bytes& state) {
    // This copy is a named variable because the reader keeps a view of it until the last field is
    // read.
    const std::string bytes = state;
    TReader r(bytes);
    uint32_t version = 0;
    r.Plain(version);
    if (version != kStateVersion) throw py::value_error("a fold's state of another version");
    TCalcSums s;
    Transfer(r, s);
    // Bytes left over mean that the state and the field list do not match, even though each read
    // succeeded.
    if (!r.AtEnd()) throw py::value_error("a fold's state is damaged");
    return s;
}

// One group's table, one row per week in calendar order.
py::dict Cells(const TCalcSums& s, size_t group) {
    TColumns c;
    for (const char* name : {"isoYear", "week"}) c.Declare<int32_t>(name);
    for (const char* name : {"selected", "analysed"}) c.Declare<int64_t>(name);
    for (const char* name : {"volume", "acceptedVolume"}) c.Declare<float>(name);
    for (const char* name : {"sdSum", "deviationSum"}) c.Declare<double>(name);
    // For a group the sums do not have, the declared columns stay without rows; it is not an
    // error.
    if (group < s.groups.size())
        for (const auto& [key, cell] : s.groups[group].cells) {
            c.Num<int32_t>("isoYear").push_back(key.isoYear);
            c.Num<int32_t>("week").push_back(key.week);
            c.Num<int64_t>("selected").push_back(cell.selected);
            c.Num<int64_t>("analysed").push_back(cell.analysed);
            c.Num<float>("volume").push_back(cell.volume);
            c.Num<float>("acceptedVolume").push_back(cell.acceptedVolume);
            c.Num<double>("sdSum").push_back(cell.sdSum);
            c.Num<double>("deviationSum").push_back(cell.deviationSum);
        }
    return c.Dict();
}

}  // namespace

py::dict SumsDict(const TCalcSums& s, size_t groups) {
    py::dict d;
    // The species tables take their row count from the sums themselves, so they get no zero rows;
    // the group tables below follow the caller's `groups` instead.
    const auto species = [](const auto& rows) { return Table<maxDiaCl + 1>(rows, rows.size(), [](const auto& r) -> const auto& { return r; }); };
    d["SumPredStd"] = species(s.SumPredStd);
    d["SumPredStdDev"] = species(s.SumPredStdDev);
    d["SumPredNo"] = species(s.SumPredNo);
// `name` becomes the dictionary key and `field` the member read, so renaming a member leaves the
// key in Python alone. N must be the member's own row length, as the lambda returns a FloatRow<N>
// by reference.
#define HPR_GROUP_SUM(name, field, N) \
    d[#name] = Table<N>(s.groups, groups, [](const TGroupSums& g) -> const FloatRow<N>& { return g.field; })
    HPR_GROUP_SUM(SumMchnPredStd, predStd, maxDiaCl + 1);
    HPR_GROUP_SUM(SumMchnPredStdDev, predStdDev, maxDiaCl + 1);
    HPR_GROUP_SUM(SumMchnPredNo, predNo, maxDiaCl + 1);
    HPR_GROUP_SUM(SumMchnPredVol, predVol, maxDiaCl + 1);
    HPR_GROUP_SUM(SumMchnPredStdV, predStdV, maxVolCl + 1);
    HPR_GROUP_SUM(SumMchnPredStdDevV, predStdDevV, maxVolCl + 1);
    HPR_GROUP_SUM(SumMchnPredNoV, predNoV, maxVolCl + 1);
    HPR_GROUP_SUM(SumMchnPredVolV, predVolV, maxVolCl + 1);
#undef HPR_GROUP_SUM
    d["SumPredVol_DBH"] = Row(s.SumPredVol_DBH);
    d["SumPredNoStms_DBH"] = Row(s.SumPredNoStms_DBH);
    d["SumPredVol_Accept_DBH"] = Row(s.SumPredVol_Accept_DBH);
    // The week sums one entry a week, in calendar order; "weeks" says which.
    std::vector<float> volume, stems, accepted;
    std::vector<int32_t> weekOf;  // ISO week-year, week and the label's calendar year, a row a week
    for (const auto& [key, w] : s.weeks) {
        volume.push_back(w.volume);
        stems.push_back(w.stems);
        accepted.push_back(w.acceptedVolume);
        // Three numbers go in per week, which the reshape below relies on: two weeks give six
        // numbers and an array of 2 rows by 3.
        weekOf.insert(weekOf.end(), {key.isoYear, key.week, w.labelYear});
    }
    d["SumPredVol_Week"] = Array(volume);
    d["SumPredNoStms_Week"] = Array(stems);
    d["SumPredVol_Accept_Week"] = Array(accepted);
    d["weeks"] = Array(weekOf).reshape({static_cast<py::ssize_t>(s.weeks.size()), py::ssize_t{3}});
    std::vector<int32_t> antStam;
    // Counts for groups beyond those in the sums are 0, so AntStam has `groups` entries like the
    // group tables have rows.
    for (size_t m = 0; m < groups; ++m) antStam.push_back(m < s.groups.size() ? s.groups[m].trend.n : 0);
    d["AntStam"] = Array(antStam);
    d["AntStamTrslg"] = Array(std::vector<int32_t>(s.AntStamTrslg.begin(), s.AntStamTrslg.end()));
    d["minDbh"] = s.minDbh;
    d["maxDbh"] = s.maxDbh;
    return d;
}

void RegisterFold(py::module_& m) {
    py::class_<TCalcSums>(m, "Fold", "The calculation's sums, to which stems are added in delivery order.")
        .def(py::init<>())
        .def("add", &AddRows, py::arg("rows"), py::arg("group") = 0,
             "Adds the stems of a per-stem table (columns as calc's stems) to a group, in their order.")
        .def("merge", &TCalcSums::Merge, py::arg("later"),
             "Adds another fold's sums after these: exact for disjoint groups.")
        .def("sums", [](const TCalcSums& s, size_t groups) { return SumsDict(s, groups); }, py::arg("groups") = 1,
             "The sums as arrays, named as calc's, for `groups` groups.")
        .def("cells", &Cells, py::arg("group") = 0, "A group's sums per week, in calendar order.")
        .def("trend", [](const TCalcSums& s, size_t group) {
                 // A group without sums is fitted from an empty TRegSums, so its count comes back
                 // as that of no observations.
                 const TRegSums sums = group < s.groups.size() ? s.groups[group].trend : TRegSums{};
                 double a = 0, b = 0, S = 0;
                 int32_t error = 0;
                 LinjRegSums(sums, a, b, S, error);
                 // The error flag of the fit is not part of the tuple; n goes along so that the
                 // caller can see how many observations lie behind a and b.
                 return py::make_tuple(sums.n, a, b);
             }, py::arg("group") = 0, "A group's trend line: observations, a and b of a + b·DBH.")
        .def(py::pickle([](const TCalcSums& s) { return Save(s); },
                        [](const py::bytes& state) { return Load(state); }));
}
