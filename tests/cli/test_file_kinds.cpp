// Every file kind's row is whole: its files are recognised by name and by
// content, the open reads them, Reset forgets them, the outputs of its own show
// only while they are open, and the command line has its command. And the
// exports' language comes from the program's loader, the library has none.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "CliRun.h"
#include "TestSupport.h"
#include "analysis/FileKinds.h"
#include "analysis/Workspace.h"
#include "cli/ExportLanguage.h"
#include "cli/KindCommand.h"

namespace {

using testsupport::TempDir;

// Goes through the table of file kinds and checks that each entry works with the rest of the
// program: recognition, opening, reset, output pages and commands. A sample file for each kind
// drives these checks, and at() throws for a kind that has no sample here, so a new kind needs an
// entry in this map. The last test covers the translator loader, which is state shared by the
// whole process.
const std::map<TFileKind, std::string> kSampleOf = {
    {TFileKind::Production, std::string(HPR_SAMPLES_DIR) + "/good-head_2024-03-08.hpr"},
    {TFileKind::ControlMeasurements, std::string(HPR_SOURCE_DIR) + "/tests/data/hqc/control_small.hqc"},
};

TEST(FileKinds, EveryKindIsRecognisedReadResetAndShown) {
    for (const TFileKindDecl& kind : FileKinds()) {
        SCOPED_TRACE(kind.type);
        // The members are asserted before use, because an entry with one of them unset could not
        // be called below.
        ASSERT_TRUE(kind.open && kind.loaded && kind.reset);
        std::string upper = "A" + kind.Extension();
        std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
        // The extension is in capitals and followed by .gz, as in A.HPR.gz, so letter case and
        // packing must not matter. No such file exists; the name alone decides.
        EXPECT_EQ(KindOfFileName("/d/" + upper + ".gz"), kind.kind);
        TempDir dir;
        const std::string unnamed = dir.file("unnamed.xml");
        // The copy is called unnamed.xml, which says nothing about its kind, so the kind must be
        // found from the content.
        std::filesystem::copy_file(kSampleOf.at(kind.kind), unnamed);
        EXPECT_EQ(KindOfFile(unnamed), kind.kind);

        TCollectingUserInterface ui;
        TWorkspace ws(ui);
        ws.bttnOpenClick(std::vector<std::string>{unnamed});
        EXPECT_EQ(ws.lastError, "");
        EXPECT_TRUE(kind.loaded(ws));
        EXPECT_TRUE(ws.bttnResetEnabled);
        // A kind without outputs of its own passes here and after the reset, as there is nothing
        // to show or hide.
        EXPECT_TRUE(!kind.outputs || ws.Shows(*kind.outputs));
        ws.bttnResetClick();
        EXPECT_FALSE(kind.loaded(ws));
        EXPECT_TRUE(!kind.outputs || !ws.Shows(*kind.outputs));
    }
}

TEST(FileKinds, AKindWithOutputsOfItsOwnHasAPageAndACommand) {
    for (const TFileKindDecl& kind : FileKinds()) {
        if (!kind.outputs) continue;
        SCOPED_TRACE(kind.type);
        EXPECT_TRUE(std::any_of(Outputs().pages.begin(), Outputs().pages.end(),
                                [&](const TPageDecl& p) { return p.source == *kind.outputs; }));
        const auto row = std::find_if(KindCommands().begin(), KindCommands().end(),
                                      [&](const TKindCommandDecl& c) { return c.kind == kind.kind; });
        ASSERT_NE(row, KindCommands().end());
        EXPECT_EQ(clitest::RunCommand(row->command, {kSampleOf.at(kind.kind)}).rc, 0);
        // The command refuses a path by its kind and names the extension it expects. This is wrong
        // usage, hence status 2.
        const auto other = clitest::RunCommand(row->command, {"/d/a.txt"});
        EXPECT_EQ(other.rc, 2);
        EXPECT_NE(other.err.find(std::string("not a ") + kind.what + " file (" + kind.Extension() + "): /d/a.txt"),
                  std::string::npos) << other.err;
    }
    // This is the opposite direction: a command may belong only to a kind that has outputs of its
    // own.
    for (const TKindCommandDecl& row : KindCommands()) EXPECT_TRUE(FileKind(row.kind).outputs) << row.command;
}

// Stands in for a translation and marks the text, so that a translated text differs from the
// source text.
std::string Marked(const char*, const std::string& text) { return "en:" + text; }

TEST(ExportLanguage, TranslatesOnlyThroughTheProgramsLoader) {
    // Without a loader English reports an error, while Default needs no translation and reports
    // none.
    SetTranslatorLoader(nullptr);
    EXPECT_EQ(TExportLanguage("English").Error(), "the English translation could not be loaded");
    EXPECT_EQ(TExportLanguage("Default").Error(), "");

    SetTranslatorLoader([](const std::string& language) -> TTranslator {
        return language == "English" ? Marked : nullptr;
    });
    {
        // The translation applies while this object lives. After the block the same text comes
        // back unchanged.
        const TExportLanguage english("English");
        EXPECT_EQ(english.Error(), "");
        EXPECT_EQ(Tr("hpr", "Medel"), "en:Medel");
    }
    EXPECT_EQ(Tr("hpr", "Medel"), "Medel");
    // The loader is global, so it is removed again to keep it from affecting tests that run later
    // in this process.
    SetTranslatorLoader(nullptr);
}

}  // namespace
