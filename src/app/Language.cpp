/*
 * Switches the interface between the program's own texts and English, and reads the chosen
 * language. InstallLanguage sets two things together, the Qt translator for the window and the
 * core's translation function, so both speak the same language.
 */
#include "app/Language.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTranslator>

#include "analysis/SettingsCatalogue.h"
#include "analysis/Translation.h"
#include "app/SettingsStore.h"
#include "i18n/EnglishTranslation.h"

namespace {

// The catalogue must hold this setting, as the result is dereferenced unchecked.
const TSettingDecl& LanguageSetting() { return *FindSetting("cbxLanguage"); }

}  // namespace

bool InstallLanguage(const QString& language) {
    static QTranslator* installed = nullptr;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        installed = nullptr;
    }
    // Both translations are off before the new one loads, so a failed load leaves the program's
    // own texts everywhere.
    SetTranslator(nullptr);
    if (language != QLatin1String("English")) return true;
    QTranslator* translator = EnglishTranslator();
    if (!translator) return false;
    QCoreApplication::installTranslator(translator);
    installed = translator;
    SetTranslator(TranslateToEnglish);
    return true;
}

QString StoredLanguage() {
    QSettings store = StoredSettings();
    store.beginGroup(QStringLiteral("Settings"));
    const TSettingDecl& setting = LanguageSetting();
    return store.value(QLatin1String(setting.key), QString::fromUtf8(setting.defaultText)).toString();
}

QString LanguageOfWord(const QString& word) {
    const std::optional<std::string> item = SettingFromOption(LanguageSetting(), word.toLower().toStdString());
    return item ? QString::fromStdString(*item) : QString();
}
