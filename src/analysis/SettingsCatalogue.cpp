/*
 * Holds the analysis settings in one static table, and finds them, reads them as numbers and turns
 * them to and from text. Each declaration carries two function pointers into the workspace, so a
 * caller reads or writes a setting without knowing the member behind it. Values travel as text and
 * are parsed only when a number is asked for, so a text that is no number can sit in the workspace
 * until SettingInteger or SettingDecimal throws. For the command line, SettingFromOption turns an
 * option's value into the text that set takes, and OptionWord gives the spelling used in matching,
 * errors and usage.
 */
#include "analysis/SettingsCatalogue.h"

#include <algorithm>
#include <stdexcept>

#include "analysis/Workspace.h"
#include "hpr/Errors.h"
#include "hpr/NumberText.h"
#include "hpr/PlainText.h"

namespace {

using F = TSettingForm;
using N = TSettingNumber;
using T = TSettingTakesEffect;
using G = TSettingGroup;
using S = TOutputSource;

// A setting kept as a line of text in a workspace member.
template <std::string TWorkspace::*member>
std::string GetLine(const TWorkspace& ws) {
    // The member is a template argument, so each instantiation is a plain function whose address
    // fits the get pointer of TSettingDecl.
    return ws.*member;
}
// Stores the text unchecked: "12x" is kept as typed and refused only when NumericSetting reads it.
template <std::string TWorkspace::*member>
void SetLine(TWorkspace& ws, const std::string& text) {
    ws.*member = text;
}
template <std::vector<std::string> TSpeciesLists::*list>
std::string GetList(const TWorkspace& ws) {
    return SettingText(ws.speciesLists.*list);
}
// Replaces the whole list. Blank lines are dropped on the way in, so the text read back can be
// shorter than the text set.
template <std::vector<std::string> TSpeciesLists::*list>
void SetList(TWorkspace& ws, const std::string& text) {
    ws.speciesLists.*list = SettingEntries(text);
}

std::string GetProfileFallback(const TWorkspace& ws) {
    // These words must match the setting's choices and the comparison in SetProfileFallback letter
    // for letter, or a value would not survive being read and set again.
    return ws.ProfileFallback == TProfileFallback::First ? "First" : "None";
}
// Any text other than exactly "First" gives None, so an unknown or differently cased text turns
// the fallback off.
void SetProfileFallback(TWorkspace& ws, const std::string& text) {
    ws.ProfileFallback = text == "First" ? TProfileFallback::First : TProfileFallback::None;
}

std::string GetLanguage(const TWorkspace& ws) { return ws.Language; }
void SetLanguage(TWorkspace& ws, const std::string& text) {
    // Anything but "English" is stored as "Default", so the workspace never takes an unknown
    // language from here.
    ws.Language = text == "English" ? "English" : "Default";
}

std::string GetCsvQuoting(const TWorkspace& ws) { return ws.csvQuoteFormulaTexts ? "Quote" : "As is"; }
void SetCsvQuoting(TWorkspace& ws, const std::string& text) { ws.csvQuoteFormulaTexts = text == "Quote"; }

// Shared by the pine and spruce declarations; the matching it describes is done by
// SpeciesEntryMatches.
const char* const kSpeciesHelp = "One entry a line: a species group's user ID, or the start of its name";

// In the order they are stored, listed and exported. Each row: name, key,
// option, caption, label, default; form, number, when, group, recorded with;
// help, choices; how the workspace holds it.
// Made at first use, so that the defaults can be read while other files' statics are made.
const std::vector<TSettingDecl>& Declared() {
    // clang-format off
    static const std::vector<TSettingDecl> kSettings = {
    {"lbledtStartH", "StartH", "--start-h",
     "Start height (cm)", "Start height (cm)", "250",
     F::Line, N::Integer, T::Open, G::Stems, S::Calculation,
     "Where along the stem the analysed profile starts", {},
     GetLine<&TWorkspace::lbledtStartH>, SetLine<&TWorkspace::lbledtStartH>},
    {"lbledtMinDia", "MinDia", "--min-dia",
     "Min diameter ob/pb (mm)", "Min diameter ob/pb (mm)", "120",
     F::Line, N::Integer, T::Open, G::Stems, S::Calculation,
     "Where the analysed profile ends: the first diameter below it", {},
     GetLine<&TWorkspace::lbledtMinDia>, SetLine<&TWorkspace::lbledtMinDia>},
    {"lbledtMaxDBH", "MaxDBH", "--max-dbh",
     "Max DBH (mm)", "Max DBH (mm)", "999",
     F::Line, N::Integer, T::Calculation, G::Stems, S::Calculation,
     "Stems with a larger DBH are left out", {},
     GetLine<&TWorkspace::lbledtMaxDBH>, SetLine<&TWorkspace::lbledtMaxDBH>},
    {"edtUpperLimitFactor", "UpperLimitFactor", "--factor",
     "Factor (multiplication)", "Factor (multiplication):", "1.40",
     F::Line, N::Decimal, T::Calculation, G::Limit, S::Calculation,
     "The reference level is multiplied by it to give the acceptance limit", {},
     GetLine<&TWorkspace::edtUpperLimitFactor>, SetLine<&TWorkspace::edtUpperLimitFactor>},
    {"edtUpperLimitIntercept", "UpperLimitIntercept", "--intercept",
     "Intercept", "Intercept:", "0.3",
     F::Line, N::Decimal, T::Calculation, G::Limit, S::Calculation,
     "Added to the acceptance limit (mm)", {},
     GetLine<&TWorkspace::edtUpperLimitIntercept>, SetLine<&TWorkspace::edtUpperLimitIntercept>},
    {"edtHqcDiameterLimit", "HqcDiameterLimit", "--hqc-dia-limit",
     "Control: diameter within ± (mm)", "Diameter within ± (mm):", "4",
     F::Line, N::Decimal, T::Calculation, G::Control, S::ControlMeasurements,
     "A diameter point counts as within the limit when machine − operator is at most this far from 0", {},
     GetLine<&TWorkspace::edtHqcDiameterLimit>, SetLine<&TWorkspace::edtHqcDiameterLimit>},
    {"edtHqcLengthLow", "HqcLengthLow", "--hqc-len-low",
     "Control: length within, from (cm)", "Length within, from (cm):", "-1",
     F::Line, N::Decimal, T::Calculation, G::Control, S::ControlMeasurements,
     "The lowest length deviation (machine − operator) within the limits", {},
     GetLine<&TWorkspace::edtHqcLengthLow>, SetLine<&TWorkspace::edtHqcLengthLow>},
    {"edtHqcLengthHigh", "HqcLengthHigh", "--hqc-len-high",
     "Control: length within, to (cm)", "Length within, to (cm):", "2",
     F::Line, N::Decimal, T::Calculation, G::Control, S::ControlMeasurements,
     "The highest length deviation (machine − operator) within the limits", {},
     GetLine<&TWorkspace::edtHqcLengthHigh>, SetLine<&TWorkspace::edtHqcLengthHigh>},
    {"cbxProfileFallback", "ProfileFallback", "--profile-fallback",
     "Profile when Average is missing", "Profile:", "None",
     F::Choice, N::None, T::Open, G::Profile, S::Calculation,
     "\"First\": a stem without an \"Average\" profile is analysed on its " "\"First\" profile", {"None", "First"},
     GetProfileFallback, SetProfileFallback},
    {"memoSpeciesPine", "SpeciesPine", "--pine",
     "Pine species names", "Pine", "",
     F::List, N::None, T::Calculation, G::Species, S::Calculation,
     kSpeciesHelp, {},
     GetList<&TSpeciesLists::pine>, SetList<&TSpeciesLists::pine>},
    {"memoSpeciesSpruce", "SpeciesSpruce", "--spruce",
     "Spruce species names", "Spruce", "",
     F::List, N::None, T::Calculation, G::Species, S::Calculation,
     kSpeciesHelp, {},
     GetList<&TSpeciesLists::spruce>, SetList<&TSpeciesLists::spruce>},
    {"cbxCsvFormulaTexts", "CsvFormulaTexts", "--csv-formula-texts",
     "CSV: texts beginning with = + - @", "Texts beginning with = + - @ in CSV files:", "As is",
     F::Choice, N::None, T::Export, G::Export, S::Calculation,
     "\"Quote\": such a text cell (a species or product name, say) is written with a \"'\" before it, so "
     "that a spreadsheet shows it as text instead of running it as a formula; \"As is\": written unchanged, "
     "for programs", {"As is", "Quote"},
     GetCsvQuoting, SetCsvQuoting, {"as-is", "quote"}},
    {"cbxLanguage", "Language", "--lang",
     "Language", "Language:", "Default",
     F::Choice, N::None, T::Start, G::Interface, S::Calculation,
     "\"English\": the window, its messages, the workbook and the report in English; "
     "\"Default\": the program's own texts", {"Default", "English"},
     GetLanguage, SetLanguage, {"default", "en"}},
    {"edtHqcDiaThreshold", "HqcDiaThreshold", "--hqc-dia-threshold",
     "Control: diameter class marked beyond (mm)", "Class marked beyond, diameter (mm):", "2",
     F::Line, N::Decimal, T::Calculation, G::Control, S::ControlMeasurements,
     "A diameter class is marked for a correction when the mean deviation lies further from 0 than this, "
     "its 95 % interval excludes 0 and it has enough points", {},
     GetLine<&TWorkspace::edtHqcDiaThreshold>, SetLine<&TWorkspace::edtHqcDiaThreshold>},
    {"edtHqcLenThreshold", "HqcLenThreshold", "--hqc-len-threshold",
     "Control: length class marked beyond (cm)", "Class marked beyond, length (cm):", "1",
     F::Line, N::Decimal, T::Calculation, G::Control, S::ControlMeasurements,
     "A length class is marked for a correction when the mean deviation lies further from 0 than this, "
     "its 95 % interval excludes 0 and it has enough points", {},
     GetLine<&TWorkspace::edtHqcLenThreshold>, SetLine<&TWorkspace::edtHqcLenThreshold>},
    {"edtHqcMinPoints", "HqcMinPoints", "--hqc-min-points",
     "Control: points a marked class needs", "Points a marked class needs:", "10",
     F::Line, N::Integer, T::Calculation, G::Control, S::ControlMeasurements,
     "A class with fewer points is never marked for a correction", {},
     GetLine<&TWorkspace::edtHqcMinPoints>, SetLine<&TWorkspace::edtHqcMinPoints>},
    };
    // clang-format on
    return kSettings;
}

}  // namespace

