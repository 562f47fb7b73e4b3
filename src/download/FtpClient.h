#pragma once
// The FTP client of the download run: one connection per client object,
// passive mode, binary transfers, machine-readable listings, over libcurl.
// User name and password travel only as curl options, never inside a URL,
// so no error text or trace can echo them.

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

using CURL = void;
using CURLM = void;

// An FTP failure: connection, login, listing or transfer.
struct EFtpError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A transfer the server refused or cut, or that went past its size limit: it
// concerns that one file, and the next one can still be fetched.
struct EFtpFileError : EFtpError {
    using EFtpError::EFtpError;
};

// The control connection ended during a file's transfer: that file failed, and
// the client connects again for the next operation.
struct EFtpConnectionCut : EFtpFileError {
    using EFtpFileError::EFtpFileError;
};

// How the client connects and how long it waits.
struct TFtpOptions {
    long connectTimeoutSeconds = 30;
    // A transfer or a reply that makes no progress for this long ends with an error.
    long stallSeconds = 60;
    // TLS is used whenever the server offers it (explicit FTPS, "AUTH TLS"). Without this
    // switch a server without TLS is used in the clear and the server's certificate is
    // not checked: encryption then guards against listeners, not against an impostor.
    // With it, a server without TLS is refused before the login is sent, and the
    // certificate must be trusted and name the host.
    bool requireEncryption = false;
    std::string caFile;  // trusted certificates (PEM) instead of the system's; empty: the system's
    // A listing longer than this ends with an error (a server could send one without end).
    uint64_t maxListingBytes = 64ull << 20;
    // The reply to STAT is kept up to this many bytes; the rest is dropped and the reply says so.
    size_t maxStatusBytes = 64u << 10;
};

struct TFtpReply {
    int code = 0;
    std::vector<std::string> lines;  // as the server sent them, without line ends
};

class TFtpClient {
public:
    // `server` is "host" or "host:port" (port 21 when none is given). A user name or
    // password holding CR, LF or NUL is refused here: it would be sent as further commands.
    TFtpClient(const std::string& server, const std::string& user, const std::string& password,
               const TFtpOptions& options = {});
    ~TFtpClient();
    TFtpClient(const TFtpClient&) = delete;
    TFtpClient& operator=(const TFtpClient&) = delete;

    // Connects and logs in (when not yet connected), then sends STAT. A reply longer than
    // the options allow is cut there, with a last line that says so.
    TFtpReply Status();
    // The MLSD listing of `dir`, a folder of the login folder ("" for the login folder itself).
    std::string List(const std::string& dir);
    // Fetches `name` from `dir` in binary into the open file `file`; `shownPath` names it in
    // errors. More than `maxBytes` ends the transfer with an error. Returns the bytes written.
    // With `sizeKnown` the caller checks the size itself and the server is not asked for it
    // (one exchange less per file). Throws EFtpFileError when only this file failed,
    // EFtpConnectionCut when the server closed the connection during the transfer.
    uint64_t Retrieve(const std::string& dir, const std::string& name, std::FILE* file, const std::string& shownPath,
                      uint64_t maxBytes, bool sizeKnown = false);
    // Logs out and closes the connection; the client can connect again later.
    void Disconnect();

    const std::string& Server() const { return server_; }

private:
    CURL* Handle();
    int Run(const std::string& url, const std::string& what);  // the CURLcode; `what` names it in errors
    void Perform(const std::string& url, const std::string& what);
    std::string Url(const std::string& dir, const std::string& name = {});
    std::string Escape(const std::string& s);
    void OnReplyLine(const std::string& line);
    void SetEncryption();
    std::string FailureText(int curlCode) const;
    std::string StatusCutNote() const;
    friend struct TFtpTrace;

    std::string server_, host_, user_, password_;
    TFtpOptions options_;
    long port_ = 21;
    CURL* curl_ = nullptr;
    CURLM* multi_ = nullptr;  // holds the connection between transfers
    char errbuf_[256] = {};
    bool capturingStat_ = false;
    size_t statBytes_ = 0;  // of the reply to STAT, kept or not
    bool overLimit_ = false;  // the last transfer was stopped at its size limit
    TFtpReply statReply_;
};
