#include "hpr/XmlSeqParser.h"

#include <libxml/parser.h>
#include <libxml/xmlreader.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "hpr/Errors.h"
#include "hpr/ReadProgress.h"

namespace {

// External entities and DTDs are never loaded, whatever a document asks for.
xmlParserInputPtr RefuseExternalEntity(const char* /*url*/, const char* /*id*/, xmlParserCtxtPtr /*ctxt*/) {
    return nullptr;
}

void InstallEntityGuard() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(RefuseExternalEntity);
    });
}

const char* Chars(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : ""; }

bool IsBlank(const char* s) {
    for (; *s; ++s)
        if (*s != ' ' && *s != '\t' && *s != '\n' && *s != '\r') return false;
    return true;
}

const std::string kEmpty;

size_t SkipBlanks(std::string_view text, size_t at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
    return at;
}

// Past the comment or processing instruction at `at`, or `at` when there is none.
size_t SkipMisc(std::string_view text, size_t at) {
    for (const auto& [open, close] : {std::pair<std::string_view, std::string_view>{"<!--", "-->"}, {"<?", "?>"}}) {
        if (text.substr(at, open.size()) != open) continue;
        const size_t end = text.find(close, at + open.size());
        return end == std::string_view::npos ? text.size() : end + close.size();
    }
    return at;
}

// Where the prolog (declaration, comments, processing instructions) ends.
size_t PrologEnd(std::string_view text) {
    size_t at = SkipBlanks(text, 0);
    for (size_t next; (next = SkipBlanks(text, SkipMisc(text, at))) != at;) at = next;
    return at;
}

// Offset of the first thing other than blanks, comments and processing
// instructions after the root element's end tag, npos when there is none;
// `rootEnd` is set just past that end tag.
size_t TrailingContent(std::string_view text, size_t& rootEnd) {
    const size_t start = PrologEnd(text);
    if (start >= text.size() || text[start] != '<') return std::string_view::npos;
    const size_t nameEnd = text.find_first_of(" \t\r\n/>", start + 1);
    if (nameEnd == std::string_view::npos) return std::string_view::npos;
    const std::string closing = "</" + std::string(text.substr(start + 1, nameEnd - start - 1));
    const size_t tag = text.rfind(closing);
    if (tag == std::string_view::npos || tag <= start) return std::string_view::npos;
    const size_t gt = SkipBlanks(text, tag + closing.size());
    if (gt >= text.size() || text[gt] != '>') return std::string_view::npos;
    rootEnd = gt + 1;
    size_t at = SkipBlanks(text, rootEnd);
    for (size_t next; (next = SkipBlanks(text, SkipMisc(text, at))) != at;) at = next;
    return at < text.size() ? at : std::string_view::npos;
}

int LineAt(std::string_view text, size_t at) {
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

// libxml2's reports of its limits, in this program's words.
std::string LimitMessage(const std::string& parserText) {
    static const std::pair<const char*, const char*> kLimits[] = {
        {"Excessive depth", "elements are nested too deeply"},
        {"huge text node", "a text is too long"},
        {"Huge input lookup", "a text or attribute value is too long"},
        {"Name too long", "a name is too long"},
        {"XML_PARSE_HUGE", "the document is too large for the XML parser"},
    };
    for (const auto& [needle, words] : kLimits)
        if (parserText.find(needle) != std::string::npos)
            return std::string("the document exceeds a limit of the XML parser: ") + words;
    return parserText;
}


// No entity substitution, no DTD loading, no network, no huge-document mode;
// the text is UTF-8 whatever its declaration says.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_COMPACT | XML_PARSE_NOWARNING |
                              XML_PARSE_IGNORE_ENC | XML_PARSE_BIG_LINES;

std::string QualifiedName(xmlNodePtr node) {
    std::string name = node->ns && node->ns->prefix ? Chars(node->ns->prefix) + std::string(":") : std::string();
    return name + Chars(node->name);
}

// An attribute value as it must be written between double quotes.
void AppendAttributeValue(std::string& out, const char* value) {
    for (; *value; ++value) {
        switch (*value) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '"': out += "&quot;"; break;
            case '\t': out += "&#9;"; break;
            case '\n': out += "&#10;"; break;
            case '\r': out += "&#13;"; break;
            default: out += *value;
        }
    }
}

}  // namespace

