/*
 * Keeps one English Qt translation for the life of the process and looks texts up in it.
 */
#include "i18n/EnglishTranslation.h"

#include <QString>
#include <QTranslator>

QTranslator* EnglishTranslator() {
    // The initialiser runs once; a failed load is kept as null too and is not retried.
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

std::string TranslateToEnglish(const char* context, const std::string& text) {
    const QString translated = EnglishTranslator()->translate(context, text.c_str());
    return translated.isEmpty() ? text : translated.toStdString();
}
