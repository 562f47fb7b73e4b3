/*
 * Turns the arguments of the download command into one set of parameters, runs the download with
 * them and prints the outcome as one JSON document. Parameters are filled in layers: fixed
 * defaults, then a password from the environment, then the options in the order given, a later one
 * replacing an earlier one. Texts shown during the download are collected by the listener and
 * written once DownloadFiles has returned.
 */
#include <cstdlib>

#include "analysis/FileKinds.h"
#include "cli/CommandOutput.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "cli/WorkspaceArgs.h"
#include "download/DownloadFun.h"
#include "download/FtpDownload.h"
#include "hpr/DatesAndRounding.h"
#include "hpr/Errors.h"
#include "hpr/NumberText.h"
#include "hpr/Utf8.h"
#include "hpr/WholeFile.h"

namespace {

class TCollectingListener : public IDownloadListener {
public:
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

// "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM:SS" as a date-time value.
bool ParseDateOption(const std::string& text, double& value) {
    // "2024-03-01" has 10 characters and becomes "2024-03-01 00:00:00"; "2024-03-01T06:30:00" has
    // 19 and only swaps its T for a space. Anything else goes to the parser unchanged.
    std::string full = text;
    if (full.size() == 10) full += " 00:00:00";
    if (full.size() == 19 && full[10] == 'T') full[10] = ' ';
    const auto seconds = ParseDateTimeSeconds(full);
    if (!seconds) return false;
    // The value counts days, the time of day being the fraction: 06:00:00 adds 21600 / 86400 =
    // 0.25. On failure `value` is left as it was.
    value = static_cast<double>(*seconds) / 86400.0;
    return true;
}

// False when the file cannot be read, and `password` then keeps its earlier value.
bool ReadPasswordFile(const std::string& path, std::string& password) {
    try {
        password = ReadWholeFile(path);
    } catch (const EReadError&) {
        return false;
    }
    // One line end after the password is the file's, not the password's.
    if (!password.empty() && password.back() == '\n') password.pop_back();
    // The line feed has to go first, or the carriage return of "abc\r\n" would not be last. Of
    // "abc\n\n" only one line feed is removed.
    if (!password.empty() && password.back() == '\r') password.pop_back();
    return true;
}

// Fills `p` from the options; empty, or what is wrong with the usage.
std::string ParseOptions(const std::vector<std::string>& args, TDownloadParams& p) {
    // A day number in the unit ParseDateOption yields, so defaults and given dates compare
    // directly: for day 20000 the period starts at 19986.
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
        // Tested before the check for "=", so that "--password x" and "--password=x" both get this
        // answer.
        if (opt == "--password") {
            return "A password is never given on the command line: use --password-file FILE or "
                   "HPRTREVALD_FTP_PASSWORD";
        }
        // The message gives the position, counted from 1, instead of the argument's text.
        if (opt.rfind("--", 0) != 0) {
            return "Unexpected argument " + std::to_string(i + 1) + " (options begin with \"--\")";
        }
        if (opt != args[i]) {
            return std::string("Option ") + opt + ": its value is given as the next argument, not after \"=\"";
        }
        // Options without a value are handled before the next argument is taken, so they do not
        // swallow it.
        if (opt == "--require-encryption") {
            p.Connection.requireEncryption = true;
            continue;
        }
        if (opt == "--skip-existing") {
            p.SkipExisting = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            return std::string("Missing value after ") + opt;
        }
        const std::string& value = args[++i];
        if (opt == "--server") {
            p.FtpServer = value;
        } else if (opt == "--user") {
            p.UserName = value;
        } else if (opt == "--password-file") {
            if (!ReadPasswordFile(value, p.Password)) {
                return std::string("Cannot read the password file \"") + value + "\"";
            }
        } else if (opt == "--dest") {
            p.Destination = value;
        } else if (opt == "--start-date" || opt == "--end-date") {
            double& target = opt == "--start-date" ? p.DatePickStart : p.DatePickEnd;
            if (!ParseDateOption(value, target)) {
                return std::string("Invalid date for ") + opt + ": \"" + value + "\" (YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS)";
            }
        } else if (opt == "--type") {
            p.FileType = value;
        } else if (opt == "--machine") {
            // Each --machine adds to the list, whereas repeating another option with a value
            // replaces the earlier one.
            p.Machines.push_back(value);
        } else if (opt == "--max-unpacked-mb") {
            int megabytes = 0;
            if (!ParseInteger(value, megabytes) || megabytes < 1) {
                return std::string("--max-unpacked-mb takes a whole number of megabytes from 1, not \"") + value + "\"";
            }
            // Widened to 64 bits before the shift: 1 becomes 1048576 bytes, while 2048 would
            // already overflow a 32-bit int.
            p.Unpack.maxBytes = static_cast<uint64_t>(megabytes) << 20;
        } else if (opt == "--ca-file") {
            p.Connection.caFile = value;
        } else {
            return std::string("Unknown option: ") + opt;
        }
    }
    return {};
}

}  // namespace

int RunDownload(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    TDownloadParams params;
    params.KindTypes = FileKindTypes();
    if (const std::string usage = ParseOptions(args, params); !usage.empty()) return UsageError(err, "download", usage);
    TCollectingListener listener;
    const TDownloadResult result = DownloadFiles(params, listener);

    TJsonWriter json;
    json.BeginObject();
    json.Field("MemoLogg", result.MemoLogg);
    std::vector<TUserMessage> messages;
    for (const auto& text : listener.messages) messages.push_back({"message", text});
    const std::string error = result.error.value_or("");
    WriteMessagesAndError(json, messages, error);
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
    for (const TFailedFile& f : result.failedFiles)
        err << PrintableText(f.folder + "/" + f.file) << ": " << f.error << "\n";
    // Failed files make the status 1 even when the download as a whole reported no error and
    // EndDocument returns 0.
    const int status = EndDocument(json, out, err, error);
    return result.failedFiles.empty() ? status : 1;
}
