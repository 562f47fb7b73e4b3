// hprtrevald-cli download against a loopback FTP server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <optional>

#include "../download/FtpTestServer.h"
#include "CliRun.h"
#include "TestSupport.h"

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

using namespace clitest;

// Runs the download command in-process, mostly against a test FTP server, and checks the exit
// status, the printed log and the files that arrive. The fixture puts one packed file in the
// server's folder, makes an empty destination, writes a password file and clears the password
// variable. A test adds its own files, starts the server and passes Options together with a source
// for the password. Status 0 means a complete run and 1 a failure described in the document, while
// 2 means refused arguments and no document.
const char* const kPassword = "Kv1st-och-Bark";

CliResult DownloadCli(V args) {
    CliResult r = RunCommand("download", std::move(args));
    // Wrong usage prints nothing to parse. With any other status the output must be JSON, and
    // checking it here covers each test that goes through this helper.
    if (r.rc != 2) {
        EXPECT_FALSE(r.doc.is_discarded()) << r.out;
    }
    return r;
}

bool StartsWith(const json& text, const std::string& prefix) {
    // A value that is not a string, such as a null error, gives false instead of an exception.
    // Searching backwards from position 0 can match only at the very start of the text.
    return text.is_string() && text.get<std::string>().rfind(prefix, 0) == 0;
}

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied at once, because the pointer from getenv may no longer be valid
        // after setenv or unsetenv.
        if (const char* old = std::getenv(name)) old_ = old;
        // A null value removes the variable, which is different from setting it to an empty text.
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Puts back what the constructor found. Objects for the same variable can be nested, since
    // they are destroyed in reverse order and each one restores the state before it.
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // The pointer is kept, not the text, so the name must outlive the object; string literals do.
    const char* name_;
    // Empty when the variable was not set before, so that the destructor removes it instead of
    // leaving it with an empty value.
    std::optional<std::string> old_;
};

class CliDownloadTest : public ::testing::Test {
protected:
    CliDownloadTest() : root(tmp.path() / "server"), dest(tmp.path() / "dest"), passwordFile(tmp.file("pw.txt")) {
        fs::create_directories(dest);
        // The file time, 10 January 2024, lies inside the date range of Options, so the file is
        // selected.
        ftptest::PutFile(root, "Harvester 0492/s0492_20240110.hpr.gz", testsupport::Gzip("hpr text"),
                         "2024-01-10 12:00:00");
        // The file ends with a newline, as a text editor would leave it. The login succeeds only
        // if the command does not take that newline as part of the password.
        testsupport::WriteFile(passwordFile, std::string(kPassword) + "\n");
    }

    // Gives the arguments shared by the tests that connect, without a password: the caller adds a
    // password file or sets the environment variable. The machine option is given twice, the
    // second time empty, and the folder of machine 0492 must still be found.
    V Options(const ftptest::FtpTestServer& server) const {
        return {"--server", server.Address(), "--user", "forest", "--dest", dest.string(),
                "--start-date", "2024-01-05T23:00:00", "--end-date", "2024-01-20",
                "--machine", "0492", "--machine", ""};
    }

    // Must stay before the paths below, because members are initialised in the order of their
    // declaration and those paths are built from it.
    TempDir tmp;
    fs::path root, dest;
    std::string passwordFile;
    // Removes the variable for as long as the fixture lives, so a password set in the environment
    // of the test run cannot reach the command.
    ScopedEnv noEnvPassword{"HPRTREVALD_FTP_PASSWORD", nullptr};
};

}  // namespace

TEST_F(CliDownloadTest, RunPrintsTheLogAndUnpacksTheFiles) {
    ftptest::FtpTestServer server(root, "forest", kPassword);
    V args = Options(server);
    args.insert(args.end(), {"--password-file", passwordFile});
    const CliResult r = DownloadCli(args);
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    EXPECT_EQ(r.out.back(), '\n');
    const json& log = r.doc.at("MemoLogg");
    EXPECT_EQ(log.at(0), "211-FTP server status:");
    const auto found = std::find(log.begin(), log.end(), "katalog hittad: Harvester 0492");
    // If the line is missing, found equals the end and the distance is 0. The check keeps found[1]
    // and found[2] inside the array.
    ASSERT_GE(std::distance(found, log.end()), 3) << log.dump();
    EXPECT_EQ(found[1], "Antal nedladdade filer: 1");
    EXPECT_TRUE(StartsWith(found[2], "Sluttid: ")) << found[2];
    EXPECT_EQ(r.doc.at("messages"), json::array());
    EXPECT_TRUE(r.doc.at("error").is_null());
    // The unpacked file has the server's name without .gz and is placed straight in the
    // destination, not in a folder for the harvester.
    EXPECT_EQ(testsupport::ReadFile((dest / "s0492_20240110.hpr").string()), "hpr text");
}

