#include "download/FtpClient.h"

#include "download/DownloadFun.h"
#include "hpr/Utf8.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <utility>

namespace {

// Where a transfer's data goes, and how much of it is taken.
struct TSink {
    std::string* text = nullptr;
    std::FILE* file = nullptr;
    uint64_t written = 0;
    uint64_t limit = 0;
    bool* overLimit = nullptr;
};

// Returning less than was given ends the transfer.
size_t Take(char* data, size_t size, size_t count, void* target) {
    auto& sink = *static_cast<TSink*>(target);
    const size_t n = size * count;
    if (n > sink.limit - sink.written) {
        *sink.overLimit = true;
        return 0;
    }
    if (sink.text)
        sink.text->append(data, n);
    else if (std::fwrite(data, 1, n, sink.file) != n)
        return 0;
    sink.written += n;
    return n;
}

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

// Points the transfer's data at a sink for one operation, and away from it after.
class TSinkInUse {
public:
    TSinkInUse(CURL* curl, TSink& sink) : curl_(curl) {
        curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &Take);
        curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &sink);
    }
    ~TSinkInUse() {
        curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &Discard);
        curl_easy_setopt(curl_, CURLOPT_WRITEDATA, nullptr);
    }
    TSinkInUse(const TSinkInUse&) = delete;
    TSinkInUse& operator=(const TSinkInUse&) = delete;

private:
    CURL* curl_;
};

bool IsHostChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
}

// Host and port of "host", "host:port", "[v6]" or "[v6]:port". The host goes
// into a URL, so only characters of host names and addresses are taken.
void ParseServer(const std::string& server, std::string& host, long& port) {
    if (server.empty()) throw EFtpError("No FTP server is configured (setting \"FtpServer\")");
    std::string portText;
    if (server.front() == '[') {
        const size_t close = server.find(']');
        if (close == std::string::npos) throw EFtpError("Invalid FTP server address \"" + server + "\"");
        host = server.substr(0, close + 1);
        for (char c : host.substr(1, host.size() - 2))
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.')
                throw EFtpError("Invalid FTP server address \"" + server + "\"");
        if (close + 1 < server.size()) {
            if (server[close + 1] != ':') throw EFtpError("Invalid FTP server address \"" + server + "\"");
            portText = server.substr(close + 2);
        }
    } else {
        const size_t colon = server.find(':');
        host = server.substr(0, colon);
        if (colon != std::string::npos) portText = server.substr(colon + 1);
        for (char c : host)
            if (!IsHostChar(c)) throw EFtpError("Invalid FTP server address \"" + server + "\"");
    }
    if (host.empty() || host == "[]") throw EFtpError("Invalid FTP server address \"" + server + "\"");
    port = 21;
    if (!portText.empty() || server.back() == ':') {
        if (portText.empty() || portText.size() > 5 ||
            portText.find_first_not_of("0123456789") != std::string::npos || std::stol(portText) < 1 ||
            std::stol(portText) > 65535)
            throw EFtpError("Invalid port in FTP server address \"" + server + "\"");
        port = std::stol(portText);
    }
}

struct GlobalInit {
    GlobalInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

}  // namespace

// Picks the reply to STAT out of curl's trace of the control connection.
struct TFtpTrace {
    // After "421" the server closes the connection: nothing more is waited for.
    static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<TFtpClient*>(self)->statReply_.code == 421 ? 1 : 0;
    }
    static int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* self) {
        if (type != CURLINFO_HEADER_OUT && type != CURLINFO_HEADER_IN) return 0;  // no copy of every data block
        auto* client = static_cast<TFtpClient*>(self);
        const std::string text(data, size);
        if (type == CURLINFO_HEADER_OUT) {
            client->capturingStat_ = text.rfind("STAT", 0) == 0;
            if (client->capturingStat_) {
                client->statReply_ = {};
                client->statBytes_ = 0;
            }
        } else if (type == CURLINFO_HEADER_IN && client->capturingStat_) {
            for (const std::string& line : ListingLines(text)) client->OnReplyLine(line);
        }
        return 0;
    }
};

