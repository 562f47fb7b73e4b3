#include "hpr/ReadAhead.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>

#include "hpr/AppendStems.h"

namespace {

// A header field the document never set. Control characters cannot stand in
// XML text, so no document value equals it.
const std::string kNotRead = "\x01";

std::array<std::string THprData::*, 7> HeaderFields() {
    return {&THprData::creationDate,      &THprData::machineKey,   &THprData::machineUserID,
            &THprData::machineManufacturer, &THprData::machineModel, &THprData::machineHeadModel,
            &THprData::machineApplicationVersion};
}

// Where the part's definitions of one kind go in `into`: definitions are
// merged by user ID (the last equal one, or appended), and a key not known yet
// points at its definition's place.
template <typename TDef>
struct TDefMerge {
    std::vector<int32_t> place;  // part index -> index in the merged list
    std::vector<size_t> appended;
};

template <typename TDef, typename TGetID>
TDefMerge<TDef> PlanDefs(const std::vector<TDef>& into, const std::vector<TDef>& part, TGetID getID) {
    TDefMerge<TDef> plan;
    for (size_t i = 0; i < part.size(); ++i) {
        std::optional<int32_t> found;
        for (size_t k = into.size(); k-- > 0;)
            if (getID(into[k]) == getID(part[i])) {
                found = static_cast<int32_t>(k);
                break;
            }
        if (!found) {
            found = static_cast<int32_t>(into.size() + plan.appended.size());
            plan.appended.push_back(i);
        }
        plan.place.push_back(*found);
    }
    return plan;
}

// Applies a plan; the key array of each part definition names the keys it
// brought in order.
template <typename TDef, typename TKeys>
void ApplyDefs(std::vector<TDef>& into, TIndexDict& dict, std::vector<TDef>& part, const TDefMerge<TDef>& plan,
               TKeys keysOf) {
    for (size_t i : plan.appended) {
        into.push_back(part[i]);
        keysOf(into.back()).clear();
    }
    for (size_t i = 0; i < part.size(); ++i)
        for (int32_t key : keysOf(part[i]))
            if (dict.emplace(key, plan.place[i]).second) keysOf(into[static_cast<size_t>(plan.place[i])]).push_back(key);
}

// The species index a key has after the merge.
int32_t SpeciesPlace(const TIndexDict& dict, const TIndexDict& partDict, const TDefMerge<TSpGrDef>& plan,
                     int32_t key) {
    const auto it = dict.find(key);
    return it != dict.end() ? it->second : plan.place[static_cast<size_t>(partDict.at(key))];
}

}  // namespace

void PrepareReadAhead(THprData& part) {
    for (auto field : HeaderFields()) part.*field = kNotRead;
}

bool AppendReadAhead(THprData& data, THprData& part, std::string* why) {
    const auto refuse = [&](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    const size_t base = data.stem.size();
    if (std::string reason = WhyStemsCannotFollow(data, part); !reason.empty()) return refuse(reason);

    const auto spGrID = [](const TSpGrDef& d) -> const std::string& { return d.spGrUserID; };
    const auto prodID = [](const TProdDef& d) -> const std::string& { return d.prodUserID; };
    const TDefMerge<TSpGrDef> species = PlanDefs(data.spGrDef, part.spGrDef, spGrID);
    const TDefMerge<TProdDef> products = PlanDefs(data.prodDef, part.prodDef, prodID);
    for (const TStem& s : part.stem) {
        const auto own = part.spGrIndexDict.find(s.spGrKey);
        // A stem whose species index does not come from its key (none read yet).
        if (own == part.spGrIndexDict.end() || own->second != s.trsl)
            return refuse("a stem's species was not read from its own key");
        const int32_t place = SpeciesPlace(data.spGrIndexDict, part.spGrIndexDict, species, s.spGrKey);
        if (place < 0 || place > 255) return refuse("a species index beyond 255 after the merge");
    }

    // Nothing can refuse from here on.
    const std::string creationDateBefore = data.creationDate;
    for (auto field : HeaderFields())
        if (part.*field != kNotRead) data.*field = part.*field;
    if (data.LastHarvDate.empty()) data.LastHarvDate = part.LastHarvDate;

    for (const TOpDef& d : part.opDef)
        if (data.opIndexDict.emplace(d.opKey, static_cast<int32_t>(data.opDef.size())).second) data.opDef.push_back(d);
    for (const TObjDef& d : part.objDef)
        if (data.objIndexDict.emplace(d.objKey, static_cast<int32_t>(data.objDef.size())).second)
            data.objDef.push_back(d);
    for (TStem& s : part.stem)
        s.trsl = static_cast<uint8_t>(SpeciesPlace(data.spGrIndexDict, part.spGrIndexDict, species, s.spGrKey));
    ApplyDefs(data.spGrDef, data.spGrIndexDict, part.spGrDef, species,
              [](TSpGrDef& d) -> std::vector<int32_t>& { return d.spGrKeyArr; });
    ApplyDefs(data.prodDef, data.prodIndexDict, part.prodDef, products,
              [](TProdDef& d) -> std::vector<int32_t>& { return d.prodKeyArr; });

    AppendStemKeys(data, part, base);
    // A stem stored before the document named its creation date has the one before.
    const TStemText before(creationDateBefore);
    for (TStem& s : part.stem)
        if (s.creationDate == kNotRead) s.creationDate = before;
    if (data.stem.empty() && data.stem.capacity() < part.stem.size()) {
        data.stem.swap(part.stem);  // the records stay where they were read
    } else {
        if (data.stem.capacity() < base + part.stem.size())
            data.stem.reserve(std::max(base + part.stem.size(), 2 * data.stem.capacity()));
        std::move(part.stem.begin(), part.stem.end(), std::back_inserter(data.stem));
    }
    part.stem.clear();
    return true;
}
