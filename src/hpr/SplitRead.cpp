#include "hpr/SplitRead.h"

#include <algorithm>
#include <thread>

#include "hpr/AppendStems.h"
#include "hpr/HprReader.h"
#include "hpr/ReadAhead.h"
#include "hpr/XmlSeqParser.h"

namespace {

// The end tags that close a part cut before a stem.
constexpr std::string_view kCloseMachine = "</Machine></HarvestedProduction>";

// What the document holds before its first stem: what every part starts from.
struct THead {
    THprData data;
    TReaderState state;
    std::string context;  // start tags of the elements around the first stem
};

bool ReadHead(std::string_view text, const std::string& docName, bool includeFelled, THead& head) {
    PrepareReadAhead(head.data);
    TXMLSeqParser parser(text, docName);
    THprReader reader(head.data, parser, includeFelled, nullptr);
    reader.stopAtFirstStem = true;
    try {
        reader.Read();
    } catch (const THprReader::TStemReached&) {
        head.state = reader.State();
        head.context = reader.RunContext();
        return true;
    }
    return false;
}

// What a stem takes from the document around it, apart from the carried values.
bool SameHead(const THprData& a, const TReaderState& sa, const THead& head) {
    const TReaderState& sb = head.state;
    return sa.intMachKey == sb.intMachKey && sa.machKey == sb.machKey && sa.createDateStr == sb.createDateStr &&
           sa.createDateTime == sb.createDateTime && a.creationDate == head.data.creationDate &&
           a.spGrIndexDict == head.data.spGrIndexDict;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Where a "<Stem" start tag follows `from`, or npos.
size_t StemTagAfter(std::string_view text, size_t from) {
    for (size_t at = from;; ++at) {
        at = text.find("<Stem", at);
        if (at == std::string_view::npos || (at + 5 < text.size() && (text[at + 5] == '>' || IsSpace(text[at + 5]))))
            return at;
    }
}

// Offsets of "<Stem" start tags that cut the stems into even parts, ascending;
// the head before the first stem goes with the first part. Whether a stem
// really starts at a cut (and not inside a comment, say) the reading of the
// parts shows.
std::vector<size_t> Cuts(std::string_view text, unsigned parts) {
    std::vector<size_t> cuts;
    const size_t first = StemTagAfter(text, 0);
    if (first == std::string_view::npos) return cuts;
    for (unsigned i = 1; i < parts; ++i) {
        const size_t even = first + (text.size() - first) / parts * i;
        const size_t at = StemTagAfter(text, std::max(even, (cuts.empty() ? first : cuts.back()) + 1));
        if (at == std::string_view::npos) break;
        cuts.push_back(at);
    }
    return cuts;
}

// A part from a stem on, read ahead from the values of the head.
struct TPart {
    size_t begin = 0, end = 0;  // offsets in the text
    bool last = false;          // runs to the end of the document
    bool read = false;          // read to its end without an error
    bool clean = false;         // stems only, up to its end
    THprData data;
    std::vector<std::string> messages;
    TReaderState state;  // at its end
    uint32_t assigned = 0, usedUnassigned = 0;

    void Read(std::string_view text, const THead& head, const std::string& docName, bool includeFelled,
              const TPartsReadOptions& options) {
        try {
            // What a stem reads from the data around it.
            data.creationDate = head.data.creationDate;
            data.spGrIndexDict = head.data.spGrIndexDict;
            std::vector<std::string_view> pieces = {head.context, text.substr(begin, end - begin)};
            if (!last) pieces.push_back(kCloseMachine);
            TXMLSeqParser parser(std::move(pieces), docName);
            if (options.reload) parser.ReleasePassedText(text.substr(begin, end - begin));
            parser.ReportProgressTo(options.progress);
            ReserveStemsFor(data, end - begin);
            THprReader reader(data, parser, includeFelled, [this](const std::string& m) { messages.push_back(m); });
            reader.State() = head.state;
            reader.ReadFromStem();
            clean = reader.EndedAfterStemRun();
            state = reader.State();
            assigned = reader.assigned;
            usedUnassigned = reader.usedUnassigned;
            read = true;
        } catch (...) {
            // Read again in one go, which gives the error where it belongs.
        }
    }
};

// Appends a part read ahead to `data` when reading it on would have given the
// same; `carried` holds the carried values where the part starts, and then
// where it ends.
bool Join(THprData& data, TPart& part, TCarried& carried, const THead& head, std::vector<std::string>& messages) {
    const std::vector<TStem>& stems = part.data.stem;
    const size_t base = data.stem.size();
    if (!part.read || !part.clean || !WhyStemsCannotFollow(data, part.data).empty()) return false;
    // The part's stems took the head's values for those it had not read yet.
    if (!SameCarried(carried, head.state, part.usedUnassigned)) return false;

    AppendStemKeys(data, part.data, base);
    data.stem.reserve(base + stems.size());
    for (TStem& s : part.data.stem) data.stem.push_back(std::move(s));
    std::vector<TStem>().swap(part.data.stem);
    messages.insert(messages.end(), part.messages.begin(), part.messages.end());
    TakeCarried(carried, part.state, part.assigned);
    return true;
}

}  // namespace

bool ReadHprInParts(THprData& data, std::string_view text, const std::string& docName, bool IncludeFelledStems,
                    std::vector<std::string>& messages, unsigned parts, std::string* why,
                    const TPartsReadOptions& options) {
    const auto refuse = [&](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    try {
        text = text.substr(0, text.find('\0'));
        THead head;
        if (parts < 2) return refuse("one part asked for");
        if (!ReadHead(text, docName, IncludeFelledStems, head)) return refuse("no run of stems after the head");
        const std::vector<size_t> cuts = Cuts(text, parts);
        if (cuts.empty()) return refuse("no stem to cut before");

        std::vector<TPart> later(cuts.size());
        for (size_t i = 0; i < cuts.size(); ++i) {
            later[i].begin = cuts[i];
            later[i].last = i + 1 == cuts.size();
            later[i].end = later[i].last ? text.size() : cuts[i + 1];
        }
        std::vector<std::jthread> workers;
        for (TPart& part : later)
            workers.emplace_back([&, p = &part] { p->Read(text, head, docName, IncludeFelledStems, options); });

        // The first part, from the start of the document, read as it stands.
        const TShowMessage keep = [&](const std::string& m) { messages.push_back(m); };
        ReserveStemsFor(data, text.size());
        TXMLSeqParser first({text.substr(0, cuts[0]), kCloseMachine}, docName);
        if (options.reload) first.ReleasePassedText(text.substr(0, cuts[0]));
        first.ReportProgressTo(options.progress);
        THprReader reader(data, first, IncludeFelledStems, keep);
        reader.Read();
        // It must end in the run of stems that the head saw start, with the same head.
        if (!reader.EndedAfterStemRun() || reader.RunContext() != head.context || !SameHead(data, reader.State(), head))
            return refuse("the first part does not end in the run of stems it began");
        TReaderState state = reader.State();
        for (std::jthread& w : workers) w.join();

        for (size_t k = 0; k < later.size(); ++k) {
            TPart& part = later[k];
            if (Join(data, part, state, head, messages)) continue;
            if (why) *why = "read on in one go from part " + std::to_string(k + 2) + " of " + std::to_string(later.size() + 1);
            // From this part on, the document is read on from the values carried to it.
            const size_t from = part.begin;
            std::string again;
            if (options.reload) {
                later.clear();  // their stems before a second text
                again = options.reload();
                text = std::string_view(again).substr(0, again.find('\0'));
            }
            TXMLSeqParser rest({head.context, text.substr(from)}, docName);
            rest.ReportProgressTo(options.progress);
            THprReader on(data, rest, IncludeFelledStems, keep);
            on.State() = state;
            on.ReadFromStem();
            break;
        }
        return true;
    } catch (const std::exception& e) {
        return refuse(std::string("an error in a part: ") + e.what());
    } catch (...) {
        return refuse("an error in a part");
    }
}
