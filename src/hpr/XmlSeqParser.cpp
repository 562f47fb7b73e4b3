#include "hpr/XmlSeqParser.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "hpr/Errors.h"
#include "hpr/ReadProgress.h"
#include "hpr/XmlEventQueue.h"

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

bool IsBlank(std::string_view s) {
    for (const char c : s)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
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


// An attribute value as it must be written between double quotes.
void AppendAttributeValue(std::string& out, std::string_view value) {
    for (const char c : value) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '"': out += "&quot;"; break;
            case '\t': out += "&#9;"; break;
            case '\n': out += "&#10;"; break;
            case '\r': out += "&#13;"; break;
            default: out += c;
        }
    }
}

}  // namespace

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
    // A byte order mark says only that the text is UTF-8, which it is read as anyway.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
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
    if (!text.empty()) reader_->pieces.push_back(text);
    Start("cannot start the XML parser");
}

TXMLSeqParser::TXMLSeqParser(std::vector<std::string_view> pieces, std::string docName)
    : reader_(std::make_unique<Reader>()), docName_(std::move(docName)) {
    InstallEntityGuard();
    for (std::string_view p : pieces)
        if (!p.empty()) reader_->pieces.push_back(p);
    Start("cannot start the XML parser");
}

void TXMLSeqParser::ReleasePassedText(std::string_view region) {
    const auto kPage = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    Reader& rd = *reader_;
    rd.regionBegin = reinterpret_cast<uintptr_t>(region.data());
    rd.regionEnd = rd.regionBegin + region.size();
    rd.releaseFrom = (rd.regionBegin + kPage - 1) & ~(kPage - 1);
    rd.releaseEnd = rd.regionEnd & ~(kPage - 1);
}

void TXMLSeqParser::ReportProgressTo(TReadProgress* progress) { reader_->progress = progress; }

void TXMLSeqParser::Start(const char* what) {
    if (!reader_->Start(docName_)) throw EReadError(docName_ + (docName_.empty() ? "" : ": ") + what);
}

std::string TXMLSeqParser::OuterStartTags() const {
    // The element at the cursor is the innermost open one when its start was
    // the last thing read.
    const size_t outer = cur_ == Ev::Start && depth_ > 0 ? depth_ - 1 : depth_;
    std::string tags;
    for (size_t i = 0; i < outer; ++i) tags += "<" + path_[i] + namespaces_[i] + ">";
    return tags;
}

TXMLSeqParser::~TXMLSeqParser() = default;

// The line of the node at the cursor; the parser itself may have read ahead.
int TXMLSeqParser::Line() const {
    if (cur_ != Ev::None && cur_ != Ev::Eof && curLine_ > 0) return curLine_;
    return reader_->ParserLine();
}