// The table is const and lives in a function-local static, so references and pointers into it stay
// valid between calls.
const std::vector<TSettingDecl>& SettingsCatalogue() { return Declared(); }

// Compares exactly, letter case included. The result points into the static table: callers may
// keep it but must not delete it.
const TSettingDecl* FindSetting(std::string_view name) {
    for (const TSettingDecl& s : Declared())
        if (name == s.name) return &s;
    return nullptr;
}

// The option is compared with its leading dashes: "--lang" is found, "lang" is not.
const TSettingDecl* FindSettingOption(std::string_view option) {
    for (const TSettingDecl& s : Declared())
        if (option == s.option) return &s;
    return nullptr;
}

// Writes through each declaration's set and overwrites what the workspace held; members that no
// declaration reaches are left alone.
void SetDefaultSettings(TWorkspace& ws) {
    for (const TSettingDecl& s : Declared()) s.set(ws, s.defaultText);
}

std::string SettingTooltip(const TSettingDecl& setting) {
    std::string tip = setting.help;
    // Help texts carry no closing full stop because the next part brings it: "Max DBH" reads
    // "Stems with a larger DBH are left out. Default 999. Takes effect at ...". Choices and lists
    // show no default.
    if (setting.form == TSettingForm::Line) tip += std::string(". Default ") + setting.defaultText;
    // There is no default case, so a new TSettingTakesEffect value needs its own sentence here or
    // the tooltip ends without one.
    switch (setting.takesEffect) {
        case TSettingTakesEffect::Open:
            tip += ". Takes effect when files are opened; \"Run calculation\" applies a change.";
            break;
        case TSettingTakesEffect::Calculation:
            tip += ". Takes effect at \"Run calculation\".";
            break;
        case TSettingTakesEffect::Start:
            tip += ". Takes effect when the program starts again.";
            break;
        case TSettingTakesEffect::Export:
            tip += ". Takes effect at the next export.";
            break;
    }
    return tip;
}

