#pragma once
// The interface language: the program's own texts, or English from the
// translation compiled into the program.

#include <QString>

// "English" installs the English translation for the window and for the
// core's texts; anything else keeps the program's own texts. False when the
// translation could not be loaded.
bool InstallLanguage(const QString& language);

// The language the settings store holds ("Default" when none was chosen).
QString StoredLanguage();

// The language a command-line word names ("en", "english", "default"); empty
// when it names none.
QString LanguageOfWord(const QString& word);
