#pragma once
// Runs one command of the command-line tool in-process and parses what it prints.

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "cli/Commands.h"

namespace clitest {

using V = std::vector<std::string>;
using nlohmann::json;

struct CliResult {
    int rc;
    std::string out, err;
    json doc;  // the printed document; discarded when the output is not JSON
};

inline CliResult RunCommand(const std::string& command, V args) {
    args.insert(args.begin(), command);
    std::ostringstream out, err;
    const int rc = RunCli(args, out, err);
    CliResult r{rc, out.str(), err.str(), json()};
    if (!r.out.empty()) r.doc = json::parse(r.out, nullptr, false);
    return r;
}

// Row `r` of a printed grid.
inline const json& GridRow(const json& doc, const std::string& grid, size_t r) {
    return doc.at(grid).at("rows").at(r);
}

// The row of a printed grid whose first cell is `first`; null when there is none.
inline json GridRowStarting(const json& doc, const std::string& grid, const std::string& first) {
    for (const auto& row : doc.at(grid).at("rows"))
        if (!row.empty() && row[0] == first) return row;
    return json();
}

}  // namespace clitest
