// The download run against a real FTP server on loopback.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>

#include "FtpTestServer.h"
#include "TestSupport.h"
#include "download/DownloadFun.h"
#include "download/FtpDownload.h"
#include "hpr/DatesAndRounding.h"

namespace fs = std::filesystem;
using ftptest::FtpTestServer;
using testsupport::Gzip;
using ftptest::PutFile;
using testsupport::ReadFile;
using testsupport::TempDir;
using V = std::vector<std::string>;

namespace {

const char* const kUser = "forest";
const char* const kPassword = "Gr4n-och-Tall!";
// Lies between the dates set in Params, 5 and 20 January 2024, so a file put without a time of its
// own is fetched.
const char* const kInRange = "2024-01-10 12:00:00";

// Records what the run reports, so that tests can compare messages and log after DownloadFiles
// returns.
class TestListener : public IDownloadListener {
public:
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    // Receives the whole log, not just the new line; the last copy must therefore equal MemoLogg
    // when the run is over.
    void LogChanged(const std::vector<std::string>& lines) override {
        ++logChanges;
        lastLog = lines;
    }
    // A fixed text in place of the clock makes the start and end lines comparable word for word.
    std::string NowText() override { return "NOW"; }

    V messages;
    V lastLog;
    int logChanges = 0;
};

// googletest builds a new fixture for each test, so every test has its own empty server root and
// destination. The server is not part of the fixture because tests start it with different
// arguments and sometimes start several; files are normally put in place first.
class FtpDownloadTest : public ::testing::Test {
protected:
    FtpDownloadTest() : root(tmp.path() / "server"), dest(tmp.path() / "dest") {
        fs::create_directories(root);
        fs::create_directories(dest);
    }

    void Put(const std::string& rel, const std::string& utc = kInRange) {
        // The content carries the compressed file's own name, for example "content of
        // s0492_20240110.hpr.gz", so a test can tell from an unpacked file which server file it
        // came from.
        PutFile(root, rel, Gzip("content of " + fs::path(rel).filename().string()), utc);
    }

    // Needs a running server because the address is taken from it. Tests change single fields of
    // the returned copy, so what is set here is the ordinary case: one harvester, type hpr,
    // January 2024.
    TDownloadParams Params(const FtpTestServer& server) const {
        TDownloadParams p;
        p.FtpServer = server.Address();
        p.UserName = kUser;
        p.Password = kPassword;
        p.Destination = dest.string();  // no trailing separator
        p.DatePickStart = EncodeDateTime(2024, 1, 5, 14, 30);  // times of day do not count
        p.DatePickEnd = EncodeDateTime(2024, 1, 20, 8, 15);
        p.FileType = "hpr";
        p.KindTypes = {"hpr", "hqc"};
        // The empty entry stands for a blank row in the machine list. Every folder name ends in
        // the empty string, so it has to be passed over and not looked up.
        p.Machines = {"0492", ""};
        return p;
    }

    // Names of the files in the destination folder.
    std::set<std::string> DestFiles() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dest)) names.insert(e.path().filename().string());
        return names;
    }

    // The log after the status reply's lines, which the server writes.
    static V AfterStatus(const V& log) {
        const auto end = std::find(log.begin(), log.end(), "211 End of status.");
        EXPECT_FALSE(log.empty());
        // EXPECT does not leave the function, and front() on an empty vector is undefined, hence
        // the second test of the same condition.
        if (!log.empty()) {
            EXPECT_EQ(log.front(), "211-FTP server status:");
        }
        EXPECT_NE(end, log.end());
        // Without the closing line the whole log is returned, so the caller's comparison prints
        // what did arrive.
        return end == log.end() ? log : V(end + 1, log.end());
    }

    // The error that ended the run and those of the files passed over, as one text.
    static std::string AllErrors(const TDownloadResult& r) {
        std::string text = r.error.value_or("");
        for (const TFailedFile& f : r.failedFiles) text += "\n" + f.folder + "/" + f.file + ": " + f.error;
        return text;
    }

    // Must stay declared before root and dest: members are initialised in declaration order, and
    // both paths are built from tmp.path().
    TempDir tmp;
    fs::path root, dest;
    TestListener ui;
};

}  // namespace

TEST_F(FtpDownloadTest, VisitsListedHarvestersAndLogsTheRun) {
    Put("Harvester 0492/s0492_20240110.hpr.gz");
    Put("Harvester 1234/s1234_20240110.hpr.gz");
    Put("Harvester 5555/s5555_20240110.hpr.gz");
    FtpTestServer server(root, kUser, kPassword);
    TDownloadParams p = Params(server);
    // Four kinds of row: a match, a blank, a number without a folder, and a number followed by a
    // tab and free text. Only the part before the tab is the number. Neither the blank nor 9999
    // leaves a line in the log, and folder 5555, which is not listed, is not visited.
    p.Machines = {"0492", "", "9999", "1234\tSkogsbolaget; Norra"};

    const TDownloadResult r = DownloadFiles(p, ui);
    ASSERT_FALSE(r.error) << *r.error;
    EXPECT_EQ(AfterStatus(r.MemoLogg), (V{"katalog hittad: Harvester 0492", "Antal nedladdade filer: 1",
                                          "katalog hittad: Harvester 1234", "Antal nedladdade filer: 1",
                                          "Sluttid: NOW"}));
    // Files are stored under the name without ".gz"; the compressed file is gone after a
    // successful unpacking.
    EXPECT_EQ(DestFiles(), (std::set<std::string>{"s0492_20240110.hpr", "s1234_20240110.hpr"}));
    EXPECT_EQ(ReadFile((dest / "s0492_20240110.hpr").string()), "content of s0492_20240110.hpr.gz");
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ui.lastLog, r.MemoLogg);  // the window saw every line as it came
    // Five lines follow the status reply in this run, so the window must have been told at least
    // five times and not just once at the end.
    EXPECT_GE(ui.logChanges, 5);
}

