// hprtrevald-cli hqc: control-measurement files opened as the main window's
// open button would, and their figures.

#include <ostream>

#include "analysis/Workspace.h"
#include "cli/CalcJson.h"
#include "cli/Commands.h"
#include "cli/HqcJson.h"
#include "cli/WorkspaceArgs.h"
#include "cli/WorkspaceJson.h"

int RunHqc(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    TWorkspaceArgs parsed;
    std::string usageError;
    // `usageError` serves both checks: a failed parse leaves its text there, and the loop adds its
    // own only after a successful parse. The loop does not stop at a mismatch, so the last wrong
    // file is the one named.
    if (ParseWorkspaceArgs(args, {}, parsed, usageError)) {
        for (const auto& click : parsed.clicks)
            for (const auto& file : click.value_or(std::vector<std::string>{}))
                if (!IsHqcFileName(file)) usageError = "not a control-measurement file (.hqc): " + file;
    }
    if (!usageError.empty()) {
        err << "hprtrevald-cli hqc: " << usageError << "\n" << UsageText();
        return 2;
    }

    TCollectingUserInterface ui;
    TWorkspace ws(ui);
    ApplySettings(ws, parsed);
    // The result is not needed here: the document is written whether or not opening succeeded, and
    // `lastError` decides the "error" field and the exit status.
    RunOpenClicks(ws, parsed);

    TJsonWriter json;
    json.BeginObject();
    WriteControlMeasurementFields(json, ws, !parsed.noStems);
    WriteChartFields(json, ws, [](TOutputSource source) { return source == TOutputSource::ControlMeasurements; });
    json.Key("messages");
    WriteMessages(json, ui.messages);
    json.Key("error");
    if (ws.lastError.empty())
        json.Null();
    else
        json.String(ws.lastError);
    json.EndObject();
    out << json.str() << "\n";
    if (ws.lastError.empty()) return 0;
    err << ws.lastError << "\n";
    return 1;
}
