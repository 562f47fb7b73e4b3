#pragma once
// The English translation compiled into the programs, loaded once; no
// application object is needed to read it.

#include <string>

class QTranslator;

// Null when it could not be loaded.
QTranslator* EnglishTranslator();

// A text of the core in English (a TTranslator, analysis/Translation.h): the
// text as written where the translation has none. Only after EnglishTranslator()
// gave one.
std::string TranslateToEnglish(const char* context, const std::string& text);