TEST_F(FtpDownloadTest, FileTypeTextChoosesTheFiles) {
    for (const char* type : {"hpr", "hqc", "mom"}) Put(std::string("Harvester 0492/s0492_20240110.") + type + ".gz");
    FtpTestServer server(root, kUser, kPassword);
    const struct {
        const char* text;
        std::set<std::string> fetched;
    } cases[] = {
        {"hpr", {"s0492_20240110.hpr"}},
        {"hpr; mom", {"s0492_20240110.hpr", "s0492_20240110.mom"}},
        {"hpr; hqc", {"s0492_20240110.hpr", "s0492_20240110.hqc"}},
    };
    for (const auto& c : cases) {
        // Files from the previous case would be counted as fetched. The folder itself has to be
        // made again, since a missing destination stops the run before it connects.
        fs::remove_all(dest);
        fs::create_directories(dest);
        TDownloadParams p = Params(server);
        p.FileType = c.text;
        const TDownloadResult r = DownloadFiles(p, ui);
        ASSERT_FALSE(r.error) << *r.error;
        EXPECT_EQ(DestFiles(), c.fetched) << c.text;
    }
}

// The chosen days are widened to whole days with both limits excluded: 5 January 00:00:01 and 20
// January 23:59:59 are just outside, one second further in is inside. The 14:30 and 8:15 set in
// Params play no part.
TEST_F(FtpDownloadTest, OnlyTimesStrictlyInsideTheRangeAreFetchedInAnyZone) {
    Put("Harvester 0492/s0492_before.hpr.gz", "2024-01-04 23:59:59");
    Put("Harvester 0492/s0492_start.hpr.gz", "2024-01-05 00:00:01");
    Put("Harvester 0492/s0492_first.hpr.gz", "2024-01-05 00:00:02");
    Put("Harvester 0492/s0492_last.hpr.gz", "2024-01-20 23:59:58");
    Put("Harvester 0492/s0492_end.hpr.gz", "2024-01-20 23:59:59");
    FtpTestServer server(root, kUser, kPassword);
    // Listing times are UTC and must be compared as such. Turned into local time, the first file
    // would move to 4 January 19:00:02 in New York and the last one to 21 January 08:59:58 in
    // Tokyo, and each would drop out of the range.
    for (const char* zone : {"UTC", "America/New_York", "Asia/Tokyo"}) {
        testsupport::ScopedTZ tz(zone);
        fs::remove_all(dest);
        fs::create_directories(dest);
        const TDownloadResult r = DownloadFiles(Params(server), ui);
        ASSERT_FALSE(r.error) << *r.error;
        EXPECT_EQ(DestFiles(), (std::set<std::string>{"s0492_first.hpr", "s0492_last.hpr"})) << zone;
    }
}

TEST_F(FtpDownloadTest, ExistingCompressedNamesAndGpxNamesAreNotFetched) {
    Put("Harvester 0492/s0492_old.hpr.gz");
    Put("Harvester 0492/gpx0492_track.hpr.gz");
    Put("Harvester 0492/s0492_new.hpr.gz");
    // A file already present under the compressed name blocks the fetch and is neither unpacked
    // nor touched. An unpacked copy does not block it, as the next test shows.
    testsupport::WriteFile((dest / "s0492_old.hpr.gz").string(), "kept as it is");
    FtpTestServer server(root, kUser, kPassword);
    TDownloadParams p = Params(server);
    // The other tests give the destination without a trailing separator; this one covers the form
    // with it.
    p.Destination = dest.string() + "/";

    const TDownloadResult r = DownloadFiles(p, ui);
    ASSERT_FALSE(r.error) << *r.error;
    EXPECT_EQ(DestFiles(), (std::set<std::string>{"s0492_old.hpr.gz", "s0492_new.hpr"}));
    EXPECT_EQ(ReadFile((dest / "s0492_old.hpr.gz").string()), "kept as it is");
    EXPECT_EQ(AfterStatus(r.MemoLogg)[1], "Antal nedladdade filer: 1");
}

TEST_F(FtpDownloadTest, SecondRunFetchesAgainAndOverwrites) {
    Put("Harvester 0492/s0492_20240110.hpr.gz");
    FtpTestServer server(root, kUser, kPassword);
    ASSERT_FALSE(DownloadFiles(Params(server), ui).error);
    // Changed between the runs so that an overwrite can be seen; with unchanged content the second
    // run could have done nothing and still pass the comparison below.
    testsupport::WriteFile((dest / "s0492_20240110.hpr").string(), "edited locally");

    const TDownloadResult r = DownloadFiles(Params(server), ui);
    ASSERT_FALSE(r.error) << *r.error;
    EXPECT_EQ(AfterStatus(r.MemoLogg)[1], "Antal nedladdade filer: 1");
    EXPECT_EQ(ReadFile((dest / "s0492_20240110.hpr").string()), "content of s0492_20240110.hpr.gz");
    EXPECT_EQ(DestFiles(), (std::set<std::string>{"s0492_20240110.hpr"}));
}

// A damaged file among a season's files is named, with its error, and every other
// file still arrives; the next run fetches it again.
TEST_F(FtpDownloadTest, SkipFilesAlreadyUnpackedPassesOverCurrentCopiesOnly) {
    Put("Harvester 0492/s0492_20240110.hpr.gz", "2024-01-10 12:00:00");
    FtpTestServer server(root, kUser, kPassword);
    // The file clock may count from another epoch than the system clock, so the Unix time has to
    // be converted and cannot be used as a count directly.
    const fs::file_time_type serverTime =  // 2024-01-10 12:00:00 UTC
        fs::file_time_type::clock::from_sys(std::chrono::sys_seconds{std::chrono::seconds{1704888000}});
    // With skipping on, a copy exactly as old as the server's counts as current, and one second
    // older is fetched again. With skipping off even a newer copy is overwritten.
    const struct {
        const char* what;
        bool skip;
        std::optional<fs::file_time_type> localTime;  // none: no unpacked copy
        bool fetched;
    } cases[] = {
        {"off, copy newer", false, serverTime + std::chrono::seconds(1), true},
        {"on, copy newer", true, serverTime + std::chrono::seconds(1), false},
        {"on, copy as old as the server's", true, serverTime, false},
        {"on, copy older", true, serverTime - std::chrono::seconds(1), true},
        {"on, no copy", true, std::nullopt, true},
    };
    for (const auto& c : cases) {
        fs::remove_all(dest);
        fs::create_directories(dest);
        const fs::path unpacked = dest / "s0492_20240110.hpr";
        if (c.localTime) {
            testsupport::WriteFile(unpacked.string(), "edited locally");
            // Has to come after the write, which sets the file's time to now and would make each
            // copy look newer than the server's.
            fs::last_write_time(unpacked, *c.localTime);
        }
        TDownloadParams p = Params(server);
        p.SkipExisting = c.skip;
        const TDownloadResult r = DownloadFiles(p, ui);
        ASSERT_FALSE(r.error) << c.what << ": " << *r.error;
        EXPECT_EQ(ReadFile(unpacked.string()), c.fetched ? "content of s0492_20240110.hpr.gz" : "edited locally")
            << c.what;
        // A skipped file is not part of the download count, which is 0 here, and gets a line of
        // its own. That line is missing altogether when nothing was skipped.
        const V expected = c.fetched ? V{"katalog hittad: Harvester 0492", "Antal nedladdade filer: 1", "Sluttid: NOW"}
                                     : V{"katalog hittad: Harvester 0492", "Antal nedladdade filer: 0",
                                         "Redan uppackade, hoppas över: 1", "Sluttid: NOW"};
        EXPECT_EQ(AfterStatus(r.MemoLogg), expected) << c.what;
    }
}