TFtpClient::TFtpClient(const std::string& server, const std::string& user, const std::string& password,
                       const TFtpOptions& options)
    : server_(server), user_(user), password_(password), options_(options) {
    ParseServer(server, host_, port_);
    const std::string breaks("\r\n\0", 3);
    if (user.find_first_of(breaks) != std::string::npos)
        throw EFtpError("The user name holds a line break or a NUL character and is not sent");
    if (password.find_first_of(breaks) != std::string::npos)
        throw EFtpError("The password holds a line break or a NUL character and is not sent");
}

TFtpClient::~TFtpClient() { Disconnect(); }

void TFtpClient::Disconnect() {
    // The connection waits in the multi handle between transfers; its cleanup sends QUIT.
    if (multi_) curl_multi_cleanup(multi_);
    multi_ = nullptr;
    if (curl_) curl_easy_cleanup(curl_);
    curl_ = nullptr;
}

CURL* TFtpClient::Handle() {
    static GlobalInit init;
    if (curl_) return curl_;
    curl_ = curl_easy_init();
    multi_ = curl_multi_init();
    if (!curl_ || !multi_) {
        Disconnect();
        throw EFtpError("Cannot start the FTP client");
    }
    curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl_, CURLOPT_PORT, port_);
    curl_easy_setopt(curl_, CURLOPT_USERNAME, user_.c_str());
    curl_easy_setopt(curl_, CURLOPT_PASSWORD, password_.c_str());
    curl_easy_setopt(curl_, CURLOPT_PROXY, "");  // never through a proxy from the environment
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &Discard);
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, options_.connectTimeoutSeconds);
    curl_easy_setopt(curl_, CURLOPT_SERVER_RESPONSE_TIMEOUT, options_.stallSeconds);
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, options_.stallSeconds);
    curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, &TFtpTrace::OnProgress);
    curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, this);
    SetEncryption();
    curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, errbuf_);
    // The trace is read only to pick out the reply to STAT; it is never shown.
    curl_easy_setopt(curl_, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl_, CURLOPT_DEBUGFUNCTION, &TFtpTrace::OnDebug);
    curl_easy_setopt(curl_, CURLOPT_DEBUGDATA, this);
    return curl_;
}

void TFtpClient::SetEncryption() {
    curl_easy_setopt(curl_, CURLOPT_USE_SSL, options_.requireEncryption ? CURLUSESSL_ALL : CURLUSESSL_TRY);
    const long verify = options_.requireEncryption ? 1L : 0L;
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYPEER, verify);
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYHOST, verify * 2);
    if (!options_.caFile.empty()) curl_easy_setopt(curl_, CURLOPT_CAINFO, options_.caFile.c_str());
}

void TFtpClient::OnReplyLine(const std::string& line) {
    if (!capturingStat_) return;
    // The last line of a reply is its code followed by a space.
    auto digit = [&](size_t i) { return std::isdigit(static_cast<unsigned char>(line[i])) != 0; };
    const bool last = line.size() >= 4 && line[3] == ' ' && digit(0) && digit(1) && digit(2);
    // A server could answer without end: what is kept is bounded.
    statBytes_ += line.size() + 2;
    if (statBytes_ <= options_.maxStatusBytes) {
        statReply_.lines.push_back(line);
    } else if (last) {
        statReply_.lines.push_back(StatusCutNote());
        statReply_.lines.push_back(line);
    }
    if (last) {
        statReply_.code = std::stoi(line.substr(0, 3));
        capturingStat_ = false;
    }
}

std::string TFtpClient::StatusCutNote() const {
    return "(the reply to STAT is longer than " + std::to_string(options_.maxStatusBytes / 1024) +
           " kB: only its first " + std::to_string(options_.maxStatusBytes / 1024) + " kB are kept)";
}

std::string TFtpClient::Escape(const std::string& s) {
    char* escaped = curl_easy_escape(Handle(), s.data(), static_cast<int>(s.size()));
    if (!escaped) throw std::bad_alloc();
    std::string result(escaped);
    curl_free(escaped);
    return result;
}

