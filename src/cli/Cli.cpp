/*
 * Carries a command line from its arguments to an exit status. RunCli lets RunCommand choose the
 * function for the first argument; results go straight to `out`, while messages are collected and
 * cleaned before they reach `err`. The status of the chosen function is returned unchanged.
 */
#include <algorithm>
#include <ostream>
#include <sstream>
#include <string_view>

#include "Version.h"
#include "cli/CommandOutput.h"
#include "cli/Commands.h"
#include "cli/KindCommand.h"
#include "cli/WorkspaceArgs.h"
#include "hpr/Utf8.h"

namespace {

// The lines come from the same KindCommands() declarations that name the commands, so an added
// kind shows up in the help without a change to the text below.
std::string KindCommandsUsage() {
    std::string usage;
    for (const TKindCommandDecl& kind : KindCommands())
        usage += std::string("  hprtrevald-cli ") + kind.command + " [SETTINGS] [--no-stems] FILE...\n";
    return usage;
}

}  // namespace

// The text is built at the first call and kept, so the returned reference stays valid for later
// callers. The calls in the middle of the expression supply the strings that let the literals
// around them be joined with +.
const std::string& UsageText() {
    static const std::string usage =
        "Usage:\n"
        "  hprtrevald-cli read [--include-felled] [--no-stems] FILE...\n"
        "  hprtrevald-cli open [SETTINGS] [--browse N] [--no-stems] FILES [+ FILES]...\n"
        "  hprtrevald-cli calc [SETTINGS] [SELECTION] [--no-stems] [--xlsx FILE] [--csv DIR] FILES [+ FILES]...\n" +
        KindCommandsUsage() +
        "  hprtrevald-cli download [DOWNLOAD OPTIONS]\n"
        "  hprtrevald-cli settings\n"
        "  hprtrevald-cli --help | --version\n"
        "\n"
        "SETTINGS:\n  " +
        SettingsUsage() +
        "\n"
        "SELECTION: --species LIST, --uncheck LIST, --start-date D, --end-date D, --layout dbh|vol\n"
        "--xlsx FILE: also writes the grids and chart series into an xlsx workbook\n"
        "--csv DIR: also writes settings, grids and chart series as CSV files into DIR\n"
        "DOWNLOAD OPTIONS: --server HOST[:PORT], --user NAME, --password-file FILE,\n"
        "          --dest DIR, --start-date D, --end-date D, --type TEXT, --machine LINE,\n"
        "          --max-unpacked-mb N, --require-encryption, --ca-file FILE, --skip-existing\n"
        "          (the password may also come from HPRTREVALD_FTP_PASSWORD)\n"
        "\n"
        "Output is one JSON document on standard output. Exit status: 0 normal,\n"
        "1 the operation ended with an error, 2 wrong usage.\n";
    return usage;
}

namespace {

int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Must come before args[0] is read. Missing arguments count as wrong usage, so the text goes
    // to `err` with status 2, whereas --help sends the same text to `out` with status 0.
    if (args.empty()) {
        err << UsageText();
        return 2;
    }
    const std::string& command = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "--help" || command == "-h") {
        out << UsageText();
        return 0;
    }
    if (command == "--version") {
        out << "hprtrevald-cli " << HPRTREVALD_VERSION << "\n";
        return 0;
    }
    if (command == "read") return RunRead(rest, out, err);
    if (command == "open") return RunOpen(rest, out, err);
    if (command == "calc") return RunCalc(rest, out, err);
    // The order matters if names collide: a kind command called "calc" would never be reached
    // here, while one called "download" or "settings" would hide the built-in command.
    if (const TKindCommandDecl* kind = FindKindCommand(command)) return RunKindCommand(*kind, rest, out, err);
    if (command == "download") return RunDownload(rest, out, err);
    if (command == "settings") return RunSettings(rest, out, err);
    return UsageError(err, command, "unknown command");
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Messages carry file names and servers' texts: they reach the terminal as
    // valid UTF-8 without control characters, line by line.
    std::ostringstream messages;
    // Messages are held back until the command has returned, so nothing appears on `err` while it
    // runs.
    const int rc = RunCommand(args, out, messages);
    const std::string text = messages.str();
    for (size_t start = 0; start < text.size();) {
        // Without a further newline, find returns npos, and min turns that into the end of the
        // text.
        const size_t end = std::min(text.find('\n', start), text.size());
        err << PrintableText(std::string_view(text).substr(start, end - start));
        // The newline is kept out of the cleaned piece and put back only where the text had one.
        // For "a\nb" the first round writes "a" and a newline, the second starts at 2 and writes
        // "b" alone, and start then becomes 4, which ends the loop.
        if (end < text.size()) err << '\n';
        start = end + 1;
    }
    return rc;
}