// Both kinds come back as double, which holds every int32_t exactly. The local value is read only
// after its parse succeeded.
std::optional<double> SettingNumber(const TSettingDecl& setting, const std::string& text) {
    if (setting.number == TSettingNumber::Integer) {
        int32_t value;
        if (ParseInteger(text, value)) return value;
    } else if (setting.number == TSettingNumber::Decimal) {
        double value;
        // Only decimals go through DecimalPointed: "1,40" becomes "1.40" and reads as 1.4, while
        // an integer's text is parsed as it stands.
        if (ParseDecimal(DecimalPointed(text), value)) return value;
    }
    // Reached both by a setting of number None and by a text that did not parse; callers that must
    // tell them apart look at setting.number.
    return std::nullopt;
}

// Replaces every comma, so there is no thousands separator: "1,234" reads as 1.234. The text is
// taken by value, so the caller's copy is unchanged.
std::string DecimalPointed(std::string text) {
    std::replace(text.begin(), text.end(), ',', '.');
    return text;
}

namespace {

// Keeps two failures apart: a wrong name is a mistake in the calling code and throws logic_error,
// a wrong text is the user's input and throws EConvertError.
double NumericSetting(const TWorkspace& ws, std::string_view name) {
    const TSettingDecl* setting = FindSetting(name);
    if (!setting || setting->number == TSettingNumber::None)
        throw std::logic_error("no numeric setting named " + std::string(name));
    const std::string text = setting->get(ws);
    const std::optional<double> value = SettingNumber(*setting, text);
    // SettingError judges the text by the same SettingNumber call, so its message is never empty
    // here.
    if (!value) throw EConvertError(SettingError(*setting, text));
    return *value;
}

}  // namespace

