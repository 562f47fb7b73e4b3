#include "app/SettingsStore.h"

#include <string>

#include <QSettings>

#include "analysis/Workspace.h"
#include "download/ProtectedPassword.h"

namespace {

struct TSettingField {
    const char* key;
    std::string TWorkspace::*field;
    const char* fallback;
};

// In the order they are written.
const TSettingField kSettingFields[] = {
    {"StartH", &TWorkspace::lbledtStartH, "250"},
    {"MinDia", &TWorkspace::lbledtMinDia, "120"},
    {"MaxDBH", &TWorkspace::lbledtMaxDBH, "999"},
    {"UpperLimitFactor", &TWorkspace::edtUpperLimitFactor, "1.40"},
    {"UpperLimitIntercept", &TWorkspace::edtUpperLimitIntercept, "0.3"},
};

}  // namespace

void LoadSettings(TWorkspace& ws) {
    QSettings store(QStringLiteral("Kelvra"), QStringLiteral("Lumvik"));
    store.beginGroup(QStringLiteral("Settings"));
    for (const TSettingField& s : kSettingFields)
        ws.*s.field = store.value(QLatin1String(s.key), QString::fromUtf8(s.fallback)).toString().toStdString();
}

void SaveSettings(const TWorkspace& ws) {
    // QSettings would make the folder open to all under a lax umask.
    CreateOwnerOnlyFolders(SettingsFolderPath());
    QSettings store(QStringLiteral("Kelvra"), QStringLiteral("Lumvik"));
    store.beginGroup(QStringLiteral("Settings"));
    for (const TSettingField& s : kSettingFields)
        store.setValue(QLatin1String(s.key), QString::fromStdString(ws.*s.field));
}
