#include "app/SettingsStore.h"

#include <QSettings>
#include <QStringList>
#include <QVariant>
#include <string>

#include "analysis/SettingsCatalogue.h"
#include "analysis/Workspace.h"
#include "download/ProtectedPassword.h"

namespace {

// A value written by hand without quotes, such as "2,0", reads back as a list
// of its comma-separated parts: it is the text written.
std::string StoredText(const QVariant& value) {
    if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(QLatin1Char(',')).toStdString();
    return value.toString().toStdString();
}

}  // namespace

void LoadSettings(TWorkspace& ws) {
    QSettings store(QStringLiteral("Kelvra"), QStringLiteral("Lumvik"));
    store.beginGroup(QStringLiteral("Settings"));
    for (const TSettingDecl& s : SettingsCatalogue())
        s.set(ws, StoredText(store.value(QLatin1String(s.key), QString::fromUtf8(s.defaultText))));
}

void SaveSettings(const TWorkspace& ws) {
    // QSettings would make the folder open to all under a lax umask.
    CreateOwnerOnlyFolders(SettingsFolderPath());
    QSettings store(QStringLiteral("Kelvra"), QStringLiteral("Lumvik"));
    store.beginGroup(QStringLiteral("Settings"));
    for (const TSettingDecl& s : SettingsCatalogue())
        store.setValue(QLatin1String(s.key), QString::fromStdString(s.get(ws)));
}
