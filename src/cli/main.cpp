/*
 * Registers how a translator is found, which must precede RunCli, then passes on the arguments
 * without the program name and returns its status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/ExportLanguage.h"
#include "i18n/EnglishTranslation.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    SetTranslatorLoader([](const std::string& language) -> TTranslator {
        return language == "English" && EnglishTranslator() ? TranslateToEnglish : nullptr;
    });
    return RunCli(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
