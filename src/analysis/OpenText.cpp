#include "analysis/OpenText.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <vector>

#include "hpr/PlainText.h"
#include "hpr/ProductionText.h"
#include "hpr/TextDecode.h"
#include "hpr/XmlSeqParser.h"

namespace {

constexpr std::string_view kContactRepair = "<ContactInformation> <FirstName>-</FirstName> </ContactInformation>";

// The first "/>" at or after `from`, npos when there is none. Sixteen bytes
// are compared at once: an empty-element tag is rare in a production file,
// while stopping at each of its millions of '<' cost a pass of its own.
size_t FindEmptyTagEnd(std::string_view text, size_t from) {
    typedef unsigned char Bytes __attribute__((vector_size(16)));
    const char* s = text.data();
    size_t i = from;
    for (; i + sizeof(Bytes) < text.size(); i += sizeof(Bytes)) {
        Bytes here, next;
        std::memcpy(&here, s + i, sizeof here);
        std::memcpy(&next, s + i + 1, sizeof next);
        const Bytes hit = (here == '/') & (next == '>');
        uint64_t halves[2];
        std::memcpy(halves, &hit, sizeof halves);
        if ((halves[0] | halves[1]) != 0) break;
    }
    for (; i + 1 < text.size(); ++i)
        if (s[i] == '/' && s[i + 1] == '>') return i;
    return std::string_view::npos;
}

// The empty contact-information element ("<ContactInformation/>" or
// "<ContactInformation />" in any case) that ends with the "/>" at `end`;
// its length is 0 when there is none.
struct Found {
    size_t at, len;
};
Found EmptyContactElementEndingAt(std::string_view text, size_t end) {
    constexpr std::string_view word = "<contactinformation";
    if (end >= word.size() && EqualsIgnoringAsciiCase(text.substr(end - word.size(), word.size()), word))
        return {end - word.size(), word.size() + 2};
    if (end >= word.size() + 1 && text[end - 1] == ' ' &&
        EqualsIgnoringAsciiCase(text.substr(end - 1 - word.size(), word.size()), word))
        return {end - 1 - word.size(), word.size() + 3};
    return {end, 0};
}

}  // namespace

namespace {
std::mutex textTurnMutex;
std::condition_variable textTurnFree;
size_t textTurnBytes = 0;  // held by the turns taken
}  // namespace

TTextTurn::TTextTurn(const std::string& path) : bytes_(std::max<size_t>(StatedTextSize(path), 1)) {
    std::unique_lock lock(textTurnMutex);
    textTurnFree.wait(lock, [&] { return textTurnBytes == 0 || textTurnBytes + bytes_ <= kOpenTextBudget; });
    textTurnBytes += bytes_;
    if (bytes_ > kOpenTextBudget)
        notice_ = std::filesystem::path(path).filename().string() + " unpacks to " + std::to_string(bytes_ >> 20) +
                  " MB of text: it was read while no other file's text was held";
}

TTextTurn::~TTextTurn() {
    {
        std::lock_guard lock(textTurnMutex);
        textTurnBytes -= bytes_;
    }
    textTurnFree.notify_all();
}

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
    std::vector<Found> found;
    for (size_t end = FindEmptyTagEnd(text, 0); end != std::string::npos; end = FindEmptyTagEnd(text, end + 2)) {
        const Found f = EmptyContactElementEndingAt(text, end);
        if (f.len != 0) found.push_back(f);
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