std::string TFtpClient::Url(const std::string& dir, const std::string& name) {
    std::string url = "ftp://" + host_ + "/";
    if (!dir.empty()) url += Escape(dir) + "/";
    return url + Escape(name);
}

// One transfer driven through the multi interface. This libcurl's curl_easy_perform
// can wait its full second on a socket with nothing to come when the reply to EPSV
// arrived in the same read as the one before; curl_multi_wait returns at once when
// curl has no socket to watch, and the next curl_multi_perform goes on.
int TFtpClient::Run(const std::string& url, const std::string& what) {
    using Clock = std::chrono::steady_clock;
    CURL* curl = Handle();
    errbuf_[0] = '\0';
    overLimit_ = false;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    CURLMcode mc = curl_multi_add_handle(multi_, curl);
    if (mc != CURLM_OK) throw EFtpError(what + " failed: " + curl_multi_strerror(mc));
    struct TDetach {
        CURLM* multi;
        CURL* curl;
        ~TDetach() { curl_multi_remove_handle(multi, curl); }
    } detach{multi_, curl};

    int idle = 0;
    for (;;) {
        int running = 0;
        mc = curl_multi_perform(multi_, &running);
        if (mc != CURLM_OK || running == 0) break;
        int events = 0;
        const Clock::time_point begun = Clock::now();
        // Waits for curl's sockets, at most until curl's next timer (time limits included).
        mc = curl_multi_wait(multi_, nullptr, 0, 1000, &events);
        if (mc != CURLM_OK) break;
        // Back at once with nothing to do, again and again: a short pause instead of spinning.
        if (events == 0 && Clock::now() - begun < std::chrono::milliseconds(1)) {
            if (++idle > 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else {
            idle = 0;
        }
    }
    if (mc != CURLM_OK) throw EFtpError(what + " failed: " + curl_multi_strerror(mc));
    CURLcode rc = CURLE_OK;
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left))
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == curl) rc = msg->data.result;
    return rc;
}

void TFtpClient::Perform(const std::string& url, const std::string& what) {
    const auto rc = static_cast<CURLcode>(Run(url, what));
    if (rc != CURLE_OK) throw EFtpError(what + " failed: " + FailureText(rc));
}

std::string TFtpClient::FailureText(int code) const {
    const auto rc = static_cast<CURLcode>(code);
    const std::string seconds = std::to_string(options_.stallSeconds);
    switch (rc) {
        case CURLE_OPERATION_TIMEDOUT: {
            // Both limits run while the connection is made; the stall limit can end a
            // transfer only after that many seconds of it, so one that ended sooner met the
            // connect limit (connection, greeting and login).
            curl_off_t total = 0, connected = 0;
            curl_easy_getinfo(curl_, CURLINFO_TOTAL_TIME_T, &total);
            curl_easy_getinfo(curl_, CURLINFO_CONNECT_TIME_T, &connected);
            if (total < static_cast<curl_off_t>(options_.stallSeconds) * 1000000) {
                const std::string limit =
                    " within the connect time limit of " + std::to_string(options_.connectTimeoutSeconds) + " seconds";
                return connected == 0 ? "no connection" + limit
                                      : "the server accepted the connection but did not greet and accept the login" +
                                            limit;
            }
            return "the server sent nothing for " + seconds + " seconds";
        }
        case CURLE_USE_SSL_FAILED:
            return "the server offers no encrypted connection (setting \"Require encrypted connection\"); "
                   "nothing was sent";
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
            return "the server's certificate is not trusted (" + PrintableText(errbuf_) + ")";
        default:
            // The detail may quote the server's own text.
            return PrintableText(errbuf_[0] ? errbuf_ : curl_easy_strerror(rc));
    }
}

