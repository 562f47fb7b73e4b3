#include "download/FtpDownload.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <optional>
#include <string_view>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "download/DownloadFun.h"
#include "download/FtpClient.h"
#include "download/PartFile.h"
#include "download/UnzipGZ.h"
#include "hpr/Calendar.h"
#include "hpr/PlainText.h"
#include "hpr/Utf8.h"

namespace fs = std::filesystem;

std::string IDownloadListener::NowText() { return NowLocalText(); }

namespace {

// Where a compressed file whose unpacking failed is kept: "a.hpr.gz" becomes "a.hpr.damaged.gz".
std::string DamagedName(const std::string& path) {
    const bool gz = path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0;
    return (gz ? path.substr(0, path.size() - 3) : path) + ".damaged.gz";
}

// An error that ends the run with its text shown in the error box.
struct EDownloadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A failure of one file: it is logged and the run goes on with the next one.
struct EFileFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class TDownloadRun {
public:
    TDownloadRun(const TDownloadParams& params, IDownloadListener& listener)
        : p_(params), ui_(listener), unpacker_(params.Unpack) {}

    TDownloadResult Run() {
        TDownloadResult result;
        try {
            Execute();
            // A check that stopped the run was shown as a message already; it
            // still ends the run as a failure.
            if (refusal_) {
                result.error = refusal_;
                result.errorShown = true;
            }
        } catch (const std::exception& e) {
            // Disconnect first so that the next run can connect again.
            if (client_) client_->Disconnect();
            if (listingBegun_) {
                Log("Sluttid: " + ui_.NowText());
                LogFailures();
            }
            result.error = Masked(e.what());
        }
        result.MemoLogg = log_;
        result.failedFiles = failed_;
        return result;
    }

private:
    void Execute() {
        log_.clear();
        Log("Starttid: " + ui_.NowText());
        dmin_ = DayStartSeconds(p_.DatePickStart) + 1;
        dmax_ = DayStartSeconds(p_.DatePickEnd) + 86399;
        if (!ChecksPass()) return;

        destp_ = p_.Destination;
        client_.emplace(p_.FtpServer, p_.UserName, p_.Password, p_.Connection);
        ui_.LogChanged(log_);
        ReadStatus();

        listingBegun_ = true;
        const std::vector<std::string> dirlist = ListingLines(client_->List(""));
        for (const std::string& line : p_.Machines) VisitHarvester(line, dirlist);

        client_->Disconnect();
        Log("Sluttid: " + ui_.NowText());
        LogFailures();
    }

    bool ChecksPass() {
        const char* failure = nullptr;
        std::error_code ec;
        if (p_.Password == "Password")
            failure = "Fel! Lösenord ej angivet";
        else if (p_.UserName == "UserName")
            failure = "Fel! Användarnamn ej angivet";
        else if (!fs::is_directory(p_.Destination, ec))
            failure = "Fel! Katalog för nedladdning (Destination) saknas!";
        else if (dmin_ > dmax_)
            failure = "Fel! Startdatum ligger efter slutdatum!";
        if (!failure) return true;
        ui_.ShowMessage(failure);
        refusal_ = failure;
        return false;
    }

    void ReadStatus() {
        const TFtpReply reply = client_->Status();
        if (reply.code == 211 || reply.code == 212 || reply.code == 213) {
            log_.clear();
            for (const auto& line : reply.lines) log_.push_back(Masked(PrintableText(line)));
            ui_.LogChanged(log_);
        } else if (reply.code != 500) {
            std::string text;
            for (const auto& line : reply.lines) text += (text.empty() ? "" : "\n") + PrintableText(line);
            throw EDownloadError("Unexpected reply to STAT from " + client_->Server() + ": " + text);
        }
    }

    void VisitHarvester(const std::string& machineLine, const std::vector<std::string>& dirlist) {
        std::vector<std::string> fields;
        Split('\t', machineLine, fields);
        if (fields.empty()) return;
        const std::string& gpx = fields[0];
        const int32_t index = finddir(gpx, dirlist);
        if (index < 0) return;

        const std::optional<TListingEntry> entry = ParseListingLine(dirlist[index]);
        if (!entry) {
            if (dirlist[index].size() >= 5) Log("Otillåtet katalognamn, hoppas över: " + PrintableText(dirlist[index]));
            return;
        }
        if (entry->name.size() + 1 < 5) return;  // the name with the listing's space
        const std::string& dir = entry->name;
        if (HasControlCharacter(dir)) {
            Log("Otillåtet katalognamn, hoppas över: " + PrintableText(dir));
            return;
        }
        Log("katalog hittad: " + dir);

        THarvesterTally tally;
        for (const std::string& line : ListingLines(client_->List(dir))) FetchIfWanted(dir, line, tally);
        Log("Antal nedladdade filer: " + std::to_string(tally.fetched));
        if (tally.current > 0) Log("Redan uppackade, hoppas över: " + std::to_string(tally.current));
    }

