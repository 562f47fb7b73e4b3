// Every setting declared once reaches the command line's options and usage,
// comes back from its stored text, and is recorded by the exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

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
        ws.hqcData.machines.emplace_back();  // control-measurement settings are recorded while hqc files are open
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

}  // namespace
