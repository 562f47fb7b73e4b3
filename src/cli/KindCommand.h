#pragma once
// The command-line side of the file kinds (analysis/FileKinds.h) whose
// outputs come beside those of the production files: the command that opens
// files of the kind alone, and the fields their JSON adds. Production files
// are the frame of every document ("hprData" first) and have no row.

#include <ostream>
#include <string>
#include <vector>

#include "analysis/FileKinds.h"
#include "cli/Json.h"

class TWorkspace;
struct TWorkspaceArgs;

struct TKindCommandDecl {
    TFileKind kind;
    const char* command;  // its command word, also the usage line's
    // Its keys, written into open's and calc's document while its files are
    // open, and into its command's.
    void (*writeFields)(TJsonWriter& json, const TWorkspace& ws, bool includeStems);
};

const std::vector<TKindCommandDecl>& KindCommands();
// The row of a command word; null when no kind has it.
const TKindCommandDecl* FindKindCommand(const std::string& command);

// The usage error for the first file of the clicks whose name is not of the
// kind ("not a control-measurement file (.hqc): FILE"); empty when none.
std::string FileOfOtherKind(const TWorkspaceArgs& parsed, TFileKind kind);

// The fields of every kind whose files are open, in the order of the rows.
void WriteKindFields(TJsonWriter& json, const TWorkspace& ws, bool includeStems);

// hprtrevald-cli <command>: files of the kind opened as the main window's
// open button would, and their figures.
int RunKindCommand(const TKindCommandDecl& kind, const std::vector<std::string>& args, std::ostream& out,
                   std::ostream& err);
