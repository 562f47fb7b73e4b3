/*
 * Turns the arguments of a workspace command into a TWorkspaceArgs and plays them back on a
 * TWorkspace. ParseWorkspaceArgs only fills the struct and touches no workspace; ApplySettings
 * then writes settings and grouping into one, and RunOpenClicks replays the recorded clicks in
 * order. Wrong usage is reported as text in an out parameter, a failed run in the workspace's
 * lastError.
 */
#include "cli/WorkspaceArgs.h"

#include <algorithm>

#include "analysis/SettingsCatalogue.h"
#include "analysis/Workspace.h"
#include "hpr/NumberText.h"
#include "hpr/PlainText.h"

namespace {

// A setting's option with its value into `out`; false with a message on a
// value the setting does not take.
bool SetSetting(TWorkspaceArgs& out, const TSettingDecl& setting, const std::string& value, std::string& error) {
    const std::optional<std::string> text = SettingFromOption(setting, value);
    if (!text) {
        error = SettingOptionError(setting, value);
        return false;
    }
    std::string& given = out.settings[setting.option];
    // Repeats of a List setting are gathered one a line: texts a and b become "a\nb". Any other
    // form keeps only the value given last.
    if (setting.form == TSettingForm::List && !given.empty())
        given += "\n" + *text;
    else
        given = *text;
    return true;
}

bool SetGroup(TWorkspaceArgs& out, const std::string& value, std::string& error) {
    if (value == "harvester")
        out.group = TGrouping::Harvester;
    else if (value == "week")
        out.group = TGrouping::Week;
    else {
        error = "--group takes harvester or week, not '" + value + "'";
        return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> TWorkspaceArgs::Extra(const std::string& name) const {
    std::optional<std::string> value;
    // Runs to the end instead of stopping at the first match, since a later repeat replaces an
    // earlier one.
    for (const auto& [n, v] : extra)
        if (n == name) value = v;
    return value;
}

std::optional<std::string> TWorkspaceArgs::Setting(const std::string& option) const {
    const auto it = settings.find(option);
    if (it == settings.end()) return std::nullopt;
    return it->second;
}

std::string SettingsUsage() {
    std::string usage = "--group harvester|week";
    for (const TSettingDecl& s : SettingsCatalogue()) usage += ",\n  " + SettingUsage(s);
    return usage;
}

bool ParseWorkspaceArgs(const std::vector<std::string>& args, const std::vector<std::string>& extraOptions,
                        TWorkspaceArgs& out, std::string& error) {
    // Nothing of an earlier parse survives. After a false return the struct may be partly filled.
    out = TWorkspaceArgs{};
    std::vector<std::string> files;
    bool anyGroup = false;  // a file or a "+" was given
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
            continue;
        }
        // Tested before optionsEnded, so a lone + still separates clicks after "--". A second "--"
        // is taken as a file name, and so is an argument with a single dash.
        if (a == "+") {
            out.clicks.push_back(files.empty() ? std::nullopt : std::optional(files));
            files.clear();
            anyGroup = true;
            continue;
        }
        if (optionsEnded || a.rfind("--", 0) != 0) {
            files.push_back(a);
            anyGroup = true;
            continue;
        }
        if (a == "--no-stems") {
            out.noStems = true;
            continue;
        }
        const TSettingDecl* setting = FindSettingOption(a);
        const bool group = a == "--group";
        const bool extra = std::find(extraOptions.begin(), extraOptions.end(), a) != extraOptions.end();
        if (!setting && !group && !extra) {
            error = "unknown option " + a;
            return false;
        }
        if (i + 1 >= args.size()) {
            error = a + " needs a value";
            return false;
        }
        // The value is taken as it stands, even when it is "+" or begins with "--".
        const std::string& value = args[++i];
        if (setting) {
            if (!SetSetting(out, *setting, value, error)) return false;
        } else if (group) {
            if (!SetGroup(out, value, error)) return false;
        } else {
            out.extra.emplace_back(a, value);
        }
    }
    if (!anyGroup) {
        error = "no files given";
        return false;
    }
    // The last group has no + behind it and is closed here: "a + b" gives {a} and {b}, "a +" gives
    // {a} and a cancelled dialog.
    out.clicks.push_back(files.empty() ? std::nullopt : std::optional(files));
    return true;
}

void ApplySettings(TWorkspace& ws, const TWorkspaceArgs& args) {
    // The row is used without a null check, so each key must be an option of the catalogue;
    // SetSetting stores no others. The map hands them over sorted by option, not in command-line
    // order.
    for (const auto& [option, text] : args.settings) FindSettingOption(option)->set(ws, text);
    // "Harvester" is selected at start; only a change is a click.
    if (args.group && *args.group != ws.grouping) ws.RadioGroup1Click(*args.group);
}

bool RunOpenClicks(TWorkspace& ws, const TWorkspaceArgs& args) {
    bool anyFile = false;
    for (const auto& click : args.clicks) {
        ws.bttnOpenClick(click);
        if (!ws.lastError.empty()) return false;
        // Cancelled dialogs do not count, so a run of nothing but cancels succeeds with no file
        // open.
        anyFile = anyFile || (click && !click->empty());
    }
    // Files given and none of them read is no success.
    if (anyFile && ws.openedFiles.empty()) {
        ws.lastError = "None of the files given could be read";
        return false;
    }
    return true;
}