// A file that fails is named in the JSON and on standard error; the others arrive
// and the exit status is 1.
TEST_F(CliDownloadTest, FailedFilesAreListedAndExitWithOne) {
    // The text is no gzip data, but the folder and time match the good file, so both are selected
    // and only the unpacking can differ.
    ftptest::PutFile(root, "Harvester 0492/s0492_damaged.hpr.gz", "no gzip", "2024-01-10 12:00:00");
    ftptest::FtpTestServer server(root, "forest", kPassword);
    V args = Options(server);
    args.insert(args.end(), {"--password-file", passwordFile});
    const CliResult r = DownloadCli(args);
    EXPECT_EQ(r.rc, 1);
    // The run itself did not break off, so the overall error stays null. The status of 1 comes
    // from the list of failed files.
    EXPECT_TRUE(r.doc.at("error").is_null()) << r.out;
    const json& failed = r.doc.at("failedFiles");
    ASSERT_EQ(failed.size(), 1u) << r.out;
    EXPECT_EQ(failed[0].at("folder"), "Harvester 0492");
    EXPECT_EQ(failed[0].at("file"), "s0492_damaged.hpr.gz");
    EXPECT_NE(failed[0].at("error").get<std::string>().find("Cannot unpack"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("Harvester 0492/s0492_damaged.hpr.gz: Cannot unpack"), std::string::npos) << r.err;
    EXPECT_EQ(testsupport::ReadFile((dest / "s0492_20240110.hpr").string()), "hpr text");
}

TEST_F(CliDownloadTest, SkipExistingPassesOverFilesAlreadyUnpacked) {
    ftptest::FtpTestServer server(root, "forest", kPassword);
    V args = Options(server);
    args.insert(args.end(), {"--password-file", passwordFile});
    ASSERT_EQ(DownloadCli(args).rc, 0);
    // The local file gets a different text after the first run. A second download would overwrite
    // it, which the last check would show.
    testsupport::WriteFile((dest / "s0492_20240110.hpr").string(), "edited locally");
    args.push_back("--skip-existing");
    const CliResult r = DownloadCli(args);
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.doc.at("failedFiles"), json::array());
    const json& log = r.doc.at("MemoLogg");
    EXPECT_NE(std::find(log.begin(), log.end(), "Redan uppackade, hoppas över: 1"), log.end()) << log.dump();
    EXPECT_EQ(testsupport::ReadFile((dest / "s0492_20240110.hpr").string()), "edited locally");
}

// The list of every kind the program opens fetches each of them, nothing else.
TEST_F(CliDownloadTest, AllKindsTypeFetchesEveryKindOnly) {
    for (const char* type : {"hqc", "mom"})
        ftptest::PutFile(root, std::string("Harvester 0492/s0492_20240110.") + type + ".gz",
                         testsupport::Gzip(std::string(type) + " text"), "2024-01-10 12:00:00");
    ftptest::FtpTestServer server(root, "forest", kPassword);
    V args = Options(server);
    // The kinds are separated by a semicolon and a space. The mom file has the same folder and
    // time as the others, so its type is what keeps it out.
    args.insert(args.end(), {"--password-file", passwordFile, "--type", "hpr; hqc"});
    const CliResult r = DownloadCli(args);
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_TRUE(fs::exists(dest / "s0492_20240110.hpr"));
    EXPECT_EQ(testsupport::ReadFile((dest / "s0492_20240110.hqc").string()), "hqc text");
    EXPECT_FALSE(fs::exists(dest / "s0492_20240110.mom"));
}

TEST_F(CliDownloadTest, PasswordFromTheEnvironment) {
    ftptest::FtpTestServer server(root, "forest", kPassword);
    // This object is destroyed before the fixture's own, so the variable is first unset again and
    // then gets the value from before the test.
    ScopedEnv env("HPRTREVALD_FTP_PASSWORD", kPassword);
    const CliResult r = DownloadCli(Options(server));
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_TRUE(fs::exists(dest / "s0492_20240110.hpr"));
}

TEST_F(CliDownloadTest, RefusedLoginExitsWithOneAndNeverShowsThePassword) {
    ftptest::FtpTestServer server(root, "forest", "the server's own password");
    V args = Options(server);
    args.insert(args.end(), {"--password-file", passwordFile});
    const CliResult r = DownloadCli(args);
    EXPECT_EQ(r.rc, 1);
    // The log stops after its first line: the server status, which comes first in a successful
    // run, is not there when the login fails.
    ASSERT_EQ(r.doc.at("MemoLogg").size(), 1u) << r.out;
    EXPECT_TRUE(StartsWith(r.doc.at("MemoLogg").at(0), "Starttid: ")) << r.out;
    EXPECT_EQ(r.doc.at("messages"), json::array());
    EXPECT_TRUE(StartsWith(r.doc.at("error"), "FTP connection to ")) << r.out;
    EXPECT_FALSE(r.err.empty());
    // Both streams are searched, since the error text is printed in the document and again on
    // standard error.
    EXPECT_EQ(r.out.find(kPassword), std::string::npos);
    EXPECT_EQ(r.err.find(kPassword), std::string::npos);
}

