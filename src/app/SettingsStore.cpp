#include "app/SettingsStore.h"

#include <string>

#include <QSettings>
#include <QStringList>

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
    {"HqcDiameterLimit", &TWorkspace::edtHqcDiameterLimit, "4"},
    {"HqcLengthLow", &TWorkspace::edtHqcLengthLow, "-1"},
    {"HqcLengthHigh", &TWorkspace::edtHqcLengthHigh, "2"},
};

const char* const kProfileFallbackKey = "ProfileFallback";
const char* const kPineKey = "SpeciesPine";
const char* const kSpruceKey = "SpeciesSpruce";

// A list is kept as one text, one entry a line, like the other settings.
std::vector<std::string> Entries(const QString& text) {
    std::vector<std::string> out;
    if (text.isEmpty()) return out;
    for (const QString& line : text.split(QLatin1Char('\n'))) out.push_back(line.toStdString());
    return out;
}

QString Lines(const std::vector<std::string>& entries) {
    QStringList lines;
    for (const std::string& e : entries) lines << QString::fromStdString(e);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

void LoadSettings(TWorkspace& ws) {
    QSettings store(QStringLiteral("Kelvra"), QStringLiteral("Lumvik"));
    store.beginGroup(QStringLiteral("Settings"));
    for (const TSettingField& s : kSettingFields)
        ws.*s.field = store.value(QLatin1String(s.key), QString::fromUtf8(s.fallback)).toString().toStdString();
    ws.ProfileFallback = store.value(QLatin1String(kProfileFallbackKey)).toString() == QLatin1String("First")
                             ? TProfileFallback::First
                             : TProfileFallback::None;
    ws.speciesLists.pine = Entries(store.value(QLatin1String(kPineKey)).toString());
    ws.speciesLists.spruce = Entries(store.value(QLatin1String(kSpruceKey)).toString());
}

void SaveSettings(const TWorkspace& ws) {
    // QSettings would make the folder open to all under a lax umask.
    CreateOwnerOnlyFolders(SettingsFolderPath());
    QSettings store(QStringLiteral("Kelvra"), QStringLiteral("Lumvik"));
    store.beginGroup(QStringLiteral("Settings"));
    for (const TSettingField& s : kSettingFields)
        store.setValue(QLatin1String(s.key), QString::fromStdString(ws.*s.field));
    store.setValue(QLatin1String(kProfileFallbackKey),
                   QLatin1String(ws.ProfileFallback == TProfileFallback::First ? "First" : "None"));
    store.setValue(QLatin1String(kPineKey), Lines(ws.speciesLists.pine));
    store.setValue(QLatin1String(kSpruceKey), Lines(ws.speciesLists.spruce));
}