// A server that takes the connection and never greets: the message names the limit that ended it.
TEST_F(FtpDownloadTest, SilentServerIsReportedWithTheLimitThatEndedIt) {
    // A bare socket takes the server's place because the test needs one that stays silent: accept
    // is not called, yet the kernel completes the handshake, so the client sees a connection
    // without a greeting.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);  // connections complete in the backlog and are never served
    // The port was left at zero in the bind, so the system chose a free one; it is read back here
    // for the address given to the run.
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    // In each row one limit is 1 second and the other 60, so the limit that ends the run is known
    // and the message must name that one.
    const struct {
        long connectSeconds, stallSeconds;
        const char* errorPart;
    } cases[] = {
        {1, 60, "the server accepted the connection but did not greet and accept the login within the connect time "
                "limit of 1 seconds"},
        {60, 1, "the server sent nothing for 1 seconds"},
    };
    for (const auto& c : cases) {
        TDownloadParams p;
        p.FtpServer = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
        p.UserName = kUser;
        p.Password = kPassword;
        p.Destination = dest.string();
        p.Machines = {"0492"};
        p.Connection.connectTimeoutSeconds = c.connectSeconds;
        p.Connection.stallSeconds = c.stallSeconds;
        const TDownloadResult r = DownloadFiles(p, ui);
        ASSERT_TRUE(r.error) << c.errorPart;
        EXPECT_NE(r.error->find(c.errorPart), std::string::npos) << *r.error;
        EXPECT_NE(r.error->find("FTP connection to " + p.FtpServer), std::string::npos) << *r.error;
    }
    close(listener);
}

TEST_F(FtpDownloadTest, DamagedFileIsNamedAndTheSeasonGoesOn) {
    for (const char* name : {"s0492_a.hpr.gz", "s0492_c.hpr.gz", "s0492_d.hpr.gz"}) Put(std::string("Harvester 0492/") + name);
    Put("Harvester 1234/s1234_good.hpr.gz");
    // Plain text under a ".hpr.gz" name: the transfer succeeds and the unpacking fails. That is
    // why this file is still part of the count of 4 below.
    PutFile(root, "Harvester 0492/s0492_b.hpr.gz", "this is no gzip data", kInRange);
    FtpTestServer server(root, kUser, kPassword);
    TDownloadParams p = Params(server);
    p.Machines = {"0492", "1234"};

    // The second run shows that the kept copy does not stand in the way. Under the name
    // s0492_b.hpr.gz it would count as already present and the file would not be fetched again;
    // under the damaged name it is fetched and replaced, leaving the same five files.
    for (int run = 1; run <= 2; ++run) {
        const TDownloadResult r = DownloadFiles(p, ui);
        ASSERT_FALSE(r.error) << *r.error;
        ASSERT_EQ(r.failedFiles.size(), 1u) << AllErrors(r);
        EXPECT_EQ(r.failedFiles[0].folder, "Harvester 0492");
        EXPECT_EQ(r.failedFiles[0].file, "s0492_b.hpr.gz");
        EXPECT_NE(r.failedFiles[0].error.find("s0492_b.hpr.gz"), std::string::npos) << r.failedFiles[0].error;
        EXPECT_NE(r.failedFiles[0].error.find("kept as"), std::string::npos) << r.failedFiles[0].error;
        EXPECT_EQ(DestFiles(), (std::set<std::string>{"s0492_a.hpr", "s0492_b.hpr.damaged.gz", "s0492_c.hpr",
                                                      "s0492_d.hpr", "s1234_good.hpr"}))
            << run;

        // The specified lines as they were; the failure among them, and the failed files after the end.
        V log = AfterStatus(r.MemoLogg);
        const auto failure = std::find_if(log.begin(), log.end(), [](const std::string& line) {
            // rfind with position 0 can match at the very start only, so this tests for a prefix.
            return line.rfind("Misslyckad fil, hoppas över: Harvester 0492/s0492_b.hpr.gz: Cannot unpack", 0) == 0;
        });
        ASSERT_NE(failure, log.end()) << run;
        EXPECT_NE(failure->find("not valid gzip data"), std::string::npos) << *failure;
        // Taken out so that the remaining lines can be compared exactly, wherever among them the
        // failure was logged.
        log.erase(failure);
        EXPECT_EQ(log, (V{"katalog hittad: Harvester 0492", "Antal nedladdade filer: 4", "katalog hittad: Harvester 1234",
                          "Antal nedladdade filer: 1", "Sluttid: NOW", "Misslyckade filer: 1",
                          "Harvester 0492/s0492_b.hpr.gz"}))
            << run;
        fs::remove(dest / "s0492_a.hpr");  // fetched again next time; the damaged file is fetched again anyway
    }
}

TEST_F(FtpDownloadTest, RefusedLoginEndsTheRunWithoutEchoingThePassword) {
    Put("Harvester 0492/s0492_20240110.hpr.gz");
    FtpTestServer server(root, kUser, "another password");
    const TDownloadResult r = DownloadFiles(Params(server), ui);
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->find(kPassword), std::string::npos) << *r.error;
    // Just the start line: the run ended before a status reply could replace it.
    EXPECT_EQ(r.MemoLogg, V{"Starttid: NOW"});
    EXPECT_TRUE(DestFiles().empty());
}

