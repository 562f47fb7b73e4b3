#include "analysis/OpenText.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "hpr/PlainText.h"
#include "hpr/ProductionText.h"
#include "hpr/TextDecode.h"
#include "hpr/XmlSeqParser.h"

namespace {

constexpr std::string_view kContactRepair = "<ContactInformation> <FirstName>-</FirstName> </ContactInformation>";

bool EqualsIgnoreCaseAscii(std::string_view text, size_t at, std::string_view lowerWord) {
    if (text.size() - at < lowerWord.size()) return false;
    for (size_t i = 0; i < lowerWord.size(); ++i)
        if (LowerAscii(text[at + i]) != lowerWord[i]) return false;
    return true;
}

// Length of an empty contact-information element at `at` ("<ContactInformation />"
// or "<ContactInformation/>" in any case), 0 when there is none.
size_t EmptyContactElementAt(std::string_view text, size_t at) {
    constexpr std::string_view word = "<contactinformation";
    if (!EqualsIgnoreCaseAscii(text, at, word)) return 0;
    const size_t rest = at + word.size();
    if (text.compare(rest, 2, "/>") == 0) return word.size() + 2;
    if (text.compare(rest, 3, " />") == 0) return word.size() + 3;
    return 0;
}

}  // namespace

TOpenText LoadOpenText(const std::string& path) {
    TOpenText t;
    t.text = LoadProductionText(path);
    RepairContactInformation(t.text);
    t.hasStemDiameters = t.text.find("<StemDiameters") != std::string::npos;
    t.hasStems = t.text.find("<Stem>") != std::string::npos;
    // A file cut inside a stem lacks diameters too: its refusal would hide
    // the damage, so the document is walked first and a fault reported as
    // the read reports it.
    if (!t.hasStemDiameters && t.hasStems) {
        TXMLSeqParser parser(TextBeforeNul(t.text), path);
        parser.ReadToEnd();
    }
    return t;
}

bool SkipsReading(const TOpenText& t) { return !t.hasStemDiameters && t.hasStems; }

void ReadOpenText(THprData& data, TOpenText& t, const std::string& path, const TShowMessage& show,
                  TReadProgress* progress) {
    ReadHprText(data, t.text, path, false, show, progress);
}

// Works inside the text's own buffer when its capacity allows: a second
// buffer of a large file costs as much as reading it.
bool RepairContactInformation(std::string& text) {
    struct Found {
        size_t at, len;
    };
    std::vector<Found> found;
    for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
        const size_t len = EmptyContactElementAt(text, at);
        if (len == 0) continue;
        found.push_back({at, len});
        at += len - 1;
    }
    if (found.empty()) return false;

    size_t newSize = text.size();
    for (const auto& f : found) newSize += kContactRepair.size() - f.len;
    if (newSize > text.capacity()) {
        std::string out;
        out.reserve(newSize);
        size_t copied = 0;
        for (const auto& f : found) {
            out.append(text, copied, f.at - copied);
            out.append(kContactRepair);
            copied = f.at + f.len;
        }
        out.append(text, copied, std::string::npos);
        text.swap(out);
        return true;
    }

    // From the back, each stretch after an element moves up by what the
    // repairs before it add.
    const size_t oldSize = text.size();
    text.resize(newSize);
    char* data = text.data();
    size_t end = oldSize;     // end of the stretch still to move, old offsets
    size_t newEnd = newSize;  // where it ends after the move
    for (auto f = found.rbegin(); f != found.rend(); ++f) {
        const size_t from = f->at + f->len;
        const size_t count = end - from;
        std::memmove(data + newEnd - count, data + from, count);
        newEnd -= count + kContactRepair.size();
        std::memcpy(data + newEnd, kContactRepair.data(), kContactRepair.size());
        end = f->at;
    }
    return true;
}
