/*
 * Gives commands their common endings: wrong usage returns 2 without a document, while a finished
 * document returns 0 or 1 depending on whether the error text is empty. WriteMessagesAndError must
 * come before EndDocument, as it adds fields to the object that EndDocument closes.
 */
#include "cli/CommandOutput.h"

#include "cli/Commands.h"

namespace {

void WriteMessages(TJsonWriter& json, const std::vector<TUserMessage>& messages) {
    json.BeginArray();
    for (const auto& m : messages) {
        json.BeginObject();
        json.Field("kind", m.kind);
        json.Field("text", m.text);
        json.EndObject();
    }
    json.EndArray();
}

}  // namespace

int UsageError(std::ostream& err, std::string_view command, const std::string& what) {
    err << "hprtrevald-cli " << command << ": " << what << "\n" << UsageText();
    return 2;
}

void WriteMessagesAndError(TJsonWriter& json, const std::vector<TUserMessage>& messages, const std::string& error) {
    json.Key("messages");
    WriteMessages(json, messages);
    json.Key("error");
    if (error.empty())
        json.Null();
    else
        json.String(error);
}

int EndDocument(TJsonWriter& json, std::ostream& out, std::ostream& err, const std::string& error) {
    json.EndObject();
    out << json.str() << "\n";
    if (error.empty()) return 0;
    err << error << "\n";
    return 1;
}
