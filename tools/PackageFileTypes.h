#pragma once
// How the desktop knows the program's files, written from the file kinds' rows
// (analysis/FileKinds.h) when the package is built, so that a new kind needs
// no edit in packaging/.

#include <string>
#include <vector>

#include "analysis/FileKinds.h"

// The shared-mime-info definition of the kinds: one MIME type per kind, known
// by its name ("*.hqc", "*.hqc.gz") and by its root element, behind a
// byte-order mark too.
std::string MimeInfoXml(const std::vector<TFileKindDecl>& kinds);

// The desktop entry `entry` with @KIND_MIME_TYPES@ replaced by the kinds'
// MIME types and @KIND_TYPES@ by their types, each followed by ';'. Throws
// std::runtime_error when a placeholder is missing.
std::string DesktopEntry(std::string entry, const std::vector<TFileKindDecl>& kinds);
