// Every setting declared once reaches the command line's options and usage,
// comes back from its stored text, and is recorded by the exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "CliRun.h"
#include "analysis/SettingsCatalogue.h"
#include "analysis/Workspace.h"
#include "cli/Commands.h"
#include "cli/WorkspaceArgs.h"
#include "export/ExportFacts.h"
#include "hpr/PlainText.h"

namespace {

TEST(SettingsCatalogue, EverySettingReachesTheOptionsTheStoreAndTheExports) {
    for (const TSettingDecl& s : SettingsCatalogue()) {
        SCOPED_TRACE(s.name);
        EXPECT_NE(UsageText().find(SettingUsage(s)), std::string::npos);

        // A value other than the default, given on the command line as a user would.
        const std::string given = s.form == TSettingForm::Choice ? LowerAscii(s.choices.back())
                                  : s.form == TSettingForm::List ? "NO1_Furu"
                                                                 : "7";
        TWorkspaceArgs args;
        std::string error;
        ASSERT_TRUE(ParseWorkspaceArgs({s.option, given, "a.hpr"}, {}, args, error)) << error;
        TCollectingUserInterface ui;
        TWorkspace ws(ui);
        ws.controls.data.machines.emplace_back();  // control-measurement settings are recorded while hqc files are open
        ASSERT_EQ(s.get(ws), s.defaultText);
        ApplySettings(ws, args);
        const std::string text = s.get(ws);
        EXPECT_NE(text, s.defaultText);

        // What the settings store keeps is the text; it sets the same value again.
        TWorkspace restored(ui);
        s.set(restored, text);
        EXPECT_EQ(s.get(restored), text);

        const TExportFacts facts = CollectExportFacts(ws);
        const auto fact =
            std::find_if(facts.facts.begin(), facts.facts.end(), [&](const TFact& f) { return f.label == s.caption; });
        ASSERT_NE(fact, facts.facts.end());
        EXPECT_EQ(fact->value, text);
        EXPECT_EQ(fact->number.has_value(), s.number != TSettingNumber::None);
    }
}

TEST(SettingsCatalogue, OptionsTakeOnlyWhatTheSettingTakes) {
    TWorkspaceArgs args;
    std::string error;
    EXPECT_FALSE(ParseWorkspaceArgs({"--profile-fallback", "last", "a.hpr"}, {}, args, error));
    EXPECT_EQ(error, "--profile-fallback takes none or first, not 'last'");
    EXPECT_FALSE(ParseWorkspaceArgs({"--intercep", "1", "a.hpr"}, {}, args, error)) << "no setting by a prefix";
    EXPECT_EQ(error, "unknown option --intercep");
}

// The settings command lists the catalogue as declared, so that scripts and
// the export tests go through it rather than restate it.
TEST(SettingsCatalogue, SettingsCommandListsEveryDeclaration) {
    const clitest::CliResult r = clitest::RunCommand("settings", {});
    ASSERT_EQ(r.rc, 0) << r.err;
    const auto& listed = r.doc.at("settings");
    ASSERT_EQ(listed.size(), SettingsCatalogue().size());
    for (size_t i = 0; i < listed.size(); ++i) {
        const TSettingDecl& s = SettingsCatalogue()[i];
        EXPECT_EQ(listed[i].at("option"), s.option);
        EXPECT_EQ(listed[i].at("key"), s.key);
        EXPECT_EQ(listed[i].at("caption"), s.caption);
        EXPECT_EQ(listed[i].at("default"), s.defaultText);
        EXPECT_EQ(listed[i].at("choices"), s.choices);
    }
    const auto row = [&](const char* option) {
        for (const auto& s : listed)
            if (s.at("option") == option) return s;
        return clitest::json();
    };
    EXPECT_EQ(row("--factor").at("number"), "decimal");
    EXPECT_EQ(row("--factor").at("form"), "line");
    EXPECT_EQ(row("--start-h").at("number"), "integer");
    EXPECT_EQ(row("--profile-fallback").at("form"), "choice");
    EXPECT_EQ(row("--pine").at("form"), "list");
    EXPECT_EQ(row("--pine").at("number"), "none");
    EXPECT_EQ(r.doc.at("error"), nullptr);
    EXPECT_EQ(clitest::RunCommand("settings", {"--factor"}).rc, 2);
}

// Wrong usage of every command reads alike: the command named, what is wrong, the usage; no JSON.
TEST(CliUsage, EveryCommandNamesItselfAndWhatIsWrong) {
    const struct {
        std::string command;
        clitest::V args;
        std::string said;
    } cases[] = {
        {"read", {"--bogus", "a.hpr"}, "hprtrevald-cli read: unknown option --bogus\n"},
        {"read", {}, "hprtrevald-cli read: no file given\n"},
        {"open", {"--browse", "x", "a.hpr"}, "hprtrevald-cli open: --browse takes a whole number, not 'x'\n"},
        {"calc", {"--layout", "area", "a.hpr"}, "hprtrevald-cli calc: "},
        {"hqc", {"a.hpr"}, "hprtrevald-cli hqc: not a control-measurement file (.hqc): a.hpr\n"},
        {"download", {"--nonsense", "1"}, "hprtrevald-cli download: Unknown option: --nonsense\n"},
        {"settings", {"x"}, "hprtrevald-cli settings: takes no arguments\n"},
        {"frobnicate", {}, "hprtrevald-cli frobnicate: unknown command\n"},
    };
    for (const auto& c : cases) {
        const clitest::CliResult r = clitest::RunCommand(c.command, c.args);
        EXPECT_EQ(r.rc, 2) << c.command;
        EXPECT_TRUE(r.out.empty()) << c.command;
        EXPECT_EQ(r.err.rfind(c.said, 0), 0u) << r.err;
        EXPECT_NE(r.err.find("Usage:\n"), std::string::npos) << c.command;
    }
}

}  // namespace
