#include "cli/WorkspaceArgs.h"

#include <algorithm>

#include "analysis/Workspace.h"
#include "hpr/NumberText.h"

namespace {

bool IsSettingOption(const std::string& a) {
    static const char* const names[] = {"--group",     "--start-h",          "--min-dia", "--max-dbh",
                                        "--factor",    "--intercept",        "--pine",    "--spruce",
                                        "--profile-fallback", "--hqc-dia-limit", "--hqc-len-low", "--hqc-len-high"};
    return std::find(std::begin(names), std::end(names), a) != std::end(names);
}

bool SetSetting(TWorkspaceArgs& out, const std::string& name, const std::string& value, std::string& error) {
    if (name == "--group") {
        if (value == "harvester")
            out.group = 0;
        else if (value == "week")
            out.group = 1;
        else {
            error = "--group takes harvester or week, not '" + value + "'";
            return false;
        }
    } else if (name == "--start-h") {
        out.startH = value;
    } else if (name == "--min-dia") {
        out.minDia = value;
    } else if (name == "--max-dbh") {
        out.maxDbh = value;
    } else if (name == "--factor") {
        out.factor = value;
    } else if (name == "--profile-fallback") {
        if (value != "first" && value != "none") {
            error = "--profile-fallback takes first or none, not '" + value + "'";
            return false;
        }
        out.profileFallbackFirst = value == "first";
    } else if (name == "--pine") {
        out.pine.push_back(value);
    } else if (name == "--spruce") {
        out.spruce.push_back(value);
    } else if (name == "--hqc-dia-limit") {
        out.hqcDiaLimit = value;
    } else if (name == "--hqc-len-low") {
        out.hqcLenLow = value;
    } else if (name == "--hqc-len-high") {
        out.hqcLenHigh = value;
    } else {
        out.intercept = value;
    }
    return true;
}

}  // namespace

std::optional<std::string> TWorkspaceArgs::Extra(const std::string& name) const {
    std::optional<std::string> value;
    for (const auto& [n, v] : extra)
        if (n == name) value = v;
    return value;
}

bool ParseIntArg(const std::string& text, int& value) { return ParseInteger(text, value); }

bool ParseWorkspaceArgs(const std::vector<std::string>& args, const std::vector<std::string>& extraOptions,
                        TWorkspaceArgs& out, std::string& error) {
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
        const bool setting = IsSettingOption(a);
        const bool extra = std::find(extraOptions.begin(), extraOptions.end(), a) != extraOptions.end();
        if (!setting && !extra) {
            error = "unknown option " + a;
            return false;
        }
        if (i + 1 >= args.size()) {
            error = a + " needs a value";
            return false;
        }
        const std::string& value = args[++i];
        if (setting) {
            if (!SetSetting(out, a, value, error)) return false;
        } else {
            out.extra.emplace_back(a, value);
        }
    }
    if (!anyGroup) {
        error = "no files given";
        return false;
    }
    out.clicks.push_back(files.empty() ? std::nullopt : std::optional(files));
    return true;
}

void ApplySettings(TWorkspace& ws, const TWorkspaceArgs& args) {
    if (args.startH) ws.lbledtStartH = *args.startH;
    if (args.minDia) ws.lbledtMinDia = *args.minDia;
    if (args.maxDbh) ws.lbledtMaxDBH = *args.maxDbh;
    if (args.factor) ws.edtUpperLimitFactor = *args.factor;
    if (args.intercept) ws.edtUpperLimitIntercept = *args.intercept;
    if (args.hqcDiaLimit) ws.edtHqcDiameterLimit = *args.hqcDiaLimit;
    if (args.hqcLenLow) ws.edtHqcLengthLow = *args.hqcLenLow;
    if (args.hqcLenHigh) ws.edtHqcLengthHigh = *args.hqcLenHigh;
    if (args.profileFallbackFirst) ws.ProfileFallback = TProfileFallback::First;
    ws.speciesLists = {args.pine, args.spruce};
    // "Harvester" is selected at start; only a change is a click.
    if (args.group && *args.group != ws.RadioGroup1ItemIndex) ws.RadioGroup1Click(*args.group);
}

bool RunOpenClicks(TWorkspace& ws, const TWorkspaceArgs& args) {
    for (const auto& click : args.clicks) {
        ws.bttnOpenClick(click);
        if (!ws.lastError.empty()) return false;
    }
    return true;
}
