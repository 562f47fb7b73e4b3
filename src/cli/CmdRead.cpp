// hprtrevald-cli read: production files straight through the reader, without
// the opening step's repair and checks.

#include <exception>
#include <ostream>
#include <string>
#include <vector>

#include "cli/CommandOutput.h"
#include "cli/Commands.h"
#include "cli/HprDataJson.h"
#include "cli/Json.h"
#include "hpr/ProductionText.h"
#include "hpr/HprData.h"

namespace {

// What ParseReadArgs gathers; the initial values hold when no option is given: felled stems left
// out, stems written in full.
struct TReadOptions {
    bool includeFelled = false;
    bool includeStems = true;
    std::vector<std::string> files;
};

// Empty, or what is wrong with the usage.
std::string ParseReadArgs(const std::vector<std::string>& args, TReadOptions& opt) {
    // Set by the first "--", after which each argument is a file, even one that begins with a
    // dash: "-- -a.hpr" reads "-a.hpr".
    bool optionsDone = false;
    for (const std::string& a : args) {
        if (!optionsDone && a == "--") {
            optionsDone = true;
        } else if (!optionsDone && a == "--include-felled") {
            opt.includeFelled = true;
        } else if (!optionsDone && a == "--no-stems") {
            // A lone "-" is shorter than two characters and therefore passes as a file name, not
            // as an unknown option.
            opt.includeStems = false;
        } else if (!optionsDone && a.size() > 1 && a[0] == '-') {
            return "unknown option " + a;
        } else {
            opt.files.push_back(a);
        }
    }
    if (opt.files.empty()) return "no file given";
    return {};
}

}  // namespace

int RunRead(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    TReadOptions opt;
    if (const std::string usage = ParseReadArgs(args, opt); !usage.empty()) return UsageError(err, "read", usage);

    THprData data;
    std::vector<TUserMessage> messages;
    std::string error;
    for (const std::string& path : opt.files) {
        try {
            // All files are read into the same `data`, in the order given, and their messages into
            // one list.
            ReadHprFile(data, path, opt.includeFelled, [&](const std::string& m) { messages.push_back({"message", m}); });
        } catch (const std::exception& e) {
            const std::string message = e.what();
            // The path is put in front only when the message does not already contain it, so that
            // it is not named twice.
            error = message.find(path) != std::string::npos ? message : path + ": " + message;
            // The first file that fails ends the reading; what `data` holds by then is still
            // written, together with the error.
            break;
        }
    }

    TJsonWriter json;
    json.BeginObject();
    json.Key("hprData");
    WriteHprData(json, data, opt.includeStems);
    WriteMessagesAndError(json, messages, error);
    return EndDocument(json, out, err, error);
}
