#pragma once
// The machine's own values (key, user ID, maker, model …), written alike in
// production and control-measurement files: each reader says where it keeps
// them, and reads them through MachineHeaderValue.

#include <array>
#include <string>
#include <string_view>

// Where a reader keeps each value; a null pointer: the reader does not keep it
// (the element is then none of the header's for that reader).
struct TMachineHeader {
    std::string* key = nullptr;
    std::string* userID = nullptr;
    std::string* manufacturer = nullptr;
    std::string* model = nullptr;
    std::string* headModel = nullptr;
    std::string* applicationVersion = nullptr;
};

struct TMachineHeaderElement {
    std::string_view name;
    std::string* TMachineHeader::* field;
};

inline constexpr std::array<TMachineHeaderElement, 6> kMachineHeaderElements{{
    {"MachineKey", &TMachineHeader::key},
    {"MachineUserID", &TMachineHeader::userID},
    {"MachineBaseManufacturer", &TMachineHeader::manufacturer},
    {"MachineBaseModel", &TMachineHeader::model},
    {"MachineHeadModel", &TMachineHeader::headModel},
    {"MachineApplicationVersion", &TMachineHeader::applicationVersion},
}};

// When the element `name` is a header value `into` keeps: stores readText()
// there and returns that field; otherwise nullptr, and nothing is read.
template <typename TReadText>
const std::string* MachineHeaderValue(std::string_view name, const TMachineHeader& into, TReadText readText) {
    for (const TMachineHeaderElement& e : kMachineHeaderElements) {
        if (name != e.name) continue;
        std::string* field = into.*e.field;
        if (!field) return nullptr;
        *field = readText();
        return field;
    }
    return nullptr;
}

// The machine as the group list and the log's file table name it.
inline std::string MachineDisplayName(std::string_view manufacturer, std::string_view model, std::string_view userID) {
    std::string name;
    name.append(manufacturer).append(" ").append(model).append(" / ").append(userID);
    return name;
}
