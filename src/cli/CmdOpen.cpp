// hprtrevald-cli open: the main window's open button, then optionally the
// triangle browser stepped to a stem.

#include <ostream>

#include "analysis/Workspace.h"
#include "cli/Commands.h"
#include "cli/HprDataJson.h"
#include "cli/Json.h"
#include "cli/WorkspaceArgs.h"
#include "cli/WorkspaceJson.h"

int RunOpen(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    TWorkspaceArgs parsed;
    std::string usageError;
    int browse = 0;
    if (!ParseWorkspaceArgs(args, {"--browse"}, parsed, usageError) ||
        (parsed.Extra("--browse") && !ParseIntArg(*parsed.Extra("--browse"), browse))) {
        if (usageError.empty()) usageError = "--browse takes a whole number, not '" + *parsed.Extra("--browse") + "'";
        err << "hprtrevald-cli open: " << usageError << "\n" << kUsage;
        return 2;
    }

    TCollectingUserInterface ui;
    TWorkspace ws(ui);
    ApplySettings(ws, parsed);
    if (RunOpenClicks(ws, parsed) && parsed.Extra("--browse")) ws.BrowseTo(browse);

    TJsonWriter json;
    json.BeginObject();
    json.Key("hprData");
    WriteHprData(json, ws.hprData, !parsed.noStems);
    json.Key("messages");
    WriteMessages(json, ui.messages);
    json.Key("error");
    if (ws.lastError.empty())
        json.Null();
    else
        json.String(ws.lastError);
    WriteWorkspaceFields(json, ws);
    json.EndObject();
    out << json.str() << "\n";

    if (ws.lastError.empty()) return 0;
    err << ws.lastError << "\n";
    return 1;
}