struct TXMLSeqParser::Reader {
    xmlTextReaderPtr r = nullptr;
    std::string error;  // first error the parser reported
    int errorLine = 0;
    // A document given in pieces, and how far the parser has taken them.
    std::vector<std::string_view> pieces;
    size_t piece = 0, offset = 0;
    // The text xmlReaderForMemory reads, null for pieces.
    const char* memoryText = nullptr;
    // ReleasePassedText's region, and its whole pages not given back yet.
    uintptr_t regionBegin = 0, regionEnd = 0, releaseFrom = 0, releaseEnd = 0;
    unsigned eventsToCheck = 0;
    TReadProgress* progress = nullptr;
    size_t consumedBefore = 0;  // of the memory text, at the last check
    ~Reader() {
        if (r) xmlFreeTextReader(r);
    }
    static void OnError(void* self, xmlErrorPtr e) {
        auto* rd = static_cast<Reader*>(self);
        if (!e || e->level < XML_ERR_ERROR || !rd->error.empty()) return;
        rd->error = e->message ? e->message : "XML error";
        while (!rd->error.empty() && (rd->error.back() == '\n' || rd->error.back() == ' ')) rd->error.pop_back();
        rd->errorLine = e->line;
    }
    static int ReadPieces(void* self, char* buffer, int len) {
        auto* rd = static_cast<Reader*>(self);
        size_t n = 0;
        while (n < static_cast<size_t>(len) && rd->piece < rd->pieces.size()) {
            const std::string_view p = rd->pieces[rd->piece];
            const size_t take = std::min(static_cast<size_t>(len) - n, p.size() - rd->offset);
            std::memcpy(buffer + n, p.data() + rd->offset, take);
            n += take;
            rd->offset += take;
            // libxml2 keeps its own copy of what it was given.
            const auto at = reinterpret_cast<uintptr_t>(p.data());
            if (at >= rd->regionBegin && at + p.size() <= rd->regionEnd) rd->ReleaseUpTo(at + rd->offset);
            if (rd->offset == p.size()) {
                ++rd->piece;
                rd->offset = 0;
            }
        }
        if (rd->progress) rd->progress->Add(n);
        return static_cast<int>(n);
    }
    static int ClosePieces(void*) { return 0; }

    // Gives back the region's whole pages before `passed`, a megabyte at a
    // time (fewer calls), and what is left when the end is reached.
    void ReleaseUpTo(uintptr_t passed) {
        static const auto kPage = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
        constexpr uintptr_t kStep = uintptr_t{1} << 20;
        if (releaseEnd <= releaseFrom || passed <= releaseFrom) return;
        const bool atEnd = passed >= releaseEnd;
        const uintptr_t to = atEnd ? releaseEnd : passed & ~(kPage - 1);
        if (!atEnd && to < releaseFrom + kStep) return;
        madvise(reinterpret_cast<void*>(releaseFrom), to - releaseFrom, MADV_DONTNEED);
        releaseFrom = to;
    }

    // The memory reader has taken the text up to what its parser consumed;
    // asked every few thousand events.
    void TakeConsumed() {
        constexpr unsigned kEventsPerCheck = 4096;
        if (!memoryText || (releaseEnd <= releaseFrom && !progress) || --eventsToCheck > 0) return;
        eventsToCheck = kEventsPerCheck;
        const long consumed = xmlTextReaderByteConsumed(r);
        if (consumed <= 0) return;
        const auto now = static_cast<size_t>(consumed);
        ReleaseUpTo(reinterpret_cast<uintptr_t>(memoryText) + now);
        if (progress && now > consumedBefore) progress->Add(now - consumedBefore);
        consumedBefore = std::max(consumedBefore, now);
    }
};

// ---- TXMLNode ---------------------------------------------------------------

void TXMLNode::Reset(Kind kind) {
    kind_ = kind;
    name_.clear();
    value_.clear();
    attrCount_ = 0;
    children_.items_.clear();
}