TEST_F(FtpDownloadTest, StatusReplyOtherThan211To213Or500IsAnError) {
    Put("Harvester 0492/s0492_20240110.hpr.gz");
    {
        // Reply 500 means that the server does not know STAT, and the run goes on without a status
        // text. The start line then stays in the log, so this log is compared whole and not
        // through AfterStatus.
        FtpTestServer server(root, kUser, kPassword, {"--stat-reply", "500 Unknown command."});
        const TDownloadResult r = DownloadFiles(Params(server), ui);
        ASSERT_FALSE(r.error) << *r.error;
        EXPECT_EQ(r.MemoLogg, (V{"Starttid: NOW", "katalog hittad: Harvester 0492", "Antal nedladdade filer: 1",
                                 "Sluttid: NOW"}));
    }
    {
        // Another refusal, even one as close as 502, ends the run, and no end time is logged.
        FtpTestServer server(root, kUser, kPassword, {"--stat-reply", "502 Command not implemented."});
        const TDownloadResult r = DownloadFiles(Params(server), ui);
        ASSERT_TRUE(r.error);
        EXPECT_NE(r.error->find("502 Command not implemented."), std::string::npos) << *r.error;
        EXPECT_EQ(r.MemoLogg, V{"Starttid: NOW"});  // the listing had not begun
    }
}

TEST_F(FtpDownloadTest, FailuresAfterTheListingBeganLogTheEndTime) {
    Put("Harvester 0492/s0492_20240110.hpr.gz");
    FtpTestServer server(root, kUser, kPassword,
                         {"--extra-mlsd", ".=modify=20240110120000;perm=el;type=dir; Ghost 7777"});
    TDownloadParams p = Params(server);
    // The existing folder comes first, which shows that files fetched before the failure stay in
    // place. A folder that cannot be listed ends the run, unlike a single file that cannot be
    // fetched.
    p.Machines = {"0492", "7777"};
    const TDownloadResult r = DownloadFiles(p, ui);
    ASSERT_TRUE(r.error);
    EXPECT_NE(r.error->find("Ghost 7777"), std::string::npos) << *r.error;
    EXPECT_EQ(r.MemoLogg.back(), "Sluttid: NOW");
    EXPECT_EQ(DestFiles(), std::set<std::string>{"s0492_20240110.hpr"});
}

// A file the server will not give, a listing line whose time cannot be read and a
// name longer than the file system takes are each named with their error; the
// files around them arrive and no partial file is left.
TEST_F(FtpDownloadTest, FilesThatCannotBeFetchedAreNamedAndPassedOver) {
    Put("Harvester 0492/s0492_20240110.hpr.gz");
    // The suffix has 12 characters, so 288 are filled in to reach 300, above the 255 bytes that
    // common Linux file systems allow for one name.
    const std::string longName = std::string(300 - 12, 'x') + "_0492.hpr.gz";
    const struct {
        const char* what;
        std::string line;
        std::string file;
        const char* errorPart;
    } cases[] = {
        {"not on the server", "modify=20240110120000;perm=r;size=9;type=file; ghost_0492.hpr.gz", "ghost_0492.hpr.gz",
         "FTP download of \"Harvester 0492/ghost_0492.hpr.gz\" failed"},
        {"time cut short", "modify=2024011012;perm=r;size=9;type=file; badtime_0492.hpr.gz", "badtime_0492.hpr.gz",
         "is not a valid date and time (listing fact \"modify=2024011012\")"},
        {"no time at all", "perm=r;size=9;type=file; notime_0492.hpr.gz", "notime_0492.hpr.gz",
         "is not a valid date and time (listing fact \"perm=r\")"},
        {"300 characters", "modify=20240110120000;perm=r;size=9;type=file; " + longName, longName,
         "the file system refuses the name (File name too long)"},
    };
    std::vector<std::string> args;
    // The part before the first "=" says which folder's listing gets the extra line. Each case is
    // its own argument pair and keeps its place in the table, on which the comparison by index
    // below relies.
    for (const auto& c : cases) args.insert(args.end(), {"--extra-mlsd", "Harvester 0492=" + c.line});
    FtpTestServer server(root, kUser, kPassword, args);

    const TDownloadResult r = DownloadFiles(Params(server), ui);
    ASSERT_FALSE(r.error) << *r.error;
    // An ASSERT because the loop below indexes failedFiles by case and would read past its end if
    // one were missing.
    ASSERT_EQ(r.failedFiles.size(), std::size(cases)) << AllErrors(r);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(r.failedFiles[i].file, c.file) << c.what;
        EXPECT_NE(r.failedFiles[i].error.find(c.errorPart), std::string::npos) << c.what << ": " << r.failedFiles[i].error;
        const std::string line = "Misslyckad fil, hoppas över: Harvester 0492/" + c.file + ": " + r.failedFiles[i].error;
        EXPECT_NE(std::find(r.MemoLogg.begin(), r.MemoLogg.end(), line), r.MemoLogg.end()) << c.what;
    }
    const V log = AfterStatus(r.MemoLogg);
    // Six lines: the end time, the heading with the count, and the four names, in the order in
    // which the files failed.
    EXPECT_EQ(V(log.end() - 6, log.end()),
              (V{"Sluttid: NOW", "Misslyckade filer: 4", "Harvester 0492/ghost_0492.hpr.gz",
                 "Harvester 0492/badtime_0492.hpr.gz", "Harvester 0492/notime_0492.hpr.gz", "Harvester 0492/" + longName}));
    // The two are the good file and the ghost, which was asked for and refused. The two bad times
    // and the long name fail before a transfer starts and are not counted.
    EXPECT_NE(std::find(log.begin(), log.end(), "Antal nedladdade filer: 2"), log.end());  // ghost's transfer began
    EXPECT_EQ(DestFiles(), std::set<std::string>{"s0492_20240110.hpr"});
}

