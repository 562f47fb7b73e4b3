#pragma once
// Sequential XML cursor over libxml2's SAX parser.
//
// The production-file reader walks a document with a handful of cursor
// operations whose exact consumption of element ends decides which element
// the next operation sees:
//   - an element is open from the moment its start is reported until its end
//     has been read (an empty element <a/> gets an end of its own);
//   - GoToNextChildElement reports the next element start (the element is then
//     open, attributes and content unread), or reads one element end and
//     returns false;
//   - ReadNextChildNode reads a whole element as a node tree;
//   - whitespace-only text is dropped, so child lists hold elements and
//     non-blank text only.
// DTDs are never loaded and entities never expanded from outside: nothing in a
// document reaches the network or the file system.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TXMLNode;
class TReadProgress;

// Child nodes of a node (attributes are not among them).
class TXMLChildNodeList {
public:
    int GetCount() const { return static_cast<int>(items_.size()); }
    TXMLNode* Get(int i) const { return items_.at(static_cast<size_t>(i)); }

private:
    friend class TXMLSeqParser;
    friend class TXMLNode;
    std::vector<TXMLNode*> items_;
};

class TXMLNode {
public:
    enum class Kind { Element, Text };

    Kind NodeType() const { return kind_; }
    const std::string& NodeName() const { return name_; }
    // Element: all text below it at any depth, in document order. Text: its value.
    std::string GetText() const;
    // The attribute's value, or "" when the node has none of that name.
    const std::string& GetAttribute(std::string_view name) const;
    bool HasAttribute(std::string_view name) const;
    const TXMLChildNodeList& GetChildNodes() const { return children_; }
    int GetChildCount() const { return children_.GetCount(); }

private:
    friend class TXMLSeqParser;
    void AppendText(std::string& out) const;
    void Reset(Kind kind);

    Kind kind_ = Kind::Element;
    std::string name_;   // element name; empty for text
    std::string value_;  // text value; for an element, its own direct text is in text children
    std::vector<std::pair<std::string, std::string>> attrs_;
    size_t attrCount_ = 0;  // attrs_ keeps its storage between reads
    TXMLChildNodeList children_;
};

class TXMLSeqParser {
public:
    // Parses `text` (UTF-8, read as UTF-8 whatever its declaration says) up to
    // its first NUL character. The text must outlive the parser. `docName`
    // names the document in error messages.
    explicit TXMLSeqParser(std::string_view text, std::string docName = {});
    // The document as the concatenation of `pieces` (non-empty, without NUL
    // characters), which must outlive the parser: a part of a document read
    // with the start tags around it, without copying it.
    TXMLSeqParser(std::vector<std::string_view> pieces, std::string docName);
    ~TXMLSeqParser();
    TXMLSeqParser(const TXMLSeqParser&) = delete;
    TXMLSeqParser& operator=(const TXMLSeqParser&) = delete;

    // "A/B/C" (absolute, from the root) or ".." (parent of the innermost open element).
    bool GoToPath(std::string_view path);
    bool GoToNextChildElement(std::string& name);
    // The node stays valid until the next read operation.
    bool ReadNextChildNode(TXMLNode*& node);
    bool ReadNextChildElementHeader(TXMLNode*& node, bool& isOpen);
    bool SkipNextChildNode();
    // Reads the next child element to its end, as ReadNextChildNode does, but
    // without building nodes: `child` is called for each node directly below
    // it (element or non-blank text), in order, with its position among them,
    // the values of its attributes `nameA` and `nameB` ("" when absent, and
    // for text) and all non-blank text below it. False when there is no child.
    using TChildVisitor =
        std::function<void(int index, const std::string& a, const std::string& b, const std::string& text)>;
    bool ReadNextChildValues(std::string_view nameA, std::string_view nameB, const TChildVisitor& child);
    // True when the element just reported by GoToNextChildElement has no
    // content (<a/>, <a></a>, or blanks only). The parser runs ahead until the
    // first thing after its start is known; the cursor does not move.
    bool PendingElementIsEmpty();

    // Reads what is left of the document, reporting any fault in it (such as
    // content after the root element) as the other operations do.
    void ReadToEnd();

    // Gives the pages of `region` (a stretch of the text or of one piece) back
    // to the system as the parser reads past them, so that a large text does
    // not stay whole while what is read from it grows. The region reads as
    // zeros afterwards: only for a text read once.
    void ReleasePassedText(std::string_view region);
    // Adds the bytes the parser takes to `progress` as it goes.
    void ReportProgressTo(TReadProgress* progress);

    // Number of open elements, and their names outermost first.
    size_t Depth() const { return depth_; }
    std::vector<std::string> OpenPath() const { return {path_.begin(), path_.begin() + static_cast<long>(depth_)}; }
    // Line of the node at the cursor (1-based), 0 when unknown.
    int Line() const;
    // Element starts the parser has reported so far.
    size_t StartsRead() const { return startsRead_; }
    // Start tags of the open elements outside the one at the cursor, outermost
    // first, each with the namespaces it declares: "<a xmlns=\"...\"><b>".
    std::string OuterStartTags() const;

private:
    enum class Ev { None, Start, End, Text, Eof };

    struct Event;

    Ev Next();  // next event; throws EReadError on malformed XML
    void Unread() { haveUnread_ = true; }
    void Consume(Ev ev);
    bool StartAhead();  // true when an element start is next (pending or after skipped text)
    const Event& Current() const;  // the event Next() returned last
    std::string_view CurrentText() const;
    bool NothingBeforeEnd();
    void ReadAttributes(TXMLNode& node);
    TXMLNode* ReadElementTree();
    TXMLNode* NewNode(TXMLNode::Kind kind);
    void SkipToDepth(size_t depth);
    [[noreturn]] void Fail();
    void Start(const char* what);

    struct Reader;
    std::unique_ptr<Reader> reader_;
    std::string docName_;
    // Names of the open elements in path_[0, depth_); the strings beyond are
    // kept for their storage.
    std::vector<std::string> path_;
    std::vector<std::string> namespaces_;  // each open element's declarations: ` xmlns="..."`
    size_t depth_ = 0;
    const std::string& Innermost() const { return path_[depth_ - 1]; }
    Ev cur_ = Ev::None;
    bool haveUnread_ = false;
    bool pendingStart_ = false;  // an element start was reported; its attributes and content are unread
    int curLine_ = 0;
    bool eof_ = false;
    bool emptyText_ = false;
    size_t startsRead_ = 0;
    int doctypeLine_ = 0;   // line of a document type declaration, which is refused
    int trailingLine_ = 0;  // line of content after the root element

    // Node pool of the last read; reused between reads.
    std::vector<std::unique_ptr<TXMLNode>> pool_;
    size_t poolUsed_ = 0;
    std::vector<TXMLNode*> stack_;  // open nodes while a tree is read
    std::string valueA_, valueB_, childText_;  // ReadNextChildValues' buffers, kept for their storage
};
