#pragma once
// The parser's side of TXMLSeqParser, for XmlSeqParser.cpp alone: libxml2's
// push parser run a chunk of the text at a time, and the queue of what it
// reported (starts with their attributes, ends, texts) that the cursor takes.

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "hpr/ReadProgress.h"
#include "hpr/XmlSeqParser.h"

namespace xmlqueue {

inline const char* Chars(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : ""; }

// A name as the document writes it: prefix:localName, or localName alone.
inline void AppendQualifiedName(std::string& out, const char* prefix, const char* localName) {
    if (prefix) out.append(prefix).append(":");
    out.append(localName);
}

// Far more than any production or control element has (a handful), and few
// enough that libxml2's pairwise check of them takes no time.
constexpr size_t kMaxAttributes = 1000;

inline std::string TooManyAttributes(const std::string& element) {
    return "the document exceeds a limit of the XML parser: element <" + element + "> has more than " +
           std::to_string(kMaxAttributes) + " attributes";
}

// No entity substitution, no DTD loading, no network, no huge-document mode;
// the text is UTF-8 whatever its declaration says.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_COMPACT | XML_PARSE_NOWARNING |
                              XML_PARSE_IGNORE_ENC | XML_PARSE_BIG_LINES;

}  // namespace xmlqueue

// What the parser reported, waiting for the cursor.
struct TXMLSeqParser::Event {
    Ev type;
    int line;                  // of the start tag for a start or an end, of the text for a text
    const xmlChar* localName;  // start and end: interned by the parser, valid while it lives
    const xmlChar* prefix;
    uint32_t attrBegin, attrEnd;  // start: its namespace declarations, then its attributes
    uint32_t textBegin, textSize; // text: in `chars`

    // A start's or an end's element name as the document writes it.
    void AppendName(std::string& out) const {
        xmlqueue::AppendQualifiedName(out, prefix ? xmlqueue::Chars(prefix) : nullptr, xmlqueue::Chars(localName));
    }
};

// The parser runs ahead of the cursor a chunk of text at a time, and what it
// reports for the chunk waits in a queue of events until the cursor takes it.
// libxml2's SAX interface builds no nodes: a text reaches the queue once, and
// element names are the parser's own interned strings.
struct TXMLSeqParser::Reader {
    // A namespace declaration is kept as an attribute named xmlns or xmlns:prefix.
    struct Attr {
        const xmlChar* localName;  // interned by the parser; for a declaration its prefix, or null
        const xmlChar* prefix;
        bool declaration;
        uint32_t valueBegin, valueSize;  // in `chars`

        // The name as the document writes it.
        void AppendName(std::string& out) const {
            if (declaration)
                xmlqueue::AppendQualifiedName(out, localName ? "xmlns" : nullptr,
                                              localName ? xmlqueue::Chars(localName) : "xmlns");
            else
                xmlqueue::AppendQualifiedName(out, prefix ? xmlqueue::Chars(prefix) : nullptr, xmlqueue::Chars(localName));
        }
        bool NameIs(std::string_view name) const {
            if (!declaration && !prefix) return name == xmlqueue::Chars(localName);
            std::string full;
            AppendName(full);
            return name == full;
        }
    };

    xmlParserCtxtPtr ctxt = nullptr;
    std::string error;  // first error the parser reported
    int errorLine = 0;
    bool finished = false;  // the whole text has gone to the parser, or it stopped at a fault

    // The text: one stretch of memory, or a document given in pieces.
    std::vector<std::string_view> pieces;
    size_t piece = 0, offset = 0;

    std::vector<Event> events;
    size_t head = 0;          // the next event to take; the one before it is the cursor's
    bool textOpen = false;    // the last event is a text the parser may still add to
    std::string chars;        // texts and attribute values of the queued events
    std::vector<Attr> attrs;
    std::vector<int> startLines;  // of the elements open in the parser, for their ends

    // ReleasePassedText's region, and its whole pages not given back yet.
    uintptr_t regionBegin = 0, regionEnd = 0, releaseFrom = 0, releaseEnd = 0;
    TReadProgress* progress = nullptr;

    ~Reader() {
        if (ctxt) xmlFreeParserCtxt(ctxt);
    }

