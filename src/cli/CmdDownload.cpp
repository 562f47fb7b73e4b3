#include <cstdlib>

#include "cli/Commands.h"
#include "cli/Json.h"
#include "cli/WorkspaceArgs.h"
#include "download/DownloadFun.h"
#include "download/FtpDownload.h"
#include "hpr/Errors.h"
#include "hpr/Utf8.h"
#include "hpr/WholeFile.h"
#include "hpr/DatesAndRounding.h"

namespace {

class TCollectingListener : public IDownloadListener {
public:
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

// "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM:SS" as a date-time value.
bool ParseDateOption(const std::string& text, double& value) {
    std::string full = text;
    if (full.size() == 10) full += " 00:00:00";
    if (full.size() == 19 && full[10] == 'T') full[10] = ' ';
    const auto seconds = ParseDateTimeSeconds(full);
    if (!seconds) return false;
    value = static_cast<double>(*seconds) / 86400.0;
    return true;
}

bool ReadPasswordFile(const std::string& path, std::string& password) {
    try {
        password = ReadWholeFile(path);
    } catch (const EReadError&) {
        return false;
    }
    // One line end after the password is the file's, not the password's.
    if (!password.empty() && password.back() == '\n') password.pop_back();
    if (!password.empty() && password.back() == '\r') password.pop_back();
    return true;
}

// Fills `p` from the options; false with a message on `err` for wrong usage.
bool ParseOptions(const std::vector<std::string>& args, TDownloadParams& p, std::ostream& err) {
    const double today = static_cast<double>(DayStartSeconds(NowDateTime()) / 86400);
    p.UserName = "-";
    p.Password = "-";
    p.Destination = "c:\\";
    p.DatePickStart = today - 14;
    p.DatePickEnd = today;
    if (const char* env = std::getenv("HPRTREVALD_FTP_PASSWORD")) p.Password = env;

    for (size_t i = 0; i < args.size(); ++i) {
        // Only an option's name is ever repeated in a message: what follows "=" may be a secret.
        const std::string opt = args[i].substr(0, args[i].find('='));
        if (opt == "--password") {
            err << "A password is never given on the command line: use --password-file FILE or "
                   "HPRTREVALD_FTP_PASSWORD\n";
            return false;
        }
        if (opt.rfind("--", 0) != 0) {
            err << "Unexpected argument " << i + 1 << " (options begin with \"--\")\n";
            return false;
        }
        if (opt != args[i]) {
            err << "Option " << opt << ": its value is given as the next argument, not after \"=\"\n";
            return false;
        }
        if (opt == "--require-encryption") {
            p.Connection.requireEncryption = true;
            continue;
        }
        if (opt == "--skip-existing") {
            p.SkipExisting = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            err << "Missing value after " << opt << "\n";
            return false;
        }
        const std::string& value = args[++i];
        if (opt == "--server") {
            p.FtpServer = value;
        } else if (opt == "--user") {
            p.UserName = value;
        } else if (opt == "--password-file") {
            if (!ReadPasswordFile(value, p.Password)) {
                err << "Cannot read the password file \"" << value << "\"\n";
                return false;
            }
        } else if (opt == "--dest") {
            p.Destination = value;
        } else if (opt == "--start-date" || opt == "--end-date") {
            double& target = opt == "--start-date" ? p.DatePickStart : p.DatePickEnd;
            if (!ParseDateOption(value, target)) {
                err << "Invalid date for " << opt << ": \"" << value << "\" (YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS)\n";
                return false;
            }
        } else if (opt == "--type") {
            p.FileType = value;
        } else if (opt == "--machine") {
            p.Machines.push_back(value);
        } else if (opt == "--max-unpacked-mb") {
            int megabytes = 0;
            if (!ParseIntArg(value, megabytes) || megabytes < 1) {
                err << "--max-unpacked-mb takes a whole number of megabytes from 1, not \"" << value << "\"\n";
                return false;
            }
            p.Unpack.maxBytes = static_cast<uint64_t>(megabytes) << 20;
        } else if (opt == "--ca-file") {
            p.Connection.caFile = value;
        } else {
            err << "Unknown option: " << opt << "\n";
            return false;
        }
    }
    return true;
}

}  // namespace

int RunDownload(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    TDownloadParams params;
    if (!ParseOptions(args, params, err)) {
        err << UsageText();
        return 2;
    }
    TCollectingListener listener;
    const TDownloadResult result = DownloadFiles(params, listener);

    TJsonWriter json;
    json.BeginObject();
    json.Field("MemoLogg", result.MemoLogg);
    json.Key("messages");
    json.BeginArray();
    for (const auto& text : listener.messages) {
        json.BeginObject();
        json.Field("kind", "message");
        json.Field("text", text);
        json.EndObject();
    }
    json.EndArray();
    json.Key("error");
    if (result.error)
        json.String(*result.error);
    else
        json.Null();
    json.Key("failedFiles");
    json.BeginArray();
    for (const TFailedFile& f : result.failedFiles) {
        json.BeginObject();
        json.Field("folder", f.folder);
        json.Field("file", f.file);
        json.Field("error", f.error);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    out << json.str() << "\n";
    for (const TFailedFile& f : result.failedFiles)
        err << PrintableText(f.folder + "/" + f.file) << ": " << f.error << "\n";
    if (result.error) err << *result.error << "\n";
    return result.error || !result.failedFiles.empty() ? 1 : 0;
}