// In a machine-readable listing the facts end at the first space; the name is all after it.
TEST_F(FtpDownloadTest, NamesWithSemicolonsAreTakenWhole) {
    PutFile(root, "Harvester;A 0492/HPR_0492;x_20240601.hpr.gz", Gzip("semicolon file"), kInRange);
    // Cutting the other name at its semicolon and dropping one character, as if it were the
    // separating space, would give exactly this name. Its 2023 time keeps it out of the range, so
    // it can arrive only through a wrongly cut name.
    PutFile(root, "Harvester;A 0492/_20240601.hpr.gz", Gzip("the other file"), "2023-01-01 00:00:00");
    FtpTestServer server(root, kUser, kPassword);
    const TDownloadResult r = DownloadFiles(Params(server), ui);
    ASSERT_FALSE(r.error) << *r.error;
    EXPECT_TRUE(r.failedFiles.empty()) << AllErrors(r);
    EXPECT_EQ(AfterStatus(r.MemoLogg),
              (V{"katalog hittad: Harvester;A 0492", "Antal nedladdade filer: 1", "Sluttid: NOW"}));
    EXPECT_EQ(DestFiles(), std::set<std::string>{"HPR_0492;x_20240601.hpr"});
    EXPECT_EQ(ReadFile((dest / "HPR_0492;x_20240601.hpr").string()), "semicolon file");
}

TEST_F(FtpDownloadTest, ListingNamesThatLeadOutOfTheDestinationAreSkipped) {
    // A file the server would hand out for "../evil_0492.hpr.gz".
    Put("evil_0492.hpr.gz");
    Put("Harvester 0492/s0492_20240110.hpr.gz");
    Put("Harvester 0492/a..b_0492.hpr.gz");  // dots inside a name are harmless
    // The order matters: the lines are added to the listing in this order, and the refused names
    // are compared with this list as a whole.
    const V hostile = {"../evil_0492.hpr.gz", "..\\evil_0492.hpr.gz", "/tmp/evil_0492.hpr.gz",
                       "sub/evil_0492.hpr.gz", "..evil_0492.hpr.gz"};
    std::vector<std::string> args;
    for (const auto& name : hostile) {
        args.push_back("--extra-mlsd");
        args.push_back("Harvester 0492=modify=20240110120000;perm=r;size=9;type=file; " + name);
    }
    FtpTestServer server(root, kUser, kPassword, args);

    const TDownloadResult r = DownloadFiles(Params(server), ui);
    ASSERT_FALSE(r.error) << *r.error;
    // Refusing a name does not end the run. It gives a log line and a failed file, and the two
    // acceptable names in the same folder are still fetched.
    for (const auto& name : hostile)
        EXPECT_NE(std::find(r.MemoLogg.begin(), r.MemoLogg.end(), "Otillåtet filnamn, hoppas över: " + name),
                  r.MemoLogg.end())
            << name;
    // Every refused name is a failed file.
    V refused;
    for (const TFailedFile& f : r.failedFiles) refused.push_back(f.file);
    EXPECT_EQ(refused, hostile) << AllErrors(r);
    EXPECT_EQ(DestFiles(), (std::set<std::string>{"s0492_20240110.hpr", "a..b_0492.hpr"}));
    // The destination's parent folder is where "../evil_0492.hpr.gz" would land; both the
    // compressed and the unpacked name are looked for.
    EXPECT_FALSE(fs::exists(tmp.path() / "evil_0492.hpr.gz"));
    EXPECT_FALSE(fs::exists(tmp.path() / "evil_0492.hpr"));
    EXPECT_FALSE(fs::exists("/tmp/evil_0492.hpr"));
}

TEST_F(FtpDownloadTest, ChecksStopTheRunBeforeAnyConnection) {
    testsupport::WriteFile((tmp.path() / "a file").string(), "");
    const struct {
        const char* password;
        const char* user;
        fs::path destination;
        const char* message;
        // Defaults to 0 so that the rows about other checks can leave it out; start and end are
        // then equal, which is accepted.
        double daysStartAfterEnd = 0;
    } cases[] = {
        {"Password", kUser, dest, "Fel! Lösenord ej angivet"},
        {"Password", "UserName", dest, "Fel! Lösenord ej angivet"},
        {kPassword, "UserName", dest, "Fel! Användarnamn ej angivet"},
        {kPassword, kUser, tmp.path() / "missing", "Fel! Katalog för nedladdning (Destination) saknas!"},
        {kPassword, kUser, tmp.path() / "a file", "Fel! Katalog för nedladdning (Destination) saknas!"},
        {kPassword, kUser, dest, "Fel! Startdatum ligger efter slutdatum!", 1},
        {kPassword, kUser, dest, "Fel! Startdatum ligger efter slutdatum!", 0.99},
    };
    for (const auto& c : cases) {
        // A new listener for each case, because the messages are compared as a full list and would
        // pile up in the shared one.
        TestListener listener;
        TDownloadParams p;
        p.FtpServer = "127.0.0.1:1";  // nothing listens: a connection attempt would be an error
        p.Password = c.password;
        p.UserName = c.user;
        p.Destination = c.destination.string();
        p.Machines = {"0492"};
        p.DatePickEnd = 45300.5;
        p.DatePickStart = p.DatePickEnd + c.daysStartAfterEnd;
        const TDownloadResult r = DownloadFiles(p, listener);
        // Shown once as a message, and still the run's failure.
        EXPECT_EQ(r.error, std::optional<std::string>(c.message));
        EXPECT_TRUE(r.errorShown) << c.message;
        EXPECT_EQ(listener.messages, V{c.message});
        EXPECT_EQ(r.MemoLogg, V{"Starttid: NOW"});
    }
}

TEST_F(FtpDownloadTest, MissingServerAddressIsAnError) {
    TDownloadParams p;
    p.UserName = kUser;
    p.Password = kPassword;
    p.Destination = dest.string();
    // An empty address, one with a path, one with a user name, and a port above the highest
    // possible 65535. Each fails before a status reply, so the log still holds just the start
    // line.
    for (const char* address : {"", "host/path", "user@host", "host:99999"}) {
        p.FtpServer = address;
        const TDownloadResult r = DownloadFiles(p, ui);
        ASSERT_TRUE(r.error) << address;
        EXPECT_EQ(r.MemoLogg, V{"Starttid: NOW"}) << address;
    }
}

