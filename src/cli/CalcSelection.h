#pragma once
// The left panel's selection as calc's options give it: species classes,
// unchecked group entries, the harvest date range and the layout of the
// per-group table.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "cli/WorkspaceArgs.h"

class TWorkspace;

// The selection as given; the group checks can only be applied once the
// files have filled the group lists.
struct TSelectionArgs {
    std::array<bool, 3> species{true, true, true};
    std::vector<int> uncheck;
    std::optional<double> start, end;
    bool perDbh = true;
};

// The options ParseSelection reads, each taking one value.
inline const std::vector<std::string> kSelectionOptions{"--species", "--uncheck", "--start-date", "--end-date",
                                                        "--layout"};

// Reads the selection options among the command's own options; false with a
// message in `error` on a wrong value.
bool ParseSelection(const TWorkspaceArgs& args, TSelectionArgs& sel, std::string& error);

// Makes the selection in the opened workspace, as the user would before
// "Run calculation"; false with a message when an entry to uncheck is not in
// the group list.
bool ApplySelection(TWorkspace& ws, const TSelectionArgs& selection, std::string& error);