    int ParserLine() const { return ctxt && ctxt->input ? ctxt->input->line : 0; }

    void Stop(std::string message) {
        if (error.empty()) {
            error = std::move(message);
            errorLine = ParserLine();
        }
        xmlStopParser(ctxt);
    }

    std::string_view TextOf(const Event& e) const { return std::string_view(chars).substr(e.textBegin, e.textSize); }
    std::string_view ValueOf(const Attr& a) const { return std::string_view(chars).substr(a.valueBegin, a.valueSize); }

    void KeepAttr(const xmlChar* localName, const xmlChar* prefix, bool declaration, const char* value, size_t size) {
        attrs.push_back({localName, prefix, declaration, static_cast<uint32_t>(chars.size()), static_cast<uint32_t>(size)});
        chars.append(value, size);
    }

    // ---- what the parser reports
    static void OnStart(void* self, const xmlChar* localName, const xmlChar* prefix, const xmlChar* /*uri*/,
                        int nbNamespaces, const xmlChar** namespaces, int nbAttributes, int /*nbDefaulted*/,
                        const xmlChar** attributes) {
        auto* rd = static_cast<Reader*>(self);
        rd->textOpen = false;
        // The node tree's limit, which the parser itself leaves to it.
        if (rd->startLines.size() >= xmlParserMaxDepth)
            return rd->Stop("Excessive depth in document: " + std::to_string(xmlParserMaxDepth));
        Event e{Ev::Start, rd->ParserLine(), localName, prefix, static_cast<uint32_t>(rd->attrs.size()), 0, 0, 0};
        // A tag within one chunk (a tag longer than that is stopped before the parser has it whole).
        if (static_cast<size_t>(nbNamespaces) + static_cast<size_t>(nbAttributes) > xmlqueue::kMaxAttributes) {
            std::string name;
            e.AppendName(name);
            return rd->Stop(xmlqueue::TooManyAttributes(name));
        }
        // Namespace declarations first, as attributes named xmlns or xmlns:prefix.
        for (int i = 0; i < nbNamespaces; ++i) {
            const char* href = xmlqueue::Chars(namespaces[2 * i + 1]);
            rd->KeepAttr(namespaces[2 * i], nullptr, true, href, std::strlen(href));
        }
        for (int i = 0; i < nbAttributes; ++i) {
            const xmlChar* const* a = attributes + 5 * i;
            rd->KeepAttr(a[0], a[1], false, reinterpret_cast<const char*>(a[3]), static_cast<size_t>(a[4] - a[3]));
        }
        e.attrEnd = static_cast<uint32_t>(rd->attrs.size());
        rd->events.push_back(e);
        rd->startLines.push_back(e.line);
    }
    static void OnEnd(void* self, const xmlChar* localName, const xmlChar* prefix, const xmlChar* /*uri*/) {
        auto* rd = static_cast<Reader*>(self);
        rd->textOpen = false;
        int line = rd->ParserLine();
        if (!rd->startLines.empty()) {
            line = rd->startLines.back();
            rd->startLines.pop_back();
        }
        rd->events.push_back({Ev::End, line, localName, prefix, 0, 0, 0, 0});
    }
    // A text reported in several calls (entity references, chunk ends) is one
    // text, as in a node tree; a comment or a CDATA section between two ends it.
    static void OnCharacters(void* self, const xmlChar* ch, int len) {
        auto* rd = static_cast<Reader*>(self);
        if (!rd->textOpen) {
            const auto at = static_cast<uint32_t>(rd->chars.size());
            rd->events.push_back({Ev::Text, rd->ParserLine(), nullptr, nullptr, 0, 0, at, 0});
            rd->textOpen = true;
        }
        // The node tree's limit on one text (an empty text left behind reads as blanks).
        Event& e = rd->events.back();
        if (e.textSize + static_cast<size_t>(len) > XML_MAX_TEXT_LENGTH) return rd->Stop("xmlSAX2Characters: huge text node");
        rd->chars.append(reinterpret_cast<const char*>(ch), static_cast<size_t>(len));
        e.textSize += static_cast<uint32_t>(len);
    }
    static void OnCData(void* self, const xmlChar* ch, int len) {
        auto* rd = static_cast<Reader*>(self);
        rd->textOpen = false;
        OnCharacters(self, ch, len);
        rd->textOpen = false;
    }
    static void OnOther(void* self, const xmlChar*, const xmlChar*) { static_cast<Reader*>(self)->textOpen = false; }
    static void OnComment(void* self, const xmlChar*) { static_cast<Reader*>(self)->textOpen = false; }
    static void OnDoctype(void* self, const xmlChar*, const xmlChar*, const xmlChar*) {
        // Production documents have none; refusing it keeps entity definitions
        // (and their expansion) out altogether.
        static_cast<Reader*>(self)->Stop("document type declarations are not allowed");
    }
    static void OnError(void* self, xmlErrorPtr e) {
        auto* rd = static_cast<Reader*>(self);
        if (!e || e->level < XML_ERR_ERROR || !rd->error.empty()) return;
        rd->error = e->message ? e->message : "XML error";
        while (!rd->error.empty() && (rd->error.back() == '\n' || rd->error.back() == ' ')) rd->error.pop_back();
        rd->errorLine = e->line;
    }

