/*
 * Sets the translator when a TExportLanguage is created and resets it to null when it is
 * destroyed, so translation lasts as long as the object; with no loader set, any language but
 * "Default" gives an error.
 */
#include "cli/ExportLanguage.h"

namespace {

TTranslatorLoader loader = nullptr;

}  // namespace

void SetTranslatorLoader(TTranslatorLoader l) { loader = l; }

TExportLanguage::TExportLanguage(const std::string& language) {
    if (language == "Default") return;
    const TTranslator translator = loader ? loader(language) : nullptr;
    if (!translator) {
        error_ = "the " + language + " translation could not be loaded";
        return;
    }
    SetTranslator(translator);
}

TExportLanguage::~TExportLanguage() { SetTranslator(nullptr); }