void TXMLSeqParser::Fail() {
    std::string msg = docName_.empty() ? "" : docName_ + ": ";
    const int line = reader_->errorLine > 0 ? reader_->errorLine : Line();
    // libxml2 reports a document cut off inside an element as extra content;
    // with elements still open it can only be a cut.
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

const TXMLSeqParser::Event& TXMLSeqParser::Current() const { return reader_->events[reader_->head - 1]; }

std::string_view TXMLSeqParser::CurrentText() const { return reader_->TextOf(Current()); }

TXMLSeqParser::Ev TXMLSeqParser::Next() {
    if (haveUnread_) {
        haveUnread_ = false;
        return cur_;
    }
    if (eof_) return cur_ = Ev::Eof;
    if (doctypeLine_ > 0) {
        reader_->error = "document type declarations are not allowed";
        reader_->errorLine = doctypeLine_;
        Fail();
    }
    Reader& rd = *reader_;
    for (;;) {
        if (!rd.Have(0)) {
            if (!rd.error.empty() || emptyText_) Fail();
            if (depth_ > 0) {
                rd.error = "the document ends inside an element";
                Fail();
            }
            if (trailingLine_ > 0) {
                rd.error = "there is content after the end of the document";
                rd.errorLine = trailingLine_;
                Fail();
            }
            eof_ = true;
            return cur_ = Ev::Eof;
        }
        const Event& e = rd.events[rd.head++];
        curLine_ = e.line;
        if (e.type == Ev::Start) ++startsRead_;
        // Whitespace between elements is not content.
        if (e.type == Ev::Text && IsBlank(CurrentText())) continue;
        return cur_ = e.type;
    }
}

// The start or end event just returned by Next() is taken: an element opens or closes.
void TXMLSeqParser::Consume(Ev ev) {
    if (ev == Ev::Start) {
        if (depth_ == path_.size()) {
            path_.emplace_back();
            namespaces_.emplace_back();
        }
        const Event& e = Current();
        std::string& name = path_[depth_];
        name.clear();
        e.AppendName(name);
        // The element's namespace declarations, as its start tag writes them.
        std::string& ns = namespaces_[depth_];
        ns.clear();
        const Reader& rd = *reader_;
        for (uint32_t i = e.attrBegin; i < e.attrEnd; ++i) {
            const Reader::Attr& a = rd.attrs[i];
            if (!a.declaration) break;
            ns.append(" ");
            a.AppendName(ns);
            ns.append("=\"");
            AppendAttributeValue(ns, rd.ValueOf(a));
            ns.append("\"");
        }
        ++depth_;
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
    const Reader& rd = *reader_;
    const Event& e = Current();
    for (uint32_t i = e.attrBegin; i < e.attrEnd; ++i) {
        const Reader::Attr& a = rd.attrs[i];
        if (node.attrCount_ == node.attrs_.size()) node.attrs_.emplace_back();
        auto& kv = node.attrs_[node.attrCount_++];
        kv.first.clear();  // its storage is kept from read to read
        a.AppendName(kv.first);
        kv.second.assign(rd.ValueOf(a));
    }
}

// Reads the element whose start is current (and open) to its end.
TXMLNode* TXMLSeqParser::ReadElementTree() {
    TXMLNode* root = NewNode(TXMLNode::Kind::Element);
    root->name_.assign(Innermost());
    ReadAttributes(*root);
    stack_.clear();
    stack_.push_back(root);
    for (;;) {
        const Ev ev = Next();
        switch (ev) {
            case Ev::Start: {
                TXMLNode* n = NewNode(TXMLNode::Kind::Element);
                Current().AppendName(n->name_);
                ReadAttributes(*n);
                stack_.back()->children_.items_.push_back(n);
                stack_.push_back(n);
                break;
            }
            case Ev::Text: {
                TXMLNode* n = NewNode(TXMLNode::Kind::Text);
                n->value_.assign(CurrentText());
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
    const Reader& rd = *reader_;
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
                    const Event& e = Current();
                    // The first attribute of each name counts, as GetAttribute takes it.
                    bool haveA = false, haveB = false;
                    for (uint32_t i = e.attrBegin; i < e.attrEnd; ++i) {
                        const Reader::Attr& a = rd.attrs[i];
                        if (!haveA && a.NameIs(nameA)) {
                            valueA_.assign(rd.ValueOf(a));
                            haveA = true;
                        } else if (!haveB && a.NameIs(nameB)) {
                            valueB_.assign(rd.ValueOf(a));
                            haveB = true;
                        }
                    }
                }
                ++below;
                break;
            case Ev::Text: {
                if (below > 0) {
                    childText_ += CurrentText();
                    break;
                }
                ++index;
                valueA_.clear();
                valueB_.clear();
                childText_.assign(CurrentText());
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

// Whether the first thing after the element start at the cursor, blanks
// passed over, is that element's end; the cursor does not move.
bool TXMLSeqParser::NothingBeforeEnd() {
    Reader& rd = *reader_;
    for (size_t at = 0; rd.Have(at); ++at) {
        const Event& e = rd.events[rd.head + at];
        if (e.type == Ev::Text && IsBlank(rd.TextOf(e))) continue;
        return e.type == Ev::End;
    }
    return false;  // malformed inside: the next read reports it
}

bool TXMLSeqParser::ReadNextChildElementHeader(TXMLNode*& node, bool& isOpen) {
    poolUsed_ = 0;
    node = nullptr;
    isOpen = false;
    if (!StartAhead()) return false;
    node = NewNode(TXMLNode::Kind::Element);
    node->name_.assign(Innermost());
    ReadAttributes(*node);
    // An element without content is closed at once, with its end read.
    isOpen = !NothingBeforeEnd();
    if (!isOpen) {
        Next();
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

bool TXMLSeqParser::PendingElementIsEmpty() { return pendingStart_ && NothingBeforeEnd(); }