    bool Start(const std::string& docName) {
        xmlSAXHandler sax;
        std::memset(&sax, 0, sizeof sax);
        sax.initialized = XML_SAX2_MAGIC;
        sax.startElementNs = OnStart;
        sax.endElementNs = OnEnd;
        sax.characters = OnCharacters;
        sax.cdataBlock = OnCData;
        sax.comment = OnComment;
        sax.processingInstruction = OnOther;
        sax.internalSubset = OnDoctype;
        sax.externalSubset = OnDoctype;
        sax.serror = OnError;
        ctxt = xmlCreatePushParserCtxt(&sax, this, nullptr, 0, docName.empty() ? nullptr : docName.c_str());
        if (!ctxt) return false;
        xmlCtxtUseOptions(ctxt, xmlqueue::kParseOptions);
        // UTF-8 whatever the document declares (the options ignore its
        // declaration), taken as it is: a converter named UTF-8 would copy
        // every chunk once more.
        xmlSwitchEncoding(ctxt, XML_CHAR_ENCODING_UTF8);
        return true;
    }

    // Gives back the region's whole pages before `passed`, eight megabytes
    // at a time, and what is left when the end is reached. Each step ends at
    // a huge page's border: a large text lies in huge pages, and giving back
    // part of one splits it, which cost a fifth of the read.
    void ReleaseUpTo(uintptr_t passed) {
        constexpr uintptr_t kHuge = uintptr_t{2} << 20;
        constexpr uintptr_t kStep = uintptr_t{8} << 20;
        if (releaseEnd <= releaseFrom || passed <= releaseFrom) return;
        const bool atEnd = passed >= releaseEnd;
        const uintptr_t to = atEnd ? releaseEnd : passed & ~(kHuge - 1);
        if (!atEnd && to < releaseFrom + kStep) return;
        madvise(reinterpret_cast<void*>(releaseFrom), to - releaseFrom, MADV_DONTNEED);
        releaseFrom = to;
    }

    // Moves the events from the cursor's own on, with their texts and
    // attributes, to the front, in place: the storage is kept for the next
    // chunk's events.
    void Compact() {
        const size_t keepFrom = head > 0 ? head - 1 : 0;
        if (keepFrom == 0) return;  // nothing taken yet: all of it stays where it is
        size_t charsTo = 0, attrsTo = 0;
        // Kept data lies in the order of the events, so every move is towards the front.
        auto move = [&](uint32_t& begin, uint32_t size) {
            if (begin != charsTo) std::memmove(chars.data() + charsTo, chars.data() + begin, size);
            begin = static_cast<uint32_t>(charsTo);
            charsTo += size;
        };
        for (size_t i = keepFrom; i < events.size(); ++i) {
            Event e = events[i];
            if (e.type == Ev::Text) {
                move(e.textBegin, e.textSize);
            } else if (e.type == Ev::Start) {
                const auto begin = static_cast<uint32_t>(attrsTo);
                for (uint32_t k = e.attrBegin; k < e.attrEnd; ++k) {
                    Attr a = attrs[k];
                    move(a.valueBegin, a.valueSize);
                    attrs[attrsTo++] = a;
                }
                e.attrBegin = begin;
                e.attrEnd = static_cast<uint32_t>(attrsTo);
            }
            events[i - keepFrom] = e;
        }
        events.resize(events.size() - keepFrom);
        chars.resize(charsTo);
        attrs.resize(attrsTo);
        head -= keepFrom;
    }