TEST_F(FtpDownloadTest, StalledTransferEndsInTimeAndLeavesNothingUnderTheFileName) {
    PutFile(root, "Harvester 0492/s0492_stall.hpr.gz", Gzip(std::string(200000, 'x')), kInRange);
    {
        FtpTestServer server(root, kUser, kPassword, {"--stall-after", "100"});
        TDownloadParams p = Params(server);
        // Short enough for a quick test; the 30 seconds allowed below leave ample room for a slow
        // machine and still catch a run that hangs. A stall is an error of the whole run, not of
        // the one file.
        p.Connection.stallSeconds = 2;
        const auto begun = std::chrono::steady_clock::now();
        const TDownloadResult r = DownloadFiles(p, ui);
        EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(30));
        ASSERT_TRUE(r.error);
        EXPECT_NE(r.error->find("sent nothing for 2 seconds"), std::string::npos) << *r.error;
        EXPECT_NE(r.error->find("s0492_stall.hpr.gz"), std::string::npos) << *r.error;
        EXPECT_TRUE(DestFiles().empty());  // no part file either
    }
    // The next run does not take the file for fetched.
    FtpTestServer server(root, kUser, kPassword);
    const TDownloadResult r = DownloadFiles(Params(server), ui);
    ASSERT_FALSE(r.error) << *r.error;
    EXPECT_EQ(DestFiles(), std::set<std::string>{"s0492_stall.hpr"});
}

TEST_F(FtpDownloadTest, FailedUnpackingLeavesOnlyTheCompressedFileUnderADamagedName) {
    const std::string good = Gzip(std::string(2 * 1048576, 'x'));
    std::string badCrc = good;
    // A gzip file ends with four bytes of CRC and four of length, so this is the first CRC byte.
    // Flipping one bit leaves the compressed data whole, and the error shows up only in the final
    // check.
    badCrc[badCrc.size() - 8] ^= 0x01;
    const struct {
        const char* what;
        std::string bytes;
        TUnpackLimits limits;
        const char* errorPart;
    } cases[] = {
        {"truncated", good.substr(0, good.size() / 2), {}, "unexpected end of file"},
        {"bad CRC", badCrc, {}, "incorrect data check"},
        {"over the size limit", good, {1u << 20, 0}, "exceed the limit of 1 MB"},
    };
    for (const auto& c : cases) {
        fs::remove_all(dest);
        fs::create_directories(dest);
        PutFile(root, "Harvester 0492/s0492_bad.hpr.gz", c.bytes, kInRange);
        FtpTestServer server(root, kUser, kPassword);
        TDownloadParams p = Params(server);
        p.Unpack = c.limits;
        const TDownloadResult r = DownloadFiles(p, ui);
        EXPECT_FALSE(r.error) << c.what;
        ASSERT_EQ(r.failedFiles.size(), 1u) << c.what;
        EXPECT_NE(r.failedFiles[0].error.find(c.errorPart), std::string::npos) << c.what << ": " << r.failedFiles[0].error;
        EXPECT_EQ(DestFiles(), std::set<std::string>{"s0492_bad.hpr.damaged.gz"}) << c.what;
        // The kept copy must be what the server sent, byte for byte, so that it can still be
        // examined or unpacked by hand.
        EXPECT_EQ(ReadFile((dest / "s0492_bad.hpr.damaged.gz").string()), c.bytes) << c.what;
    }
}

TEST_F(FtpDownloadTest, LinksPlantedUnderTheFileNamesAreNeverWrittenThrough) {
    Put("Harvester 0492/s0492_a.hpr.gz");
    Put("Harvester 0492/s0492_b.hpr.gz");
    TempDir outside;
    testsupport::WriteFile(outside.file("victim"), "must stay");
    fs::create_symlink(outside.file("fetched"), dest / "s0492_a.hpr.gz");  // dangling: the file is fetched
    // This link leads to an existing file, so opening the name for writing would change the
    // victim. The one for s0492_b has no target yet, and writing through it would create a file
    // outside the destination.
    fs::create_symlink(outside.file("victim"), dest / "s0492_a.hpr");
    fs::create_symlink(outside.file("unpacked"), dest / "s0492_b.hpr");
    FtpTestServer server(root, kUser, kPassword);

    const TDownloadResult r = DownloadFiles(Params(server), ui);
    ASSERT_FALSE(r.error) << *r.error;
    EXPECT_EQ(ReadFile(outside.file("victim")), "must stay");
    EXPECT_FALSE(fs::exists(outside.file("fetched")));
    EXPECT_FALSE(fs::exists(outside.file("unpacked")));
    for (const char* name : {"s0492_a.hpr", "s0492_b.hpr"}) {
        // Reading follows links, so the right content alone would not prove that the link was
        // replaced by a regular file.
        EXPECT_FALSE(fs::is_symlink(dest / name)) << name;
        EXPECT_EQ(ReadFile((dest / name).string()), std::string("content of ") + name + ".gz");
    }
}

// FTP commands end at a line break, so the text after one would reach the server as a command of
// its own. The server here accepts the normal login, which means that the error comes from the
// check of the texts and not from a failed connection.
TEST_F(FtpDownloadTest, LineBreaksInUserNameOrPasswordAreRefusedBeforeConnecting) {
    FtpTestServer server(root, kUser, kPassword);
    const struct {
        std::string user, password;
        const char* errorPart;
    } cases[] = {
        {"forest\r\nDELE x", kPassword, "user name holds a line break"},
        {"forest\nNOOP", kPassword, "user name holds a line break"},
        {kUser, std::string("pw\0NOOP", 7), "password holds a line break"},
        {kUser, "pw\rNOOP", "password holds a line break"},
    };
    for (const auto& c : cases) {
        TDownloadParams p = Params(server);
        p.UserName = c.user;
        p.Password = c.password;
        const TDownloadResult r = DownloadFiles(p, ui);
        ASSERT_TRUE(r.error) << c.errorPart;
        EXPECT_NE(r.error->find(c.errorPart), std::string::npos) << *r.error;
        EXPECT_EQ(r.MemoLogg, V{"Starttid: NOW"});
    }
}

