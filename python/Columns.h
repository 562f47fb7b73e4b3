#pragma once
// Columns of a table for Python, filled row by row: numbers as numpy arrays,
// texts as lists. A tidy table also says which text columns are categories
// and which number columns are times (milliseconds since 1970, UTC), so that the
// package turns them into pandas categoricals and datetime64 without knowing
// the table.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

template <typename T>
pybind11::array_t<T> Array(const std::vector<T>& v) {
    pybind11::array_t<T> a(static_cast<pybind11::ssize_t>(v.size()));
    std::copy(v.begin(), v.end(), a.mutable_data());
    return a;
}

class TColumns {
public:
    template <typename T>
    std::vector<T>& Num(const char* name) {
        auto& holder = nums_[name];
        if (!holder) holder = std::make_unique<THolder<T>>();
        return static_cast<THolder<T>&>(*holder).values;
    }
    std::vector<std::string>& Text(const char* name) {
        order_.push_back(name);
        return texts_[name];
    }
    pybind11::dict Dict() const {
        pybind11::dict d;
        for (const auto& name : order_) {
            if (auto t = texts_.find(name); t != texts_.end()) d[name.c_str()] = pybind11::cast(t->second);
            else if (auto n = nums_.find(name); n != nums_.end()) d[name.c_str()] = n->second->Array();
        }
        return d;
    }
    // Declares the column order once, before the first row.
    template <typename T>
    void Declare(const char* name) {
        order_.push_back(name);
        Num<T>(name);
    }

private:
    struct THolderBase {
        virtual ~THolderBase() = default;
        virtual pybind11::object Array() const = 0;
    };
    template <typename T>
    struct THolder : THolderBase {
        std::vector<T> values;
        pybind11::object Array() const override { return ::Array(values); }
    };
    std::vector<std::string> order_;
    std::map<std::string, std::unique_ptr<THolderBase>> nums_;
    std::map<std::string, std::vector<std::string>> texts_;
};

// A tidy table: its columns, and which of them are categories (with their
// categories in order, where that order means something) and times
// (milliseconds since 1970, UTC; INT64_MIN, numpy's NaT, where unknown).
struct TTidyTable {
    TColumns columns;
    std::map<std::string, std::vector<std::string>> categories;  // empty list: in order of appearance
    std::vector<std::string> times;

    std::vector<std::string>& Category(const char* name, std::vector<std::string> order = {}) {
        categories[name] = std::move(order);
        return columns.Text(name);
    }
    std::vector<int64_t>& Time(const char* name) {
        times.push_back(name);
        columns.Declare<int64_t>(name);
        return columns.Num<int64_t>(name);
    }
    pybind11::dict Dict() const {
        pybind11::dict d;
        d["columns"] = columns.Dict();
        d["categories"] = categories;
        d["times"] = times;
        return d;
    }
};
