/*
 * Passes texts through the installed translator function, or returns them as written when there is
 * none.
 */
#include "analysis/Translation.h"

#include <atomic>

namespace {

std::atomic<TTranslator> gTranslator{nullptr};

}  // namespace

void SetTranslator(TTranslator translator) { gTranslator = translator; }

std::string Tr(const char* context, const std::string& text) {
    // Loaded once, so that a SetTranslator call on another thread cannot make it null between the
    // test and the call.
    const TTranslator translator = gTranslator;
    return translator && !text.empty() ? translator(context, text) : text;
}

std::string TrLine(const std::string& line) {
    if (!gTranslator) return line;
    const size_t colon = line.find(": ");
    if (colon == std::string::npos) return Tr("hpr", line);
    return Tr("hpr", line.substr(0, colon)) + line.substr(colon);
}

std::string WithArg(std::string text, const std::string& arg) {
    // Only the first "%1" is replaced; a text without one comes back unchanged.
    if (const size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, arg);
    return text;
}
