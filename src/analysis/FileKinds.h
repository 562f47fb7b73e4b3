#pragma once
// The kinds of document the program opens, one row each: how a file of the
// kind is recognised (its name, else the root element of its content), what
// the messages call it, how the open reads it into the workspace, what
// "Reset" forgets, its analysis and the outputs only it fills.
//
// Adding a kind: a row in FileKinds() (FileKinds.cpp), its reader in src/hpr,
// its data, opening and analysis in the workspace (src/analysis), its outputs
// in the output catalogue with a source of their own, and its command and
// JSON in the command-line tool's row (src/cli/CmdKind.cpp).

#include <optional>
#include <string>
#include <vector>

#include "analysis/OutputCatalogue.h"

class TWorkspace;
struct TOpenRun;
struct TFileReadAhead;

enum class TFileKind {
    Unknown,              // nothing the program reads
    Production,           // hpr: stems and their diameter profiles
    ControlMeasurements,  // hqc: the operator's control measurements
};

struct TFileKindDecl {
    TFileKind kind;
    // "hqc": the name's ending after its dot (also under ".gz", any case), the
    // download's file type and the command-line tool's command for the kind.
    const char* type;
    const char* rootElement;  // the document's root element, without a prefix
    const char* what;         // how messages call such a file, without "file"
    // How the desktop knows such files: the package's file types and the
    // desktop entry's MimeType line are written from these.
    const char* mimeType;         // "application/x-stanford2010-hqc"
    const char* description;      // "StanForD 2010 control-measurement file"
    const char* descriptionSv;    // the same in Swedish
    const char* expandedAcronym;  // "Harvesting Quality Control"; the acronym is the type in capitals
    // Read ahead on the open's workers while earlier files are taken in; else
    // read when its turn comes.
    bool readAhead = false;
    // Reads one file into the workspace; `ahead` is what a worker read of it, or null.
    void (*open)(TWorkspace& ws, const std::string& path, TOpenRun& run, TFileReadAhead* ahead) = nullptr;
    // Whether files of the kind are open.
    bool (*loaded)(const TWorkspace& ws) = nullptr;
    // Forgets its files and what they filled: its part of "Reset".
    void (*reset)(TWorkspace& ws) = nullptr;
    // Its figures again with the settings as they are, after an open and at
    // "Run calculation" while its files are open; null where the calculation is its analysis.
    void (*analyse)(TWorkspace& ws) = nullptr;
    // The outputs only its files fill, shown while some are open; none: the
    // window's own outputs, always shown.
    std::optional<TOutputSource> outputs;

    std::string Extension() const { return std::string(".") + type; }  // ".hqc"
};

// Every kind, in the order the open dialog and the messages list them.
const std::vector<TFileKindDecl>& FileKinds();
// Each kind's row, in its module under src/kinds/<type>/.
const TFileKindDecl& ProductionKind();
const TFileKindDecl& ControlMeasurementKind();
// The row of a kind other than Unknown.
const TFileKindDecl& FileKind(TFileKind kind);

// By the file's name only.
TFileKind KindOfFileName(const std::string& path);
// By the file's name, else by the root element at the start of its content
// (gzip-compressed too); Unknown when neither says a kind, or the file cannot
// be read.
TFileKind KindOfFile(const std::string& path);

// What the program reads, for a file it does not: "production or
// control-measurement file".
std::string KnownKindsText();

// The kinds' types in the rows' order ("hpr", "hqc"): the download's file types.
std::vector<std::string> FileKindTypes();