    struct THarvesterTally {
        int fetched = 0;  // transfers begun
        int current = 0;  // passed over as already unpacked
    };

    void FetchIfWanted(const std::string& dir, const std::string& line, THarvesterTally& tally) {
        const std::optional<TListingEntry> entry = ParseListingLine(line);
        if (!entry) {
            // No facts: the rest of a name that held a line break (listings come in text mode).
            if (line.size() >= 10) Refuse(dir, line, "the listing line has no facts: the rest of a name that holds a line break");
            return;
        }
        const std::string& name = entry->name;
        if (name.size() + 1 < 10) return;  // the name with the listing's space
        if (!FileTypeWanted(name, p_.FileType, p_.KindTypes)) return;
        try {
            FetchFile(dir, name, entry->facts, tally);
        } catch (const EFtpConnectionCut& e) {
            RecordFailure(dir, name, e.what());
            ConnectAgain(e.what());
        } catch (const EFileFailure& e) {
            RecordFailure(dir, name, e.what());
        } catch (const EFtpFileError& e) {
            RecordFailure(dir, name, e.what());
        }
    }

    void FetchFile(const std::string& dir, const std::string& name, const std::string& facts,
                   THarvesterTally& tally) {
        const int64_t serverTime = ListedTime(facts);
        if (!(dmin_ < serverTime && serverTime < dmax_)) return;
        if (!IsPlainFileName(name)) {
            // A name that would lead out of the destination folder is never written.
            Refuse(dir, name, "the name could lead out of the destination folder");
            return;
        }
        const std::string path = DestinationPath(destp_, name);
        RefuseNameTheFileSystemRefuses(path);
        std::error_code ec;
        if (fs::exists(path, ec)) return;
        if (name.rfind("gpx", 0) == 0) return;
        const std::string fileType = name.substr(name.size() - 6, 3);
        if (p_.SkipExisting && UnpackedIsCurrent(UnzipGZOutputName(path, fileType), serverTime)) {
            ++tally.current;
            return;
        }

        ++tally.fetched;
        Retrieve(dir, name, path, ListedSize(facts));
        cutBefore_ = false;
        try {
            unpacker_.Unpack(path, fileType);
        } catch (const std::exception& e) {
            // The compressed file stays for a look, but under a name that later runs
            // do not take for a file fetched already: they fetch it again.
            const std::string kept = DamagedName(path);
            fs::rename(path, kept, ec);
            if (ec) {
                fs::remove(path, ec);
                throw EFileFailure(std::string(e.what()) + "; the compressed file is removed (it cannot be kept as \"" +
                                   kept + "\")");
            }
            throw EFileFailure(std::string(e.what()) + "; the compressed file is kept as \"" + kept + "\"");
        }
        fs::remove(path, ec);
    }

    // After a cut connection: one new connection, and the run goes on with the next
    // file. A server that cuts the first transfer after that again ends the run.
    void ConnectAgain(const std::string& cut) {
        client_->Disconnect();
        if (cutBefore_) throw EDownloadError(cut + "; it did so again after a new connection");
        cutBefore_ = true;
        try {
            client_->Status();
        } catch (const std::exception& e) {
            throw EDownloadError(cut + "; connecting again failed: " + e.what());
        }
    }

    // A name longer than the file system takes, say, is refused before its transfer.
    static void RefuseNameTheFileSystemRefuses(const std::string& path) {
        struct stat st {};
        if (lstat(path.c_str(), &st) == 0) return;
        if (errno == ENAMETOOLONG || errno == EILSEQ || errno == EINVAL)
            throw EFileFailure("the file system refuses the name (" + std::string(std::strerror(errno)) + ")");
    }

