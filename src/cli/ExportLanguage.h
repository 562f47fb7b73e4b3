#pragma once
// The workbook and CSV files of the command line in the language "--lang"
// chose; the JSON keeps the program's own texts (nothing is translated
// outside the scope). The translations are the program's (src/i18n), given
// to the library through a loader, so that the library, as the Python module
// links it, needs no Qt.

#include <string>

#include "analysis/Translation.h"

// The translator of a language as the settings catalogue names it
// ("English"); null when it has none or it could not be loaded.
using TTranslatorLoader = TTranslator (*)(const std::string& language);
void SetTranslatorLoader(TTranslatorLoader loader);

class TExportLanguage {
public:
    // `language` as the settings catalogue holds it: "Default" keeps the
    // program's own texts, any other translates.
    explicit TExportLanguage(const std::string& language);
    ~TExportLanguage();
    TExportLanguage(const TExportLanguage&) = delete;
    TExportLanguage& operator=(const TExportLanguage&) = delete;

    // Empty, or why the translation could not be loaded.
    const std::string& Error() const { return error_; }

private:
    std::string error_;
};