void TXMLNode::AppendText(std::string& out) const {
    if (kind_ == Kind::Text) {
        out += value_;
        return;
    }
    for (const TXMLNode* c : children_.items_) c->AppendText(out);
}

std::string TXMLNode::GetText() const {
    if (kind_ == Kind::Text) return value_;
    // The common case: one text child.
    if (children_.items_.size() == 1 && children_.items_[0]->kind_ == Kind::Text) return children_.items_[0]->value_;
    std::string out;
    AppendText(out);
    return out;
}

const std::string& TXMLNode::GetAttribute(std::string_view name) const {
    for (size_t i = 0; i < attrCount_; ++i)
        if (attrs_[i].first == name) return attrs_[i].second;
    return kEmpty;
}

bool TXMLNode::HasAttribute(std::string_view name) const {
    for (size_t i = 0; i < attrCount_; ++i)
        if (attrs_[i].first == name) return true;
    return false;
}

// ---- TXMLSeqParser ----------------------------------------------------------

TXMLSeqParser::TXMLSeqParser(std::string_view text, std::string docName)
    : reader_(std::make_unique<Reader>()), docName_(std::move(docName)) {
    InstallEntityGuard();
    // The text ends at its first NUL character.
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    if (text.size() > static_cast<size_t>(INT_MAX)) throw EReadError(docName_ + (docName_.empty() ? "" : ": ") +
                                                                     "the document is too large to read");
    // An empty buffer is not accepted by libxml2; give it a blank instead so the
    // result is the ordinary "no root element" error.
    static const char blank[] = " ";
    // A document type declaration is refused before the parser sees it, so
    // none of its entity definitions is ever processed.
    const size_t prologEnd = PrologEnd(text);
    if (text.substr(prologEnd, 9) == "<!DOCTYPE") doctypeLine_ = LineAt(text, prologEnd);
    // Content after the root element is reported once the root has been read,
    // so that nothing before it is lost to the parser's reading ahead.
    size_t rootEnd = 0;
    const size_t trailing = TrailingContent(text, rootEnd);
    if (trailing != std::string_view::npos) {
        trailingLine_ = LineAt(text, trailing);
        text = text.substr(0, rootEnd);
    }
    emptyText_ = text.empty();
    const char* data = text.empty() ? blank : text.data();
    const int size = text.empty() ? 1 : static_cast<int>(text.size());
    reader_->r = xmlReaderForMemory(data, size, nullptr, "UTF-8", kParseOptions);
    if (!text.empty()) reader_->memoryText = data;
    Start("cannot start the XML parser");
}

TXMLSeqParser::TXMLSeqParser(std::vector<std::string_view> pieces, std::string docName)
    : reader_(std::make_unique<Reader>()), docName_(std::move(docName)) {
    InstallEntityGuard();
    reader_->pieces = std::move(pieces);
    reader_->r = xmlReaderForIO(&Reader::ReadPieces, &Reader::ClosePieces, reader_.get(), nullptr, "UTF-8", kParseOptions);
    Start("cannot start the XML parser");
}

void TXMLSeqParser::ReleasePassedText(std::string_view region) {
    const auto kPage = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    Reader& rd = *reader_;
    rd.regionBegin = reinterpret_cast<uintptr_t>(region.data());
    rd.regionEnd = rd.regionBegin + region.size();
    rd.releaseFrom = (rd.regionBegin + kPage - 1) & ~(kPage - 1);
    rd.releaseEnd = rd.regionEnd & ~(kPage - 1);
    rd.eventsToCheck = 1;
}

void TXMLSeqParser::ReportProgressTo(TReadProgress* progress) {
    reader_->progress = progress;
    reader_->eventsToCheck = 1;
}

void TXMLSeqParser::Start(const char* what) {
    if (!reader_->r) throw EReadError(docName_ + (docName_.empty() ? "" : ": ") + what);
    xmlTextReaderSetStructuredErrorHandler(reader_->r, &Reader::OnError, reader_.get());
}

