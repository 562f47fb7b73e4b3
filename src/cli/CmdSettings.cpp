#include <ostream>

#include "analysis/SettingsCatalogue.h"
#include "cli/CommandOutput.h"
#include "cli/Commands.h"
#include "cli/Json.h"

namespace {

// The words of TSettingForm and TSettingNumber, in their order.
constexpr const char* kFormWords[] = {"line", "choice", "list"};
constexpr const char* kNumberWords[] = {"none", "integer", "decimal"};

}  // namespace

// The settings catalogue as its declarations say, so that scripts and tests
// iterate it rather than restate it.
int RunSettings(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (!args.empty()) return UsageError(err, "settings", "takes no arguments");
    TJsonWriter json;
    json.BeginObject();
    json.ArrayField("settings", SettingsCatalogue(), [&](const TSettingDecl& s) {
        json.BeginObject();
        json.Field("name", s.name);
        json.Field("key", s.key);
        json.Field("option", s.option);
        json.Field("caption", s.caption);
        json.Field("default", s.defaultText);
        json.Field("form", kFormWords[static_cast<int>(s.form)]);
        json.Field("number", kNumberWords[static_cast<int>(s.number)]);
        json.Field("choices", s.choices);
        json.EndObject();
    });
    WriteMessagesAndError(json, {}, "");
    return EndDocument(json, out, err, "");
}
