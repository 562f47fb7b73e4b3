#pragma once
// The FTP client of the download run: one connection per client object,
// passive mode, binary transfers, machine-readable listings, over libcurl.
// User name and password travel only as curl options, never inside a URL,
// so no error text or trace can echo them.

#include <stdexcept>
#include <string>
#include <vector>

using CURL = void;

// An FTP failure: connection, login, listing or transfer.
struct EFtpError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct TFtpReply {
    int code = 0;
    std::vector<std::string> lines;  // as the server sent them, without line ends
};

class TFtpClient {
public:
    // `server` is "host" or "host:port" (port 21 when none is given).
    TFtpClient(const std::string& server, const std::string& user, const std::string& password);
    ~TFtpClient();
    TFtpClient(const TFtpClient&) = delete;
    TFtpClient& operator=(const TFtpClient&) = delete;

    // Connects and logs in (when not yet connected), then sends STAT.
    TFtpReply Status();
    // The MLSD listing of `dir`, a folder of the login folder ("" for the login folder itself).
    std::string List(const std::string& dir);
    // Fetches `name` from `dir` in binary into `localPath`, replacing it.
    void Retrieve(const std::string& dir, const std::string& name, const std::string& localPath);
    // Logs out and closes the connection; the client can connect again later.
    void Disconnect();

    const std::string& Server() const { return server_; }

private:
    CURL* Handle();
    void Perform(const std::string& url, const std::string& what);
    std::string Url(const std::string& dir, const std::string& name = {});
    std::string Escape(const std::string& s);
    void OnReplyLine(const std::string& line);
    friend struct TFtpTrace;

    std::string server_, host_, user_, password_;
    long port_ = 21;
    CURL* curl_ = nullptr;
    char errbuf_[256] = {};
    bool capturingStat_ = false;
    TFtpReply statReply_;
};