std::string TXMLSeqParser::OuterStartTags() const {
    std::vector<xmlNodePtr> outer;
    const xmlNodePtr node = xmlTextReaderCurrentNode(reader_->r);
    for (xmlNodePtr p = node ? node->parent : nullptr; p && p->type == XML_ELEMENT_NODE; p = p->parent) outer.push_back(p);
    std::string tags;
    for (auto it = outer.rbegin(); it != outer.rend(); ++it) {
        tags += "<" + QualifiedName(*it);
        for (xmlNsPtr ns = (*it)->nsDef; ns; ns = ns->next) {
            tags += ns->prefix ? " xmlns:" + std::string(Chars(ns->prefix)) : std::string(" xmlns");
            tags += "=\"";
            AppendAttributeValue(tags, Chars(ns->href));
            tags += "\"";
        }
        tags += ">";
    }
    return tags;
}

TXMLSeqParser::~TXMLSeqParser() = default;

// The line of the node at the cursor; the parser itself may have read ahead.
int TXMLSeqParser::Line() const {
    if (!reader_->r) return 0;
    if (xmlNodePtr node = xmlTextReaderCurrentNode(reader_->r)) {
        const long line = xmlGetLineNo(node);
        if (line > 0) return static_cast<int>(line);
    }
    return xmlTextReaderGetParserLineNumber(reader_->r);
}

void TXMLSeqParser::Fail() {
    std::string msg = docName_.empty() ? "" : docName_ + ": ";
    const int line = reader_->errorLine > 0 ? reader_->errorLine : Line();
    // libxml2's reader reports a document cut off inside an element as extra
    // content; with elements still open it can only be a cut.
    if (emptyText_) reader_->error = "the document is empty";
    reader_->error = LimitMessage(reader_->error);
    if (reader_->error.rfind("Extra content", 0) == 0)
        reader_->error = depth_ > 0 ? "the document ends before element <" + Innermost() + "> is closed"
                                    : "there is content after the end of the document";
    msg += "malformed XML";
    if (line > 0) msg += " at line " + std::to_string(line);
    msg += ": " + (reader_->error.empty() ? std::string("the document cannot be read") : reader_->error);
    throw EReadError(msg);
}

TXMLSeqParser::Ev TXMLSeqParser::Next() {
    if (haveUnread_) {
        haveUnread_ = false;
        return cur_;
    }
    if (syntheticEnd_) {
        syntheticEnd_ = false;
        return cur_ = Ev::End;
    }
    if (eof_) return cur_ = Ev::Eof;
    if (doctypeLine_ > 0) {
        reader_->error = "document type declarations are not allowed";
        reader_->errorLine = doctypeLine_;
        Fail();
    }
    for (;;) {
        const int rc = xmlTextReaderRead(reader_->r);
        if (rc < 0) Fail();
        reader_->TakeConsumed();
        if (rc == 0) {
            if (!reader_->error.empty()) Fail();
            if (depth_ > 0) {
                reader_->error = "the document ends inside an element";
                Fail();
            }
            if (trailingLine_ > 0) {
                reader_->error = "there is content after the end of the document";
                reader_->errorLine = trailingLine_;
                Fail();
            }
            eof_ = true;
            return cur_ = Ev::Eof;
        }
        switch (xmlTextReaderNodeType(reader_->r)) {
            case XML_READER_TYPE_ELEMENT:
                ++startsRead_;
                curEmpty_ = xmlTextReaderIsEmptyElement(reader_->r) == 1;
                return cur_ = Ev::Start;
            case XML_READER_TYPE_END_ELEMENT:
                return cur_ = Ev::End;
            case XML_READER_TYPE_TEXT:
            case XML_READER_TYPE_CDATA:
                return cur_ = Ev::Text;
            case XML_READER_TYPE_DOCUMENT_TYPE:
                // Production documents have none; refusing it keeps entity
                // definitions (and their expansion) out altogether.
                reader_->error = "document type declarations are not allowed";
                reader_->errorLine = Line();
                Fail();
            default:
                continue;  // whitespace, comments, processing instructions
        }
    }
}

// The start event just returned by Next() becomes an open element.
void TXMLSeqParser::Consume(Ev ev) {
    if (ev == Ev::Start) {
        if (depth_ == path_.size()) path_.emplace_back();
        path_[depth_++].assign(Chars(xmlTextReaderConstName(reader_->r)));
        if (curEmpty_) syntheticEnd_ = true;  // <a/> closes with an end of its own
    } else if (ev == Ev::End) {
        if (depth_ > 0) --depth_;
    }
}