TEST_F(FtpDownloadTest, ListingNamesWithControlCharactersAreSkippedAndTheRunGoesOn) {
    Put("Harvester 0492/s0492_20240110.hpr.gz");
    std::vector<std::string> args;
    for (const char* name : {"tab\there_0492.hpr.gz", "cr\rhere_0492.hpr.gz", "esc\x1b[2Jhere_0492.hpr.gz"}) {
        args.push_back("--extra-mlsd");
        args.push_back(std::string("Harvester 0492=modify=20240110120000;perm=r;size=9;type=file; ") + name);
    }
    args.insert(args.end(), {"--extra-mlsd", ".=modify=20240110120000;perm=el;type=dir; Bad\tdir 0493"});
    FtpTestServer server(root, kUser, kPassword, args);
    TDownloadParams p = Params(server);
    // The refused folder comes first, so the log shows that the run goes on to the next machine. A
    // refused folder is logged but is not a failed file, which is why the count below is 3 and not
    // 4.
    p.Machines = {"0493", "0492"};

    const TDownloadResult r = DownloadFiles(p, ui);
    ASSERT_FALSE(r.error) << *r.error;
    // Control characters appear as \x and two hex digits, so a name from the server cannot change
    // how the log is displayed. The piece "here_0492.hpr.gz" has no facts in front of it and is
    // still reported, not silently dropped.
    EXPECT_EQ(AfterStatus(r.MemoLogg),
              (V{"Otillåtet katalognamn, hoppas över: Bad\\x09dir 0493", "katalog hittad: Harvester 0492",
                 "Otillåtet filnamn, hoppas över: tab\\x09here_0492.hpr.gz",
                 "Otillåtet filnamn, hoppas över: here_0492.hpr.gz",  // text mode made the CR a line break
                 "Otillåtet filnamn, hoppas över: esc\\x1B[2Jhere_0492.hpr.gz", "Antal nedladdade filer: 1",
                 "Sluttid: NOW", "Misslyckade filer: 3", "Harvester 0492/tab\\x09here_0492.hpr.gz",
                 "Harvester 0492/here_0492.hpr.gz", "Harvester 0492/esc\\x1B[2Jhere_0492.hpr.gz"}));
    EXPECT_EQ(r.failedFiles.size(), 3u) << AllErrors(r);
    EXPECT_EQ(DestFiles(), std::set<std::string>{"s0492_20240110.hpr"});
}

TEST_F(FtpDownloadTest, ZeroPaddedGzipFromTheServerUnpacks) {
    // Zero bytes after the end of the gzip data are padding and must not be taken for a damaged
    // second member.
    PutFile(root, "Harvester 0492/s0492_padded.hpr.gz", Gzip("padded content") + std::string(4096, '\0'), kInRange);
    FtpTestServer server(root, kUser, kPassword);
    const TDownloadResult r = DownloadFiles(Params(server), ui);
    ASSERT_FALSE(r.error) << *r.error;
    EXPECT_EQ(ReadFile((dest / "s0492_padded.hpr").string()), "padded content");
}

TEST_F(FtpDownloadTest, ClosingReplyToStatusIsReportedAtOnce) {
    Put("Harvester 0492/s0492_20240110.hpr.gz");
    FtpTestServer server(root, kUser, kPassword,
                         {"--stat-reply", "421 Service not available, closing control connection."});
    TDownloadParams p = Params(server);
    // Twice the 10 seconds allowed below, so the test can pass only if the reply itself ends the
    // run; waiting for the stall limit would take too long.
    p.Connection.stallSeconds = 20;
    const auto begun = std::chrono::steady_clock::now();
    const TDownloadResult r = DownloadFiles(p, ui);
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(10));
    ASSERT_TRUE(r.error);
    EXPECT_NE(r.error->find("421 Service not available"), std::string::npos) << *r.error;
}

TEST_F(FtpDownloadTest, EncryptionIsUsedWhenOfferedAndCanBeRequired) {
    Put("Harvester 0492/s0492_20240110.hpr.gz");
    // The same path is given to the server as its certificate and, in the trusted case, to the
    // client as the authority to check it against.
    const std::string cert = (tmp.path() / "server.pem").string();
    FtpTestServer tlsServer(root, kUser, kPassword, {"--tls-cert", cert});  // refuses logins in the clear
    FtpTestServer plainServer(root, kUser, kPassword);
    const struct {
        const char* what;
        // A reference, so the rows share the two running servers.
        const FtpTestServer& server;
        bool require;
        std::string caFile;
        const char* errorPart;  // nullptr: the file arrives
    } cases[] = {
        {"offered, not required", tlsServer, false, "", nullptr},
        {"offered, required, trusted", tlsServer, true, cert, nullptr},
        {"offered, required, untrusted", tlsServer, true, "", "certificate is not trusted"},
        {"not offered, not required", plainServer, false, "", nullptr},
        {"not offered, required", plainServer, true, "", "offers no encrypted connection"},
    };
    for (const auto& c : cases) {
        fs::remove_all(dest);
        fs::create_directories(dest);
        TDownloadParams p = Params(c.server);
        p.Connection.requireEncryption = c.require;
        p.Connection.caFile = c.caFile;
        const TDownloadResult r = DownloadFiles(p, ui);
        if (!c.errorPart) {
            ASSERT_FALSE(r.error) << c.what << ": " << *r.error;
            EXPECT_EQ(DestFiles(), std::set<std::string>{"s0492_20240110.hpr"}) << c.what;
        } else {
            ASSERT_TRUE(r.error) << c.what;
            EXPECT_NE(r.error->find(c.errorPart), std::string::npos) << c.what << ": " << *r.error;
            // Both refusals come before the status reply and the listing: the start line is still
            // there and no file was asked for.
            EXPECT_EQ(r.MemoLogg, V{"Starttid: NOW"}) << c.what;
            EXPECT_TRUE(DestFiles().empty()) << c.what;
        }
    }
}

// Servers that send less than they list, or without end: nothing lands under a
// file's name, memory and disk stay bounded, and the file (or, for an endless
// listing, the run) ends with a clear error.
TEST_F(FtpDownloadTest, ShortOrEndlessTransfersFailAndLeaveNothing) {
    const std::string content = Gzip(std::string(300000, 'x') + "end");
    PutFile(root, "Harvester 0492/s0492_20240110.hpr.gz", content, kInRange);
    // A file that is too short or without end fails alone. A listing without end leaves no list of
    // files to go on with, so it ends the run and failedFiles stays empty.
    const struct {
        const char* what;
        V serverArgs;
        const char* errorPart;
        bool endsTheRun;
    } cases[] = {
        {"ends early but says complete", {"--truncate-to", "1000"}, "1000 bytes arrived where the listing gave", false},
        {"file without end", {"--endless", "file"}, "the server sent more than", false},
        {"listing without end", {"--endless", "listing"}, "the listing exceeds 1 MB", true},
    };
    for (const auto& c : cases) {
        fs::remove_all(dest);
        fs::create_directories(dest);
        FtpTestServer server(root, kUser, kPassword, c.serverArgs);
        TDownloadParams p = Params(server);
        // Both limits are 1048576 bytes, the "1 MB" of the listing message; with low limits the
        // endless cases end after little data.
        p.Unpack.maxBytes = 1u << 20;
        p.Connection.maxListingBytes = 1u << 20;
        const TDownloadResult r = DownloadFiles(p, ui);
        EXPECT_EQ(r.error.has_value(), c.endsTheRun) << c.what;
        EXPECT_EQ(r.failedFiles.size(), c.endsTheRun ? 0u : 1u) << c.what;
        EXPECT_NE(AllErrors(r).find(c.errorPart), std::string::npos) << c.what << ": " << AllErrors(r);
        // Not even a damaged copy is kept: that name is for files that arrived whole and could not
        // be unpacked, while here the transfer itself failed.
        EXPECT_TRUE(DestFiles().empty()) << c.what;
    }
}

