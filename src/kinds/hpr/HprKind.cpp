// Production ("hpr") files: the harvester's stems and their diameter
// profiles. They are the frame of everything else: their reading is the
// open (analysis/OpenFiles.cpp), their analysis the calculation, and their
// outputs are the window's own.

#include "analysis/FileKinds.h"
#include "analysis/Workspace.h"

// A friend of the workspace: it reaches the reader.
const TFileKindDecl& ProductionKind() {
    // Read ahead on the open's workers, and in parts where a file is large.
    static const TFileKindDecl kind = {
        .kind = TFileKind::Production,
        .type = "hpr",
        .rootElement = "HarvestedProduction",
        .what = "production",
        .mimeType = "application/x-stanford2010-hpr",
        .description = "StanForD 2010 production file",
        .descriptionSv = "Produktionsfil enligt StanForD 2010",
        .expandedAcronym = "Harvested Production",
        .readAhead = true,
        .open = [](TWorkspace& ws, const std::string& path, TOpenRun& run,
                   TFileReadAhead* ahead) { ws.OpenOneFile(path, run, ahead); },
        .loaded = [](const TWorkspace& ws) { return !ws.hprData.stem.empty(); },
        .reset = [](TWorkspace& ws) { ws.hprData.Clear(); },
        .outputs = std::nullopt,
    };
    return kind;
}