bool TXMLSeqParser::GoToPath(std::string_view path) {
    if (path == "..") {
        if (depth_ == 0) return true;
        pendingStart_ = false;
        SkipToDepth(depth_ - 1);
        return cur_ != Ev::Eof;
    }
    std::vector<std::string_view> target;
    for (size_t start = 0;;) {
        const size_t slash = path.find('/', start);
        const std::string_view part = path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
        if (!part.empty()) target.push_back(part);
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    auto atTarget = [&] {
        if (depth_ != target.size()) return false;
        for (size_t i = 0; i < target.size(); ++i)
            if (path_[i] != target[i]) return false;
        return true;
    };
    if (atTarget()) return true;
    pendingStart_ = false;
    for (;;) {
        const Ev ev = Next();
        if (ev == Ev::Eof) return false;
        if (ev == Ev::Text) continue;
        Consume(ev);
        if (atTarget()) {
            pendingStart_ = ev == Ev::Start;
            return true;
        }
    }
}

// Reads events until only `depth` elements are open.
void TXMLSeqParser::SkipToDepth(size_t depth) {
    while (depth_ > depth) {
        const Ev ev = Next();
        if (ev == Ev::Eof) return;
        Consume(ev);
    }
}

bool TXMLSeqParser::GoToNextChildElement(std::string& name) {
    pendingStart_ = false;
    for (;;) {
        const Ev ev = Next();
        switch (ev) {
            case Ev::Start:
                Consume(ev);
                pendingStart_ = true;
                name = Innermost();
                return true;
            case Ev::End:
                Consume(ev);
                name.clear();
                return false;
            case Ev::Eof:
                name.clear();
                return false;
            default:
                continue;
        }
    }
}

// Moves to the start of the element to read: the pending one, or the next
// start before the end of the current element. The element is then open.
bool TXMLSeqParser::StartAhead() {
    if (pendingStart_) {
        pendingStart_ = false;
        return true;
    }
    for (;;) {
        const Ev ev = Next();
        if (ev == Ev::Start) {
            Consume(ev);
            return true;
        }
        if (ev == Ev::End) {
            Unread();  // the end of the current element stays for the next step
            return false;
        }
        if (ev == Ev::Eof) return false;
    }
}

TXMLNode* TXMLSeqParser::NewNode(TXMLNode::Kind kind) {
    if (poolUsed_ == pool_.size()) pool_.push_back(std::make_unique<TXMLNode>());
    TXMLNode* n = pool_[poolUsed_++].get();
    n->Reset(kind);
    return n;
}

void TXMLSeqParser::ReadAttributes(TXMLNode& node) {
    xmlTextReaderPtr r = reader_->r;
    if (xmlTextReaderMoveToFirstAttribute(r) != 1) return;
    do {
        if (node.attrCount_ == node.attrs_.size()) node.attrs_.emplace_back();
        auto& a = node.attrs_[node.attrCount_++];
        a.first.assign(Chars(xmlTextReaderConstName(r)));
        a.second.assign(Chars(xmlTextReaderConstValue(r)));
    } while (xmlTextReaderMoveToNextAttribute(r) == 1);
    xmlTextReaderMoveToElement(r);
}

// Reads the element whose start is current (and open) to its end.
TXMLNode* TXMLSeqParser::ReadElementTree() {
    TXMLNode* root = NewNode(TXMLNode::Kind::Element);
    root->name_.assign(Innermost());
    ReadAttributes(*root);
    if (curEmpty_) {
        Next();  // its end
        Consume(Ev::End);
        return root;
    }
    stack_.clear();
    stack_.push_back(root);
    xmlTextReaderPtr r = reader_->r;
    for (;;) {
        const Ev ev = Next();
        switch (ev) {
            case Ev::Start: {
                TXMLNode* n = NewNode(TXMLNode::Kind::Element);
                n->name_.assign(Chars(xmlTextReaderConstName(r)));
                ReadAttributes(*n);
                stack_.back()->children_.items_.push_back(n);
                if (!curEmpty_) stack_.push_back(n);
                break;
            }
            case Ev::Text: {
                const char* v = Chars(xmlTextReaderConstValue(r));
                if (IsBlank(v)) break;
                TXMLNode* n = NewNode(TXMLNode::Kind::Text);
                n->value_.assign(v);
                stack_.back()->children_.items_.push_back(n);
                break;
            }
            case Ev::End:
                stack_.pop_back();
                if (stack_.empty()) {
                    Consume(Ev::End);
                    return root;
                }
                break;
            default:
                reader_->error = "the document ends inside an element";
                Fail();
        }
    }
}

bool TXMLSeqParser::ReadNextChildNode(TXMLNode*& node) {
    poolUsed_ = 0;
    node = nullptr;
    if (!StartAhead()) return false;
    node = ReadElementTree();
    return true;
}

bool TXMLSeqParser::ReadNextChildValues(std::string_view nameA, std::string_view nameB, const TChildVisitor& child) {
    if (!StartAhead()) return false;
    if (curEmpty_) {
        Next();  // its end
        Consume(Ev::End);
        return true;
    }
    xmlTextReaderPtr r = reader_->r;
    int index = -1;
    size_t below = 0;  // open elements below the one read: 1 inside a child
    for (;;) {
        switch (Next()) {
            case Ev::Start:
                if (below == 0) {
                    ++index;
                    valueA_.clear();
                    valueB_.clear();
                    childText_.clear();
                    if (xmlTextReaderMoveToFirstAttribute(r) == 1) {
                        do {
                            const std::string_view name = Chars(xmlTextReaderConstName(r));
                            // The first attribute of each name counts, as GetAttribute takes it.
                            if (name == nameA && valueA_.empty()) valueA_.assign(Chars(xmlTextReaderConstValue(r)));
                            else if (name == nameB && valueB_.empty()) valueB_.assign(Chars(xmlTextReaderConstValue(r)));
                        } while (xmlTextReaderMoveToNextAttribute(r) == 1);
                        xmlTextReaderMoveToElement(r);
                    }
                    if (curEmpty_) {
                        child(index, valueA_, valueB_, childText_);
                        break;
                    }
                }
                if (!curEmpty_) ++below;
                break;
            case Ev::Text: {
                const char* v = Chars(xmlTextReaderConstValue(r));
                if (IsBlank(v)) break;
                if (below > 0) {
                    childText_ += v;
                    break;
                }
                ++index;
                valueA_.clear();
                valueB_.clear();
                childText_.assign(v);
                child(index, valueA_, valueB_, childText_);
                break;
            }
            case Ev::End:
                if (below == 0) {
                    Consume(Ev::End);
                    return true;
                }
                if (--below == 0) child(index, valueA_, valueB_, childText_);
                break;
            default:
                reader_->error = "the document ends inside an element";
                Fail();
        }
    }
}

bool TXMLSeqParser::ReadNextChildElementHeader(TXMLNode*& node, bool& isOpen) {
    poolUsed_ = 0;
    node = nullptr;
    isOpen = false;
    if (!StartAhead()) return false;
    node = NewNode(TXMLNode::Kind::Element);
    node->name_.assign(Innermost());
    ReadAttributes(*node);
    isOpen = !curEmpty_;
    if (!isOpen) {
        Next();  // an empty element is closed by reading its start tag
        Consume(Ev::End);
    }
    return true;
}

bool TXMLSeqParser::SkipNextChildNode() {
    if (!StartAhead()) return false;
    SkipToDepth(depth_ - 1);
    return true;
}

void TXMLSeqParser::ReadToEnd() {
    pendingStart_ = false;
    // The open elements are kept, so a cut names the element it ends in.
    for (Ev ev = Next(); ev != Ev::Eof; ev = Next()) Consume(ev);
}

bool TXMLSeqParser::PendingElementIsEmpty() {
    if (!pendingStart_) return false;
    if (curEmpty_) return true;
    const xmlNodePtr element = xmlTextReaderExpand(reader_->r);
    if (!element) return false;  // malformed inside: the next read reports it
    for (xmlNodePtr c = element->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE) return false;
        if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && !IsBlank(Chars(c->content)))
            return false;
    }
    return true;
}
