// hprtrevald-cli hqc (and any kind's command): files of one kind opened as
// the main window's open button would, and their figures.

#include "cli/KindCommand.h"

#include <ostream>

#include "analysis/Workspace.h"
#include "cli/CalcJson.h"
#include "cli/CommandOutput.h"
#include "cli/Commands.h"
#include "cli/WorkspaceArgs.h"
#include "cli/WorkspaceJson.h"
#include "kinds/hqc/HqcJson.h"

// The table of kinds that have a command of their own. It is built at the first call and lives
// until the program ends, so pointers to its rows stay valid.
const std::vector<TKindCommandDecl>& KindCommands() {
    static const std::vector<TKindCommandDecl> commands = {
        {TFileKind::ControlMeasurements, "hqc", WriteControlMeasurementFields},
    };
    return commands;
}

// The row of a command name, matched exactly, or null when no kind has that command.
const TKindCommandDecl* FindKindCommand(const std::string& command) {
    for (const TKindCommandDecl& row : KindCommands())
        if (command == row.command) return &row;
    return nullptr;
}

// Names the first file whose kind differs from `kind`; empty when all match or the clicks hold no
// files.
std::string FileOfOtherKind(const TWorkspaceArgs& parsed, TFileKind kind) {
    const TFileKindDecl& decl = FileKind(kind);
    for (const auto& click : parsed.clicks)
        for (const auto& file : click.value_or(std::vector<std::string>{}))
            if (KindOfFileName(file) != kind)
                return std::string("not a ") + decl.what + " file (" + decl.Extension() + "): " + file;
    return {};
}

// Goes through the table in its order and skips kinds of which the workspace has nothing loaded,
// so their fields are absent rather than empty.
void WriteKindFields(TJsonWriter& json, const TWorkspace& ws, bool includeStems) {
    for (const TKindCommandDecl& row : KindCommands())
        if (FileKind(row.kind).loaded(ws)) row.writeFields(json, ws, includeStems);
}

int RunKindCommand(const TKindCommandDecl& kind, const std::vector<std::string>& args, std::ostream& out,
                   std::ostream& err) {
    TWorkspaceArgs parsed;
    std::string usageError;
    // The files are checked only after a successful parse; otherwise the parser's own message
    // would be overwritten.
    if (ParseWorkspaceArgs(args, {}, parsed, usageError)) usageError = FileOfOtherKind(parsed, kind.kind);
    if (!usageError.empty()) return UsageError(err, kind.command, usageError);

    TCollectingUserInterface ui;
    TWorkspace ws(ui);
    ApplySettings(ws, parsed);
    RunOpenClicks(ws, parsed);

    TJsonWriter json;
    json.BeginObject();
    kind.writeFields(json, ws, !parsed.noStems);
    // Dereferenced without a test, so a kind listed in KindCommands must declare its outputs. The
    // filter below then keeps the charts of that source alone.
    const TOutputSource source = *FileKind(kind.kind).outputs;
    WriteChartFields(json, ws, [source](TOutputSource s) { return s == source; });
    WriteMessagesAndError(json, ui.messages, ws.lastError);
    return EndDocument(json, out, err, ws.lastError);
}