    // The attributes of a start tag, counted as its text arrives.
    struct TagCount {
        size_t attributes = 0;
        char quote = 0;  // inside a value quoted with it
        bool closed = false;
        void Add(std::string_view text) {
            for (size_t i = 0; i < text.size() && !closed; ++i) {
                const char c = text[i];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '=') {
                    ++attributes;
                } else if (c == '>') {
                    closed = true;
                }
            }
        }
    };
    // The start tag the parser waits to complete: libxml2 checks an element's
    // attributes for duplicates pairwise once its tag is whole, which takes
    // time with the square of their number.
    struct PendingTag {
        uint64_t at = UINT64_MAX;  // where the tag starts in the whole input
        size_t counted = 0;        // of its bytes the parser holds
        TagCount count;
    } tag;

    // Whether the start tag the parser waits on, if any, stays within the
    // limit once `next` is given to it; stops the parser when not.
    bool TagWithinLimit(std::string_view next) {
        const xmlParserInputPtr in = ctxt->input;
        if (!in || !in->cur || in->cur >= in->end || in->cur[0] != '<') return true;
        const std::string_view held(reinterpret_cast<const char*>(in->cur), static_cast<size_t>(in->end - in->cur));
        const char second = held.size() > 1 ? held[1] : next.empty() ? '/' : next[0];
        if (second == '/' || second == '!' || second == '?') return true;
        const uint64_t at = static_cast<uint64_t>(in->consumed) + static_cast<uint64_t>(in->cur - in->base);
        if (tag.at != at) tag = PendingTag{at, 0, {}};
        tag.count.Add(held.substr(std::min(tag.counted, held.size())));
        tag.counted = held.size();
        TagCount withNext = tag.count;
        withNext.Add(next);
        if (withNext.attributes <= xmlqueue::kMaxAttributes) return true;
        std::string name(held.substr(1, 200));
        name += next.substr(0, 200);
        name.resize(std::min({name.find_first_of(" \t\r\n/>"), name.size(), size_t{200}}));
        Stop(xmlqueue::TooManyAttributes(name));
        return false;
    }

    // Gives the parser the next chunk of text, or tells it the text has ended.
    void Feed() {
        constexpr size_t kChunk = size_t{64} << 10;
        Compact();
        if (piece < pieces.size()) {
            const std::string_view p = pieces[piece];
            const size_t take = std::min(kChunk, p.size() - offset);
            if (!TagWithinLimit(p.substr(offset, take))) {
                finished = true;
                return;
            }
            xmlParseChunk(ctxt, p.data() + offset, static_cast<int>(take), 0);
            offset += take;
            // libxml2 keeps its own copy of what it was given.
            const auto at = reinterpret_cast<uintptr_t>(p.data());
            if (at >= regionBegin && at + p.size() <= regionEnd) ReleaseUpTo(at + offset);
            if (progress) progress->Add(take);
            if (offset == p.size()) {
                ++piece;
                offset = 0;
            }
        } else {
            xmlParseChunk(ctxt, nullptr, 0, 1);
            finished = true;
        }
        // After a fault the parser reports nothing more: what it reported
        // before is read, then the fault.
        if (ctxt->wellFormed == 0 || ctxt->disableSAX || ctxt->instate == XML_PARSER_EOF) finished = true;
    }

    // Whether the event at `at` (counted from `head`) is there to be taken,
    // feeding the parser until it is; false at the end of what was reported.
    bool Have(size_t at) {
        for (;;) {
            const size_t i = head + at;
            const bool complete = i < events.size() && !(i + 1 == events.size() && textOpen);
            if (complete || (finished && i < events.size())) return true;
            if (finished) return false;
            Feed();
        }
    }
};
