// hprtrevald-cli calc: the main window's open button, then "Run calculation"
// once with the selection of the left panel.

#include <ostream>
#include <string>
#include <vector>

#include "analysis/Workspace.h"
#include "cli/CalcSelection.h"
#include "cli/Commands.h"
#include "cli/CommandOutput.h"
#include "cli/ExportLanguage.h"
#include "cli/WorkspaceArgs.h"
#include "cli/WorkspaceJson.h"
#include "export/Csv.h"
#include "export/Workbook.h"

int RunCalc(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    TWorkspaceArgs parsed;
    TSelectionArgs selection;
    std::string usageError;
    std::vector<std::string> options = kSelectionOptions;
    options.push_back("--xlsx");
    options.push_back("--csv");
    if (!ParseWorkspaceArgs(args, options, parsed, usageError) ||
        !ParseSelection(parsed, selection, usageError))
        return UsageError(err, "calc", usageError);

    TCollectingUserInterface ui;
    TWorkspace ws(ui);
    ApplySettings(ws, parsed);
    // The selection is made after opening, which checks every species and
    // group; the calculation needs files opened (opening enables its button).
    if (RunOpenClicks(ws, parsed)) {
        if (!ApplySelection(ws, selection, usageError)) return UsageError(err, "calc", usageError);
        if (ws.bttnCalculateEnabled) ws.bttnCalculateClick();
    }

    const int status = PrintWorkspaceResult(out, err, ws, ui.messages, !parsed.noStems, true);
    const TExportLanguage language(ws.Language);  // after the JSON, which keeps the program's own texts
    if (!language.Error().empty()) {
        err << "hprtrevald-cli calc: " << language.Error() << "\n";
        return 1;
    }
    if (const auto workbook = parsed.Extra("--xlsx")) {
        if (const std::string error = WriteWorkbook(ws, *workbook); !error.empty()) {
            err << "hprtrevald-cli calc: " << error << "\n";
            return 1;
        }
    }
    if (const auto folder = parsed.Extra("--csv")) {
        if (const std::string error = WriteCsvFiles(ws, *folder); !error.empty()) {
            err << "hprtrevald-cli calc: " << error << "\n";
            return 1;
        }
    }
    return status;
}
