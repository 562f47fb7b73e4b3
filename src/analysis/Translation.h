#pragma once
// The texts a reader sees, in the interface language. The texts in the code
// are the program's own; a window that chose another language installs a
// translator, the command-line tool never does, so its JSON keeps them.
//
// Qt's lupdate finds the texts by these two names (see src/app/CMakeLists.txt):
//   Tr("hpr", "text")       the text in the interface language, now;
//   TrMark("hpr", "text")   the text as written, where it is declared; it is
//                           translated where it is shown (Tr of the value).

#include <string>

#define TrMark(context, text) text

using TTranslator = std::string (*)(const char* context, const std::string& text);

// nullptr: every text as written.
void SetTranslator(TTranslator translator);
std::string Tr(const char* context, const std::string& text);

// A log line in the interface language: its leading words before ": " (the
// rest is file names and counts).
std::string TrLine(const std::string& line);
// The text with its "%1" replaced by the argument: WithArg(Tr("hpr", "... %1"), n).
std::string WithArg(std::string text, const std::string& arg);
