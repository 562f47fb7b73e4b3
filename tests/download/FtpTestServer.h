#pragma once
// A real FTP server on loopback for the download tests: Debian's pyftpdlib,
// run by the system Python over a folder tree, on a free port.
//
// pyftpdlib reports modification times in UTC, and PutFile sets them from a
// UTC text, so a listing shows exactly the time a test wrote whatever the
// local zone is (the download compares listing times without conversion).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace ftptest {

// Writes `root`/`rel` (folders made as needed) with modification time `utc`
// ("YYYY-MM-DD HH:MM:SS").
inline void PutFile(const std::filesystem::path& root, const std::string& rel, const std::string& bytes,
                    const std::string& utc) {
    const auto path = root / rel;
    std::filesystem::create_directories(path.parent_path());
    testsupport::WriteFile(path.string(), bytes);
    std::tm t{};
    if (!strptime(utc.c_str(), "%Y-%m-%d %H:%M:%S", &t)) throw std::runtime_error("bad time " + utc);
    const timespec times[2] = {{timegm(&t), 0}, {timegm(&t), 0}};
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) throw std::runtime_error("utimensat " + path.string());
}

class FtpTestServer {
public:
    // `extra` are further arguments of the server script (--stat-reply, --extra-mlsd).
    FtpTestServer(const std::filesystem::path& root, const std::string& user, const std::string& password,
                  const std::vector<std::string>& extra = {}) {
        const std::string script = std::string(HPR_SOURCE_DIR) + "/tests/download/ftp_server.py";
        std::vector<std::string> args = {"/usr/bin/python3", script,   "--root",    root.string(),
                                         "--user",           user,     "--password", password};
        args.insert(args.end(), extra.begin(), extra.end());
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork");
        if (pid_ == 0) {
            dup2(fds[1], 1);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            close(fds[0]);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(fds[1]);
        port_ = ReadPort(fds[0]);
        close(fds[0]);
        if (port_ <= 0) {
            Stop();
            throw std::runtime_error("the FTP test server did not start");
        }
    }
    ~FtpTestServer() { Stop(); }
    FtpTestServer(const FtpTestServer&) = delete;
    FtpTestServer& operator=(const FtpTestServer&) = delete;

    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    static int ReadPort(int fd) {
        std::string text;
        char c;
        pollfd p{fd, POLLIN, 0};
        while (poll(&p, 1, 20000) > 0 && read(fd, &c, 1) == 1 && c != '\n') text += c;
        return text.empty() ? -1 : std::stoi(text);
    }
    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

    pid_t pid_ = -1;
    int port_ = -1;
};

}  // namespace ftptest
