#pragma once
// Every analysis setting of the main window, declared once: where the
// workspace keeps it, its storage key and default, caption and tooltip,
// command-line option, the number it must read as, when it takes effect and
// while exports record it. The window's fields, the settings store, the
// command-line options and usage and the exports' settings list iterate it.
//
// Adding a setting: a member in TWorkspace, one declaration in kSettings
// (SettingsCatalogue.cpp), and its use. Nothing else changes.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/OutputCatalogue.h"

class TWorkspace;

// How a setting is typed.
enum class TSettingForm {
    Line,    // one line of text, kept verbatim as typed
    Choice,  // one of a few items
    List,    // entries, one a line; on the command line the option repeats
};

// The number a setting's text must read as (the one number grammar of
// NumberText.h); a decimal accepts "," for ".".
enum class TSettingNumber { None, Integer, Decimal };

// When a changed value reaches the results.
enum class TSettingTakesEffect {
    Open,         // when files are opened ("Run calculation" redoes what it changes)
    Calculation,  // at "Run calculation"
    Start,        // when the program starts again
    Export,       // at the next export
};

// Where the window shows the field.
enum class TSettingGroup { Stems, Limit, Profile, Species, Control, Export, Interface };

struct TSettingDecl {
    const char* name;     // the field's name, as the window and the workspace call it
    const char* key;      // storage key
    const char* option;   // command-line option
    const char* caption;  // how the field, its errors and the exports name it
    const char* label;    // beside the field, inside the window's group of it
    const char* defaultText;
    TSettingForm form;
    TSettingNumber number;
    TSettingTakesEffect takesEffect;
    TSettingGroup group;
    // Exports record the setting while outputs of this source are shown.
    TOutputSource recordedWith;
    const char* help;                  // what it does, for the tooltip
    std::vector<std::string> choices;  // Choice: the items as stored and shown;
                                       // the option takes them in lower case
    // The setting as text: a line verbatim, a choice's item, a list's entries
    // joined by "\n".
    std::string (*get)(const TWorkspace&);
    void (*set)(TWorkspace&, const std::string&);
    // Choice: the option's word for each item, where it is not the item in
    // lower case (which the option takes too).
    std::vector<std::string> optionWords = {};
};

const std::vector<TSettingDecl>& SettingsCatalogue();
// By its name; nullptr when no setting has it.
const TSettingDecl* FindSetting(std::string_view name);
const TSettingDecl* FindSettingOption(std::string_view option);

// Every setting at its default.
void SetDefaultSettings(TWorkspace& ws);

// The tooltip: what it does and when it takes effect.
std::string SettingTooltip(const TSettingDecl& setting);

// The number a setting's text reads as, by its rule; nullopt when it is none
// (or the setting is no number).
std::optional<double> SettingNumber(const TSettingDecl& setting, const std::string& text);
// The value of the numeric setting `name` in `ws`, in its declared unit, read
// by its rule; throws EConvertError with SettingError's text when it is none.
int32_t SettingInteger(const TWorkspace& ws, std::string_view name);
double SettingDecimal(const TWorkspace& ws, std::string_view name);
// The declared default of the numeric setting `name`, as a number.
double SettingDefault(std::string_view name);
// The one decimal-comma rule of the settings: "," reads as ".".
std::string DecimalPointed(std::string text);
// The error for a text that is no number of the setting's kind, naming the
// field by its caption; empty when the text reads.
std::string SettingError(const TSettingDecl& setting, const std::string& text);

// A list's entries from its text: one a line, blank lines dropped.
std::vector<std::string> SettingEntries(const std::string& text);
std::string SettingText(const std::vector<std::string>& entries);

// The option's value as the setting's text: a choice by its item in lower
// case or its option word; nullopt when the value is none of the items.

std::optional<std::string> SettingFromOption(const TSettingDecl& setting, const std::string& value);
// What to say of a value the option does not take: "--lang takes default or
// en, not 'x'".
std::string SettingOptionError(const TSettingDecl& setting, const std::string& value);
// What the option takes for the choice's item at `index`: its option word, else
// the item in lower case.
std::string OptionWord(const TSettingDecl& setting, size_t index);
// The option's usage: "--factor TEXT", "--profile-fallback none|first", "--pine
// NAME".
std::string SettingUsage(const TSettingDecl& setting);