TFtpReply TFtpClient::Status() {
    CURL* curl = Handle();
    curl_slist* quote = curl_slist_append(nullptr, "*STAT");  // '*': the reply code is judged here
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> guard(quote, &curl_slist_free_all);
    curl_easy_setopt(curl, CURLOPT_QUOTE, quote);
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    statReply_ = {};
    try {
        Perform(Url(""), "FTP connection to " + server_ + " as \"" + PrintableText(user_) + "\"");
    } catch (...) {
        curl_easy_setopt(curl, CURLOPT_QUOTE, nullptr);
        curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
        // The server's closing reply says more than the broken exchange after it.
        if (statReply_.code == 421) return std::exchange(statReply_, {});
        // A reply too long for libcurl ends the exchange: the part kept stands
        // for it, and the next operation connects again.
        if (statBytes_ > options_.maxStatusBytes && !statReply_.lines.empty()) {
            Disconnect();
            const std::string& first = statReply_.lines.front();
            if (first.size() >= 3 && std::all_of(first.begin(), first.begin() + 3, [](char c) {
                    return std::isdigit(static_cast<unsigned char>(c)) != 0;
                }))
                statReply_.code = std::stoi(first.substr(0, 3));
            statReply_.lines.push_back(StatusCutNote());
            return std::exchange(statReply_, {});
        }
        throw;
    }
    curl_easy_setopt(curl, CURLOPT_QUOTE, nullptr);
    curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
    if (statReply_.code == 0) throw EFtpError("No reply to STAT from " + server_);
    return std::exchange(statReply_, {});
}

std::string TFtpClient::List(const std::string& dir) {
    CURL* curl = Handle();
    std::string data;
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "MLSD");
    curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, 0L);
    const std::string what = dir.empty() ? "FTP listing of the login folder"
                                         : "FTP listing of folder \"" + PrintableText(dir) + "\"";
    TSink sink{&data, nullptr, 0, options_.maxListingBytes, &overLimit_};
    const TSinkInUse inUse(curl, sink);
    try {
        Perform(Url(dir), what);
    } catch (...) {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, nullptr);
        if (overLimit_)
            throw EFtpError(what + " failed: the listing exceeds " + std::to_string(options_.maxListingBytes >> 20) +
                            " MB");
        throw;
    }
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, nullptr);
    return data;
}

namespace {

// Failures of one transfer after which libcurl keeps the control connection.
bool OnlyTheFileFailed(CURLcode rc) {
    switch (rc) {
        case CURLE_REMOTE_FILE_NOT_FOUND:
        case CURLE_FTP_COULDNT_RETR_FILE:
        case CURLE_PARTIAL_FILE:
        case CURLE_FILESIZE_EXCEEDED:
        case CURLE_BAD_DOWNLOAD_RESUME:
            return true;
        default:
            return false;
    }
}

// The control connection ended under the transfer: libcurl drops it.
bool ConnectionCut(CURLcode rc) {
    return rc == CURLE_RECV_ERROR || rc == CURLE_SEND_ERROR || rc == CURLE_GOT_NOTHING;
}

}  // namespace

uint64_t TFtpClient::Retrieve(const std::string& dir, const std::string& name, std::FILE* file,
                              const std::string& shownPath, uint64_t maxBytes, bool sizeKnown) {
    CURL* curl = Handle();
    TSink sink{nullptr, file, 0, maxBytes, &overLimit_};
    const TSinkInUse inUse(curl, sink);
    curl_easy_setopt(curl, CURLOPT_IGNORE_CONTENT_LENGTH, sizeKnown ? 1L : 0L);  // no SIZE before RETR
    const std::string shownName = PrintableText(dir.empty() ? name : dir + "/" + name);
    const std::string what = "FTP download of \"" + shownName + "\"";
    const auto rc = static_cast<CURLcode>(Run(Url(dir, name), what));
    if (rc != CURLE_OK) {
        if (overLimit_)
            throw EFtpFileError(what + " failed: the server sent more than " + std::to_string(maxBytes) + " bytes");
        if (std::ferror(file)) throw EFtpError("Write error on \"" + shownPath + "\"");
        if (OnlyTheFileFailed(rc)) throw EFtpFileError(what + " failed: " + FailureText(rc));
        if (ConnectionCut(rc))
            throw EFtpConnectionCut("the server closed the connection during the transfer of \"" + shownName +
                                    "\" (" + FailureText(rc) + ")");
        throw EFtpError(what + " failed: " + FailureText(rc));
    }
    if (std::fflush(file) != 0 || std::ferror(file)) throw EFtpError("Write error on \"" + shownPath + "\"");
    return sink.written;
}