// Reads the declaration, not a workspace, so no user text is involved and a default that does not
// parse is a logic_error as well.
double SettingDefault(std::string_view name) {
    const TSettingDecl* setting = FindSetting(name);
    const std::optional<double> value = setting ? SettingNumber(*setting, setting->defaultText) : std::nullopt;
    if (!value) throw std::logic_error("no numeric setting named " + std::string(name));
    return *value;
}

int32_t SettingInteger(const TWorkspace& ws, std::string_view name) {
    // Loses nothing for an Integer setting, whose value came from an int32_t; a Decimal setting
    // would lose its fraction, 1.40 giving 1.
    return static_cast<int32_t>(NumericSetting(ws, name));
}

// Accepts Integer settings too, as NumericSetting only refuses those of number None.
double SettingDecimal(const TWorkspace& ws, std::string_view name) { return NumericSetting(ws, name); }

std::string SettingError(const TSettingDecl& setting, const std::string& text) {
    // Choices and lists have no number to fail, so they give no error whatever their text.
    if (setting.number == TSettingNumber::None || SettingNumber(setting, text)) return {};
    if (setting.number == TSettingNumber::Integer)
        return "'" + text + "' is not a valid integer value (" + setting.caption + ")";
    // The message quotes the text after the comma rule: "1,4x" is shown as '1.4x'.
    return "'" + DecimalPointed(text) + "' is not a valid floating point value (" + setting.caption + ")";
}

std::vector<std::string> SettingEntries(const std::string& text) {
    std::vector<std::string> entries;
    size_t start = 0;
    // With "a\n\nb", of size 4, start runs 0, 2, 3 and then 5, which ends the loop; the lines are
    // "a", a blank one that is dropped, and "b".
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        // The last line needs no line break after it; it runs to the end of the text.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // Only the test ignores white space: an entry is kept with its leading and trailing
        // spaces, and SpeciesEntryMatches trims those when it compares.
        if (line.find_first_not_of(" \t\r") != std::string::npos) entries.push_back(std::move(line));
        // Steps past the line break; at the end of the text this makes start larger than the size,
        // without which the loop would not stop.
        start = end + 1;
    }
    return entries;
}

// Undoes SettingEntries as long as no entry is blank or holds a line break itself; such entries
// would be dropped or split when read again.
std::string SettingText(const std::vector<std::string>& entries) {
    std::string text;
    // The break goes before an entry once there is text, so {"a", "b"} gives "a\nb" with none at
    // either end.
    for (const std::string& e : entries) text += (text.empty() ? "" : "\n") + e;
    return text;
}

std::optional<std::string> SettingFromOption(const TSettingDecl& setting, const std::string& value) {
    // Lines and lists pass through unchecked; whether a line reads as its number is for
    // SettingError to say.
    if (setting.form != TSettingForm::Choice) return value;
    for (size_t i = 0; i < setting.choices.size(); ++i)
        if (LowerAscii(setting.choices[i]) == value || OptionWord(setting, i) == value) return setting.choices[i];
    return std::nullopt;
}

// Names one word per item, the one from OptionWord, though SettingFromOption may accept the
// lower-case item beside it.
std::string SettingOptionError(const TSettingDecl& setting, const std::string& value) {
    std::string items;
    for (size_t i = 0; i < setting.choices.size(); ++i) items += (i ? " or " : "") + OptionWord(setting, i);
    return std::string(setting.option) + " takes " + items + ", not '" + value + "'";
}

std::string OptionWord(const TSettingDecl& setting, size_t index) {
    // optionWords may be shorter than choices, or hold an empty word for an item that needs none
    // of its own. "As is" has the word "as-is", which needs no quoting in a shell.
    if (index < setting.optionWords.size() && !setting.optionWords[index].empty()) return setting.optionWords[index];
    // An index beyond the choices throws std::out_of_range.
    return LowerAscii(setting.choices.at(index));
}

std::string SettingUsage(const TSettingDecl& setting) {
    std::string usage = setting.option;
    // Lines and lists return from here; only a choice goes on to have its words listed, as in
    // "--lang default|en".
    switch (setting.form) {
        case TSettingForm::Line:
            return usage + " TEXT";
        case TSettingForm::List:
            return usage + " NAME (repeatable)";
        case TSettingForm::Choice:
            break;
    }
    usage += ' ';
    for (size_t i = 0; i < setting.choices.size(); ++i) usage += (i ? "|" : "") + OptionWord(setting, i);
    return usage;
}