// A check that stops the run before any connection is its error: exit 1.
TEST_F(CliDownloadTest, CheckMessageEndsTheRunAsAFailure) {
    const std::string placeholderPassword = tmp.file("placeholder.txt");
    // The words Password and UserName count as not filled in, so they are refused before they
    // reach a server.
    testsupport::WriteFile(placeholderPassword, "Password\n");
    // A plain file where a folder is needed gives the same message as a path that does not exist.
    testsupport::WriteFile(tmp.file("a file"), "");
    const struct {
        V args;
        const char* message;
    } cases[] = {
        {{"--user", "UserName", "--dest", dest.string()}, "Fel! Användarnamn ej angivet"},
        {{"--password-file", placeholderPassword, "--dest", dest.string()}, "Fel! Lösenord ej angivet"},
        {{"--dest", (tmp.path() / "missing").string()}, "Fel! Katalog för nedladdning (Destination) saknas!"},
        {{"--dest", tmp.file("a file")}, "Fel! Katalog för nedladdning (Destination) saknas!"},
        {{"--dest", dest.string(), "--start-date", "2024-01-21", "--end-date", "2024-01-20"},
         "Fel! Startdatum ligger efter slutdatum!"},
    };
    for (const auto& c : cases) {
        // No server is started for these cases; the expected messages come from checks of the
        // arguments. The last three cases give neither user nor password and still get the message
        // about the folder or the dates.
        V args = {"--server", "127.0.0.1:1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliResult r = DownloadCli(args);
        EXPECT_EQ(r.rc, 1) << c.message;
        ASSERT_EQ(r.doc.at("MemoLogg").size(), 1u) << r.out;
        EXPECT_TRUE(StartsWith(r.doc.at("MemoLogg").at(0), "Starttid: ")) << r.out;
        // The message appears once in the list, again as the error and also on standard error.
        EXPECT_EQ(r.doc.at("messages"), (json{{{"kind", "message"}, {"text", c.message}}}));
        EXPECT_EQ(r.doc.at("error"), c.message);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST_F(CliDownloadTest, WrongUsageExitsWithTwoAndPrintsNothing) {
    // Several cases put the password where it is not accepted: as an option of its own, joined to
    // an option with an equals sign, or as a loose argument. The complaint must then not repeat
    // the argument in full. The size limit takes neither 0 nor the form 1e3, and a switch takes no
    // value.
    const V cases[] = {
        {"--password", kPassword},
        {"--start-date", "2024-13-01"},
        {"--end-date", "20.01.2024"},
        {"--bogus", "1"},
        {"--dest"},
        {"--password-file", tmp.file("missing.txt")},
        {std::string("--password=") + kPassword},
        {std::string("--bogus=") + kPassword},
        {std::string("--user=") + kPassword},
        {kPassword},
        {"--max-unpacked-mb", "0"},
        {"--max-unpacked-mb", "1e3"},
        {"--skip-existing=1"},
    };
    for (const auto& args : cases) {
        const CliResult r = DownloadCli(args);
        EXPECT_EQ(r.rc, 2) << args[0];
        EXPECT_TRUE(r.out.empty()) << args[0];
        EXPECT_FALSE(r.err.empty()) << args[0];
        EXPECT_EQ(r.err.find(kPassword), std::string::npos) << args[0];
    }
}

TEST_F(CliDownloadTest, RequiredEncryptionRefusesAServerWithoutIt) {
    ftptest::FtpTestServer server(root, "forest", kPassword);
    V args = Options(server);
    args.insert(args.end(), {"--password-file", passwordFile, "--require-encryption", "--max-unpacked-mb", "10"});
    const CliResult r = DownloadCli(args);
    EXPECT_EQ(r.rc, 1);
    // The server offers no encryption, so the run must stop with this reason instead of going on
    // unencrypted. The missing file below confirms that nothing was fetched.
    EXPECT_NE(r.out.find("offers no encrypted connection"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dest / "s0492_20240110.hpr"));
}

// A server's reply with terminal escapes ends up in the error: escaped on
// standard error and in the JSON, never raw.
TEST_F(CliDownloadTest, ServerTextsReachTheTerminalEscaped) {
    ftptest::FtpTestServer server(root, "forest", kPassword,
                                  {"--stat-reply", "502 Nope \x1B[2J\x07 \xC3\xA5"});
    V args = Options(server);
    args.insert(args.end(), {"--password-file", passwordFile});
    const CliResult r = DownloadCli(args);
    EXPECT_EQ(r.rc, 1);
    ASSERT_TRUE(r.doc.at("error").is_string()) << r.out;
    // The escape and bell bytes become the visible texts \x1B and \x07, while the two bytes of the
    // letter å stay as they are. The parsed value is checked because the printed JSON doubles each
    // backslash.
    EXPECT_NE(r.doc.at("error").get<std::string>().find("502 Nope \\x1B[2J\\x07 \xC3\xA5"), std::string::npos)
        << r.out;
    // The raw bytes are searched for in the output as printed, because parsing would also accept a
    // properly escaped control character.
    EXPECT_EQ(r.out.find_first_of("\x1B\x07"), std::string::npos);
    EXPECT_EQ(r.err.find_first_of("\x1B\x07"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("502 Nope \\x1B[2J\\x07"), std::string::npos) << r.err;
}
