#pragma once
// The core's texts (UTF-8) as the window shows them.

#include <QString>
#include <string>

#include "analysis/Translation.h"

// As the core wrote it: file names, numbers, texts that are never translated.
inline QString Text(const std::string& s) { return QString::fromStdString(s); }
// A title, label or caption in the interface language.
inline QString Shown(const std::string& s) { return QString::fromStdString(Tr("hpr", s)); }
