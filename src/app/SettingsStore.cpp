#include "app/SettingsStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSettings>
#include <QStringList>
#include <QVariant>
#include <filesystem>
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

QSettings StoredSettings() {
    return QSettings(QString::fromLatin1(kSettingsOrganisation), QString::fromLatin1(kSettingsApplication));
}

QSettings WritableSettings() {
    const std::string file = StoredSettings().fileName().toStdString();
    const std::string folder = std::filesystem::path(file).parent_path().string();
    CreateOwnerOnlyFolders(folder);
    // Made empty before QSettings writes it, which then keeps its mode.
    if (const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600); fd >= 0) close(fd);
    for (const std::string& path : {folder, file}) {
        struct stat st {};
        // Never through a link: that would change whatever it points to.
        if (lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode) && st.st_uid == geteuid() &&
            (st.st_mode & 077) != 0)
            chmod(path.c_str(), st.st_mode & 0700);
    }
    return StoredSettings();
}

void LoadSettings(TWorkspace& ws) {
    QSettings store = StoredSettings();
    store.beginGroup(QStringLiteral("Settings"));
    for (const TSettingDecl& s : SettingsCatalogue())
        s.set(ws, StoredText(store.value(QLatin1String(s.key), QString::fromUtf8(s.defaultText))));
}

void SaveSettings(const TWorkspace& ws) {
    QSettings store = WritableSettings();
    store.beginGroup(QStringLiteral("Settings"));
    for (const TSettingDecl& s : SettingsCatalogue())
        store.setValue(QLatin1String(s.key), QString::fromStdString(s.get(ws)));
}