    // Is the unpacked file there, modified no earlier than the server's copy? The
    // listing's times are UTC.
    static bool UnpackedIsCurrent(const std::string& unpacked, int64_t serverTime) {
        struct stat st {};
        if (stat(unpacked.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
        const int64_t localTime = static_cast<int64_t>(st.st_mtime) + kUnixEpochDays * 86400;
        return localTime >= serverTime;
    }

    void RecordFailure(const std::string& dir, const std::string& name, const std::string& error) {
        TFailedFile failed{dir, name, Masked(PrintableText(error))};
        Log("Misslyckad fil, hoppas över: " + PrintableText(dir + "/" + name) + ": " + failed.error);
        failed_.push_back(std::move(failed));
    }

    // A listed name that is never written: logged as such, and a failed file.
    void Refuse(const std::string& dir, const std::string& name, const std::string& why) {
        Log("Otillåtet filnamn, hoppas över: " + PrintableText(name));
        failed_.push_back({dir, name, why});
    }

    // After "Sluttid": the files the run passed over after a failure.
    void LogFailures() {
        if (failed_.empty()) return;
        Log("Misslyckade filer: " + std::to_string(failed_.size()));
        for (const TFailedFile& f : failed_) Log(PrintableText(f.folder + "/" + f.file));
    }

    // The "size" fact of a listing line, when it has a usable one.
    static std::optional<uint64_t> ListedSize(const std::string& facts) {
        std::vector<std::string> fields;
        Split(';', facts, fields);
        for (const std::string& fact : fields) {
            if (fact.size() <= 5 || !EqualsIgnoringAsciiCase(fact.substr(0, 5), "size=")) continue;
            uint64_t size = 0;
            const char* end = fact.data() + fact.size();
            const auto [ptr, ec] = std::from_chars(fact.data() + 5, end, size);
            if (ec == std::errc() && ptr == end) return size;
        }
        return std::nullopt;
    }

    // The modification time from the last 14 characters of the first fact, without
    // any zone conversion, in seconds since 1899-12-30.
    static int64_t ListedTime(const std::string& facts) {
        const std::string first = facts.substr(0, facts.find(';'));
        const std::string stamp = first.size() > 14 ? first.substr(first.size() - 14) : first;
        const std::string text = fixFtpDateStr(stamp);
        const std::optional<int64_t> time = ParseDateTimeSeconds(text);
        if (!time)
            throw EFileFailure("the listing's time '" + text + "' is not a valid date and time (listing fact \"" +
                               first + "\")");
        return *time;
    }

    // The file takes its name only when the transfer is complete: a partial file under it
    // would keep later runs from fetching it again.
    // A transfer that ends short of the size the listing gave, or a server that would
    // send without end, leaves nothing under the name either.
    void Retrieve(const std::string& dir, const std::string& name, const std::string& path,
                  std::optional<uint64_t> listedSize) {
        TPartFile part(path);
        if (!part.Open())
            throw EDownloadError("Cannot create a file for \"" + PrintableText(name) + "\" in \"" + destp_ +
                                 "\": " + std::strerror(errno));
        // Never more than the listing gave, nor than an unpacked file may hold.
        const uint64_t limit = listedSize ? std::min(*listedSize, p_.Unpack.maxBytes) : p_.Unpack.maxBytes;
        const uint64_t got = client_->Retrieve(dir, name, part.get(), path, limit, listedSize.has_value());
        if (listedSize && got != *listedSize)
            throw EFileFailure("FTP download of \"" + PrintableText(dir + "/" + name) + "\" failed: " +
                               std::to_string(got) + " bytes arrived where the listing gave " +
                               std::to_string(*listedSize));
        if (!part.Commit()) {
            const int error = errno;
            const std::string text = "Write error on \"" + path + "\": " + std::strerror(error);
            if (error == ENAMETOOLONG || error == EILSEQ || error == EINVAL) throw EFileFailure(text);
            throw EDownloadError(text);
        }
    }

    void Log(const std::string& line) {
        log_.push_back(Masked(line));
        ui_.LogChanged(log_);
    }

    // A server may quote the password back (in a status reply, say): it is never shown.
    std::string Masked(std::string text) const {
        const std::string& secret = p_.Password;
        if (secret.empty()) return text;
        for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 8))
            text.replace(at, secret.size(), "********");
        return text;
    }

    const TDownloadParams& p_;
    IDownloadListener& ui_;
    std::vector<std::string> log_;
    std::optional<TFtpClient> client_;
    TGzipUnpacker unpacker_;  // one pair of buffers for the whole run
    std::vector<TFailedFile> failed_;
    std::string destp_;
    int64_t dmin_ = 0, dmax_ = 0;
    bool listingBegun_ = false;
    std::optional<std::string> refusal_;  // the check that stopped the run
    bool cutBefore_ = false;  // the connection was cut at the last transfer
};

}  // namespace

TDownloadResult DownloadFiles(const TDownloadParams& params, IDownloadListener& listener) {
    return TDownloadRun(params, listener).Run();
}
