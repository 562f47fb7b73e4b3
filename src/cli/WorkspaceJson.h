#pragma once
// The main window's state as JSON, for the commands that drive the workspace.

#include <ostream>
#include <vector>

#include "analysis/UserInterface.h"
#include "cli/Json.h"
#include "grid/StrGrid.h"

class TWorkspace;

// {"ColCount", "RowCount", "rows"}: rows 0 to the last row with a non-empty
// cell, each with ColCount texts.
void WriteGrid(TJsonWriter& json, const TStringGrid& grid);

// The fields every workspace command prints, as keys of the open object:
// Memo1, CheckListBoxMachine, CheckListBoxMachineName, strListMchnKey (the
// group list by key, by text, keys alone), sgDataTriangle, UpDown1, bttnCalculate, bttnReset, RadioGroup1, flagChangeGrouping,
// fileAccount.
void WriteWorkspaceFields(TJsonWriter& json, const TWorkspace& ws);

// Prints the result of a workspace command (hprData, messages, error, the
// workspace fields, after a calculation its outputs, and the control
// measurements while hqc files are open) and returns the
// exit status: 0, or 1 when an error ended the operation (also on `err`).
int PrintWorkspaceResult(std::ostream& out, std::ostream& err, const TWorkspace& ws,
                         const std::vector<TUserMessage>& messages, bool includeStems, bool withCalcFields);
