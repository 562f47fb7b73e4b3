#include <ostream>

#include "analysis/SettingsCatalogue.h"
#include "cli/CommandOutput.h"
#include "cli/Commands.h"
#include "cli/Json.h"

namespace {

const char* FormWord(TSettingForm form) {
    switch (form) {
        case TSettingForm::Line: return "line";
        case TSettingForm::Choice: return "choice";
        case TSettingForm::List: return "list";
    }
    return "";
}

const char* NumberWord(TSettingNumber number) {
    switch (number) {
        case TSettingNumber::None: return "none";
        case TSettingNumber::Integer: return "integer";
        case TSettingNumber::Decimal: return "decimal";
    }
    return "";
}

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
        json.Field("form", FormWord(s.form));
        json.Field("number", NumberWord(s.number));
        json.Field("choices", s.choices);
        json.EndObject();
    });
    WriteMessagesAndError(json, {}, "");
    return EndDocument(json, out, err, "");
}
