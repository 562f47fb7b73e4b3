// hprtrevald-cli read: production files straight through the reader, without
// the opening step's repair and checks.

#include <exception>
#include <ostream>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/HprDataJson.h"
#include "cli/Json.h"
#include "hpr/ProductionText.h"
#include "hpr/HprData.h"

namespace {

struct TReadOptions {
    bool includeFelled = false;
    bool includeStems = true;
    std::vector<std::string> files;
};

// False (with a message on err) for wrong usage.
bool ParseReadArgs(const std::vector<std::string>& args, TReadOptions& opt, std::ostream& err) {
    bool optionsDone = false;
    for (const std::string& a : args) {
        if (!optionsDone && a == "--") {
            optionsDone = true;
        } else if (!optionsDone && a == "--include-felled") {
            opt.includeFelled = true;
        } else if (!optionsDone && a == "--no-stems") {
            opt.includeStems = false;
        } else if (!optionsDone && a.size() > 1 && a[0] == '-') {
            err << "read: unknown option " << a << "\n" << UsageText();
            return false;
        } else {
            opt.files.push_back(a);
        }
    }
    if (opt.files.empty()) {
        err << "read: no file given\n" << UsageText();
        return false;
    }
    return true;
}

}  // namespace

int RunRead(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    TReadOptions opt;
    if (!ParseReadArgs(args, opt, err)) return 2;

    THprData data;
    CreateReadHpr(data);
    std::vector<std::string> messages;
    std::string error;
    for (const std::string& path : opt.files) {
        try {
            ReadHprFile(data, path, opt.includeFelled, [&](const std::string& m) { messages.push_back(m); });
        } catch (const std::exception& e) {
            const std::string message = e.what();
            error = message.find(path) != std::string::npos ? message : path + ": " + message;
            break;
        }
    }

    TJsonWriter json;
    json.BeginObject();
    json.Key("hprData");
    WriteHprData(json, data, opt.includeStems);
    json.Key("messages");
    json.BeginArray();
    for (const std::string& m : messages) {
        json.BeginObject();
        json.Field("kind", "message");
        json.Field("text", m);
        json.EndObject();
    }
    json.EndArray();
    json.Key("error");
    if (error.empty())
        json.Null();
    else
        json.String(error);
    json.EndObject();
    out << json.str() << "\n";
    CloseReadHpr(data);
    if (!error.empty()) {
        err << error << "\n";
        return 1;
    }
    return 0;
}
