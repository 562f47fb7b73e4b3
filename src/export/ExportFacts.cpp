#include "export/ExportFacts.h"

#include <array>
#include <cstdio>

#include "Version.h"
#include "analysis/SettingsCatalogue.h"
#include "analysis/Workspace.h"
#include "hpr/XMLFun.h"

namespace {

// The species list of the left panel, in class order.
constexpr std::array<const char*, 3> kSpecies{"Tall/Mänty/SPF", "Gran/Kuusi/Cedar", "Övr/Muu/Other"};

std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : "; ") + item;
    return text.empty() ? "-" : text;
}

}  // namespace

std::string DateText(double dateTime) {
    int year = 0, month = 0, day = 0;
    DecodeDate(dateTime, year, month, day);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    return text;
}

TExportFacts CollectExportFacts(const TWorkspace& ws) {
    std::vector<std::string> groups;
    for (const TCheckListItem& item : ws.CheckListBoxMachineName)
        if (item.checked) groups.push_back(item.text);
    std::vector<std::string> species;
    for (size_t i = 0; i < kSpecies.size(); ++i)
        if (ws.chkbxSpecies[i]) species.push_back(kSpecies[i]);

    TExportFacts out;
    out.facts.push_back({"Program", "hprTrevald " HPRTREVALD_VERSION});
    for (const TSettingDecl& setting : SettingsCatalogue()) {
        if (!ws.Shows(setting.recordedWith)) continue;
        const std::string text = setting.get(ws);
        if (setting.form == TSettingForm::List)
            out.facts.push_back({setting.caption, Joined(SettingEntries(text))});
        else
            out.facts.push_back({setting.caption, text, SettingNumber(setting, text)});
    }
    out.facts.insert(out.facts.end(),
                     {
                         {"Group per machine or week", ws.RadioGroup1ItemIndex == 0 ? "Harvester" : "Week"},
                         {"Groups checked", Joined(groups)},
                         {"Species", Joined(species)},
                         {"Classes", ws.rbtnDBH ? "DBH" : "Stem volume (m3sub)"},
                         {"Start date", DateText(ws.DatePickStart)},
                         {"End date", DateText(ws.DatePickEnd)},
                     });
    for (const TOpenedFile& file : ws.openedFiles)
        out.files.push_back({file.name, file.machine, file.creationDate, static_cast<long long>(file.stems)});
    return out;
}
