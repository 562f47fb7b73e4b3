#pragma once
// The workbook and CSV files of the command line in the language "--lang"
// chose; the JSON keeps the program's own texts (nothing is translated
// outside the scope).

#include <string>

class TExportLanguage {
public:
    // `language` as the settings catalogue holds it: "English" translates.
    explicit TExportLanguage(const std::string& language);
    ~TExportLanguage();
    TExportLanguage(const TExportLanguage&) = delete;
    TExportLanguage& operator=(const TExportLanguage&) = delete;

    // Empty, or why the translation could not be loaded.
    const std::string& Error() const { return error_; }

private:
    std::string error_;
};
