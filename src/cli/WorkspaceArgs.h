#pragma once
// Command-line arguments of the commands that drive the main window's
// workspace (open, calc, hqc): the settings, the files of each use of the open
// button, and options a command adds of its own.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/Grouping.h"

class TWorkspace;

struct TWorkspaceArgs {
    std::optional<TGrouping> group;
    // The settings given, by option, as the setting's text (SettingsCatalogue.h):
    // a line verbatim, a choice's item, a repeated option's values one a line.
    // Unset ones keep the program's defaults.
    std::map<std::string, std::string> settings;
    bool noStems = false;
    // One entry per use of the open button; nullopt is a cancelled dialog.
    std::vector<std::optional<std::vector<std::string>>> clicks;
    // The command's own options with their values, in the order given.
    std::vector<std::pair<std::string, std::string>> extra;

    // The value of the last `name` among the extra options.
    std::optional<std::string> Extra(const std::string& name) const;
    // The text of the setting of this option, when given.
    std::optional<std::string> Setting(const std::string& option) const;
};

// The settings' options for the usage text, a line each.
std::string SettingsUsage();

// Parses `args`. `extraOptions` names the command's own options, each taking
// one value. A lone "+" separates the files of two clicks ("+" with no file
// after it: a cancelled dialog); "--" ends the options. Returns false with a
// message in `error` on wrong usage.
bool ParseWorkspaceArgs(const std::vector<std::string>& args, const std::vector<std::string>& extraOptions,
                        TWorkspaceArgs& out, std::string& error);

// Types the settings into the workspace and clicks the grouping as the user
// would before opening.
void ApplySettings(TWorkspace& ws, const TWorkspaceArgs& args);

// Runs the clicks of the open button in order; stops at the first that ends
// with an error. Returns false then, and when files were given and none of
// them could be read (the workspace's lastError says so).
bool RunOpenClicks(TWorkspace& ws, const TWorkspaceArgs& args);