// A server that quotes the password back never gets it shown.
TEST_F(FtpDownloadTest, APasswordQuotedByTheServerIsMasked) {
    Put("Harvester 0492/s0492_20240110.hpr.gz");
    // The two replies take different ways out: 211 is accepted and goes into the log, 502 becomes
    // the run's error. Both texts are joined below so that one search covers them.
    for (const std::string& reply : {"211 last PASS was " + std::string(kPassword), "502 no STAT after PASS " +
                                                                                   std::string(kPassword)}) {
        FtpTestServer server(root, kUser, kPassword, {"--stat-reply", reply});
        const TDownloadResult r = DownloadFiles(Params(server), ui);
        std::string all = r.error.value_or("");
        for (const auto& line : r.MemoLogg) all += "\n" + line;
        EXPECT_EQ(all.find(kPassword), std::string::npos) << all;
        // Shows that the reply was reported with the password replaced; without this check a run
        // that dropped the reply altogether would pass too.
        EXPECT_NE(all.find("********"), std::string::npos) << all;
    }
}

// A server that closes the connection in the middle of a transfer fails that file;
// the run connects again and goes on. Cut again at once, the run ends.
TEST_F(FtpDownloadTest, CutConnectionFailsTheFileAndTheRunConnectsAgain) {
    Put("Harvester 0492/s0492_a.hpr.gz");
    Put("Harvester 0492/s0492_cut.hpr.gz");
    Put("Harvester 0492/s0492_c.hpr.gz");
    {
        // The text selects by file name, so the connection is cut for s0492_cut and the files a
        // and c arrive, over a new connection where they come after it.
        FtpTestServer server(root, kUser, kPassword, {"--cut-control", "_cut"});
        const TDownloadResult r = DownloadFiles(Params(server), ui);
        ASSERT_FALSE(r.error) << *r.error;
        ASSERT_EQ(r.failedFiles.size(), 1u) << AllErrors(r);
        EXPECT_EQ(r.failedFiles[0].file, "s0492_cut.hpr.gz");
        // The error has to begin with this text; rfind gives 0 for a match at the start and npos
        // otherwise.
        EXPECT_EQ(r.failedFiles[0].error.rfind("the server closed the connection during the transfer of "
                                               "\"Harvester 0492/s0492_cut.hpr.gz\"", 0), 0u)
            << r.failedFiles[0].error;
        EXPECT_EQ(DestFiles(), (std::set<std::string>{"s0492_a.hpr", "s0492_c.hpr"}));
    }
    fs::remove_all(dest);
    fs::create_directories(dest);
    // Leaves two files, both with "_cut" in the name, so that no good transfer can lie between the
    // two cuts whichever is listed first.
    fs::remove(root / "Harvester 0492/s0492_a.hpr.gz");
    fs::rename(root / "Harvester 0492/s0492_c.hpr.gz", root / "Harvester 0492/s0492_cut2.hpr.gz");
    FtpTestServer server(root, kUser, kPassword, {"--cut-control", "_cut"});
    const TDownloadResult r = DownloadFiles(Params(server), ui);
    ASSERT_TRUE(r.error);
    EXPECT_NE(r.error->find("again after a new connection"), std::string::npos) << *r.error;
    // The file that was cut after the new connection is also entered as failed before the run
    // ends.
    EXPECT_EQ(r.failedFiles.size(), 2u) << AllErrors(r);
    EXPECT_TRUE(DestFiles().empty());
}

// A reply to STAT of any length is kept only up to a bound, and says so; the
// run goes on, after a new connection where the reply was too long for libcurl.
TEST_F(FtpDownloadTest, LongStatusReplyIsCutWithANote) {
    Put("Harvester 0492/s0492_20240110.hpr.gz");
    // Two lengths, because the longer reply also costs the connection. The run must look the same
    // afterwards in both cases.
    for (const char* lines : {"1000", "3000"}) {
        fs::remove_all(dest);
        fs::create_directories(dest);
        FtpTestServer server(root, kUser, kPassword, {"--stat-lines", lines});
        const TDownloadResult r = DownloadFiles(Params(server), ui);
        ASSERT_FALSE(r.error) << lines << ": " << *r.error;
        size_t bytes = 0;
        // The 2 stands for the line break that goes with each line, which its size does not
        // include.
        for (const std::string& line : r.MemoLogg) bytes += line.size() + 2;
        // 64 kB are 65536 bytes, which leaves 4464 for the note and the run's own lines; a reply
        // kept in full would go past that.
        EXPECT_LT(bytes, 70000u) << lines;
        EXPECT_NE(std::find(r.MemoLogg.begin(), r.MemoLogg.end(),
                            "(the reply to STAT is longer than 64 kB: only its first 64 kB are kept)"),
                  r.MemoLogg.end())
            << lines;
        EXPECT_EQ(r.MemoLogg.front(), "211-FTP server status:");
        // The last three lines are those of an ordinary run, so the cut reply has not disturbed
        // the commands that follow it.
        EXPECT_EQ(V(r.MemoLogg.end() - 3, r.MemoLogg.end()),
                  (V{"katalog hittad: Harvester 0492", "Antal nedladdade filer: 1", "Sluttid: NOW"}))
            << lines;
        EXPECT_EQ(DestFiles(), std::set<std::string>{"s0492_20240110.hpr"}) << lines;
    }
}
