#include "cli/ExportLanguage.h"

#include <QString>
#include <QTranslator>

#include "analysis/Translation.h"

namespace {

// Loaded once, from the translation compiled into the program; no
// application object is needed to read it.
QTranslator* English() {
    static QTranslator* translator = [] {
        auto* t = new QTranslator;
        if (!t->load(QStringLiteral(":/i18n/hprtrevald_en.qm"))) {
            delete t;
            return static_cast<QTranslator*>(nullptr);
        }
        return t;
    }();
    return translator;
}

std::string TranslateText(const char* context, const std::string& text) {
    const QString translated = English()->translate(context, text.c_str());
    return translated.isEmpty() ? text : translated.toStdString();
}

}  // namespace

TExportLanguage::TExportLanguage(const std::string& language) {
    if (language != "English") return;
    if (!English()) {
        error_ = "the English translation could not be loaded";
        return;
    }
    SetTranslator(TranslateText);
}

TExportLanguage::~TExportLanguage() { SetTranslator(nullptr); }
