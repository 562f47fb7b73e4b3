#include "download/FtpDownload.h"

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
#include "hpr/Utf8.h"

namespace fs = std::filesystem;

std::string IDownloadListener::NowText() { return NowLocalText(); }

namespace {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Where a compressed file whose unpacking failed is kept: "a.hpr.gz" becomes "a.hpr.damaged.gz".
std::string DamagedName(const std::string& path) {
    const bool gz = path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0;
    return (gz ? path.substr(0, path.size() - 3) : path) + ".damaged.gz";
}

// An error that ends the run with its text shown in the error box.
struct EDownloadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class TDownloadRun {
public:
    TDownloadRun(const TDownloadParams& params, IDownloadListener& listener) : p_(params), ui_(listener) {}

    TDownloadResult Run() {
        TDownloadResult result;
        try {
            Execute();
        } catch (const std::exception& e) {
            // Disconnect first so that the next run can connect again.
            if (client_) client_->Disconnect();
            if (listingBegun_) Log("Sluttid: " + ui_.NowText());
            result.error = Masked(e.what());
        }
        result.MemoLogg = log_;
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
        if (failure) ui_.ShowMessage(failure);
        return failure == nullptr;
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

        Split(';', dirlist[index], fields);
        if (fields.empty() || fields.back().size() < 5) return;
        if (fields.size() < 2) {
            Log("Otillåtet katalognamn, hoppas över: " + PrintableText(dirlist[index]));
            return;
        }
        const std::string dir = fields.back().substr(1);  // drop the listing's space
        if (HasControlCharacter(dir)) {
            Log("Otillåtet katalognamn, hoppas över: " + PrintableText(dir));
            return;
        }
        Log("katalog hittad: " + dir);

        int count = 0;
        for (const std::string& line : ListingLines(client_->List(dir))) FetchIfWanted(dir, line, count);
        Log("Antal nedladdade filer: " + std::to_string(count));
    }

    void FetchIfWanted(const std::string& dir, const std::string& line, int& count) {
        std::vector<std::string> fields;
        Split(';', line, fields);
        if (fields.empty() || fields.back().size() < 10) return;
        if (fields.size() < 2) {
            // No facts: the rest of a name that held a line break (listings come in text mode).
            Log("Otillåtet filnamn, hoppas över: " + PrintableText(line));
            return;
        }
        const std::string name = fields.back().substr(1);
        if (!FileTypeWanted(name, p_.FileType)) return;
        if (!InRange(fields.front())) return;
        if (!IsPlainFileName(name)) {
            // A name that would lead out of the destination folder is never written.
            Log("Otillåtet filnamn, hoppas över: " + PrintableText(name));
            return;
        }
        const std::string path = DestinationPath(destp_, name);
        std::error_code ec;
        if (fs::exists(path, ec)) return;
        if (name.rfind("gpx", 0) == 0) return;

        ++count;
        Retrieve(dir, name, path, ListedSize(fields));
        try {
            UnzipGZFile(path, name.substr(name.size() - 6, 3), p_.Unpack);
        } catch (const std::exception& e) {
            // The compressed file stays for a look, but under a name that later runs
            // do not take for a file fetched already: they fetch it again.
            const std::string kept = DamagedName(path);
            std::error_code ec;
            fs::rename(path, kept, ec);
            if (ec) throw;
            throw EDownloadError(std::string(e.what()) + "; the compressed file is kept as \"" + kept + "\"");
        }
        fs::remove(path);
    }

    // The "size" fact of a listing line, when it has a usable one.
    static std::optional<uint64_t> ListedSize(const std::vector<std::string>& fields) {
        for (size_t i = 0; i + 1 < fields.size(); ++i) {
            const std::string& fact = fields[i];
            if (fact.size() <= 5 || !EqualsIgnoreCase(fact.substr(0, 5), "size=")) continue;
            uint64_t size = 0;
            const char* end = fact.data() + fact.size();
            const auto [ptr, ec] = std::from_chars(fact.data() + 5, end, size);
            if (ec == std::errc() && ptr == end) return size;
        }
        return std::nullopt;
    }

    bool InRange(const std::string& facts) {
        const std::string stamp = facts.size() > 14 ? facts.substr(facts.size() - 14) : facts;
        const std::string text = fixFtpDateStr(stamp);
        const std::optional<int64_t> time = ParseDateTimeSeconds(text);
        if (!time) throw EDownloadError("'" + text + "' is not a valid date and time (listing fact \"" + facts + "\")");
        return dmin_ < *time && *time < dmax_;
    }

    // The file takes its name only when the transfer is complete: a partial file under it
    // would keep later runs from fetching it again.
    // A transfer that ends short of the size the listing gave, or a server that would
    // send without end, leaves nothing under the name either.
    void Retrieve(const std::string& dir, const std::string& name, const std::string& path,
                  std::optional<uint64_t> listedSize) {
        TPartFile part(path);
        if (!part.Open()) throw EDownloadError("Cannot create a file in \"" + destp_ + "\": " + std::strerror(errno));
        // Never more than the listing gave, nor than an unpacked file may hold.
        const uint64_t limit = listedSize ? std::min(*listedSize, p_.Unpack.maxBytes) : p_.Unpack.maxBytes;
        const uint64_t got = client_->Retrieve(dir, name, part.get(), path, limit);
        if (listedSize && got != *listedSize)
            throw EDownloadError("FTP download of \"" + PrintableText(name) + "\" failed: " + std::to_string(got) +
                                 " bytes arrived where the listing gave " + std::to_string(*listedSize));
        if (!part.Commit()) throw EDownloadError("Write error on \"" + path + "\": " + std::strerror(errno));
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
    std::string destp_;
    int64_t dmin_ = 0, dmax_ = 0;
    bool listingBegun_ = false;
};

}  // namespace

TDownloadResult DownloadFiles(const TDownloadParams& params, IDownloadListener& listener) {
    return TDownloadRun(params, listener).Run();
}
