#pragma once
// One run of the download window's "Ladda ner filer": fetches the gzip files
// of a list of harvesters and a date range from the production-data FTP
// server and unpacks them into the destination folder.

#include <optional>
#include <string>
#include <vector>

#include "download/FtpClient.h"
#include "download/UnzipGZ.h"

// How the run reaches the window: message boxes and the log as it grows.
class IDownloadListener {
public:
    virtual ~IDownloadListener() = default;
    // A plain message box with an OK button, centred on the screen.
    virtual void ShowMessage(const std::string& text) = 0;
    // `MemoLogg` changed; the window shows it at once, the run goes on after.
    virtual void LogChanged(const std::vector<std::string>& /*lines*/) {}
    // The current date and time for the log lines, in the user's format.
    virtual std::string NowText();
};

// The window's fields at the moment the button is pressed.
struct TDownloadParams {
    std::string FtpServer;      // "host" or "host:port"; port 21 by default
    std::string UserName;       // edtUserName
    std::string Password;       // edtPassword
    std::string Destination;    // edtDestination
    double DatePickStart = 0;   // date-time values; only their dates count
    double DatePickEnd = 0;
    std::string FileType = "hpr";       // cmbbxFileType's text
    // The types of the file kinds the program opens ("hpr", "hqc"), whose
    // joined list fetches each of them (FileTypeWanted).
    std::vector<std::string> KindTypes;
    std::vector<std::string> Machines;  // lines of MemoSdcGpx
    TFtpOptions Connection;             // time limits and encryption
    TUnpackLimits Unpack;
    // "Skip files already unpacked": a file whose unpacked name exists with a
    // modification time not older than the server's is not fetched again.
    bool SkipExisting = false;
};

// A file the run passed over after a failure of its own.
struct TFailedFile {
    std::string folder;  // the harvester's folder on the server
    std::string file;    // the name in the listing
    std::string error;
};

struct TDownloadResult {
    std::vector<std::string> MemoLogg;
    std::optional<std::string> error;  // the error that ended the run, for the error box
    bool errorShown = false;  // `error` is a check's, shown already as a plain message
    std::vector<TFailedFile> failedFiles;  // in the order the run met them
};

// Runs the whole download. Files already unpacked stay when the run fails;
// the connection is closed before the result is returned. A file is fetched
// and unpacked under hidden part names and renamed only when complete, so a
// failed or killed run leaves nothing under a name a later run would skip.
// A failure of one file (a transfer cut short, too long or refused, data that
// do not unpack, a listing time that cannot be read, a name the file system
// refuses or one that could lead out of the destination) is logged with the
// file's name and the run goes on; a compressed file that did not unpack is
// kept as NAME.damaged.gz. A connection the server closes during a transfer
// fails that file; the run connects again once and goes on, and ends when
// the first transfer after that is cut too. Connection, login and folder
// errors end the run, as does a check before connecting (shown as a message).
TDownloadResult DownloadFiles(const TDownloadParams& params, IDownloadListener& listener);
