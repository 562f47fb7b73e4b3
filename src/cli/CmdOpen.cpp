// hprtrevald-cli open: the main window's open button, then optionally the
// triangle browser stepped to a stem.

#include <ostream>

#include "analysis/Workspace.h"
#include "cli/CommandOutput.h"
#include "cli/Commands.h"
#include "cli/WorkspaceArgs.h"
#include "cli/WorkspaceJson.h"
#include "hpr/NumberText.h"

int RunOpen(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    TWorkspaceArgs parsed;
    std::string usageError;
    int browse = 0;
    // Either the arguments are wrong or the value of --browse is no whole number. An empty
    // `usageError` tells the second case, which gets its text below.
    if (!ParseWorkspaceArgs(args, {"--browse"}, parsed, usageError) ||
        (parsed.Extra("--browse") && !ParseInteger(*parsed.Extra("--browse"), browse))) {
        if (usageError.empty()) usageError = "--browse takes a whole number, not '" + *parsed.Extra("--browse") + "'";
        return UsageError(err, "open", usageError);
    }

    TCollectingUserInterface ui;
    TWorkspace ws(ui);
    ApplySettings(ws, parsed);
    // Browsing needs a successful opening, and the option is tested again so that the initial 0 of
    // `browse` is not taken for a requested stem.
    if (RunOpenClicks(ws, parsed) && parsed.Extra("--browse")) ws.BrowseTo(browse);

    return PrintWorkspaceResult(out, err, ws, ui.messages, !parsed.noStems, false);
}
