#pragma once
// The kinds of document the program opens, one row each: how a file of the
// kind is recognised (its name, else the root element of its content) and
// what the messages call it. Adding a kind: a row in kFileKinds
// (FileKinds.cpp), its reader in src/hpr, its opening and analysis in
// src/analysis, its outputs in the output catalogue and its JSON in src/cli.

#include <string>
#include <vector>

enum class TFileKind {
    Unknown,              // nothing the program reads
    Production,           // hpr: stems and their diameter profiles
    ControlMeasurements,  // hqc: the operator's control measurements
};

struct TFileKindDecl {
    TFileKind kind;
    const char* extension;    // the name's ending, also under ".gz", any case
    const char* rootElement;  // the document's root element, without a prefix
    const char* what;         // how messages call such a file
};

const std::vector<TFileKindDecl>& FileKinds();

// By the file's name only.
TFileKind KindOfFileName(const std::string& path);
// By the file's name, else by the root element at the start of its content
// (gzip-compressed too); Unknown when neither says a kind, or the file cannot
// be read.
TFileKind KindOfFile(const std::string& path);
