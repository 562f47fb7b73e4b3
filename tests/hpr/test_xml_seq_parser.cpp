#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hpr/Errors.h"
#include "hpr/XmlSeqParser.h"

namespace {

std::string Next(TXMLSeqParser& p) {
    std::string name;
    return p.GoToNextChildElement(name) ? name : "<false>";
}

std::string Path(const TXMLSeqParser& p) {
    std::string s;
    for (const auto& n : p.OpenPath()) s += "/" + n;
    return s;
}

std::string ErrorOf(const std::string& doc) {
    try {
        TXMLSeqParser p(doc, "doc.hpr");
        std::string name;
        while (p.GoToNextChildElement(name) || !p.OpenPath().empty()) {
        }
        p.ReadToEnd();
    } catch (const EReadError& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(XMLSeqParser, GoToNextChildElementStepsInAndConsumesOneEndPerFalse) {
    const std::string doc = "<r>\n  <a>\n    <b>text</b>\n    <c/>\n  </a>\n  <d>only text</d>\n  <e/>\n</r>";
    TXMLSeqParser p(doc);
    EXPECT_TRUE(p.GoToPath("r"));
    EXPECT_EQ(Path(p), "/r");
    EXPECT_EQ(Next(p), "a");
    EXPECT_EQ(Next(p), "b");  // right after a start: into that element
    EXPECT_EQ(Next(p), "<false>");  // b holds only text: its end
    EXPECT_EQ(Path(p), "/r/a");
    EXPECT_EQ(Next(p), "c");
    EXPECT_EQ(Next(p), "<false>");  // the empty element's own end
    EXPECT_EQ(Path(p), "/r/a");
    EXPECT_EQ(Next(p), "<false>");  // end of a
    EXPECT_EQ(Next(p), "d");
    EXPECT_EQ(Next(p), "<false>");
    EXPECT_EQ(Next(p), "e");
    EXPECT_EQ(Next(p), "<false>");
    EXPECT_EQ(Next(p), "<false>");  // end of r
    EXPECT_EQ(Path(p), "");
    EXPECT_EQ(Next(p), "<false>");  // end of the document
}

TEST(XMLSeqParser, GoToPathParentSkipsRestOfInnermostElement) {
    const std::string doc = "<r><a><b><x/></b><c>1</c></a><d/><e><f/></e></r>";
    TXMLSeqParser p(doc);
    EXPECT_EQ(Next(p), "r");
    EXPECT_EQ(Next(p), "a");
    EXPECT_EQ(Next(p), "b");
    EXPECT_TRUE(p.GoToPath(".."));  // b unread: passed over whole
    EXPECT_EQ(Path(p), "/r/a");
    EXPECT_EQ(Next(p), "c");
    EXPECT_TRUE(p.GoToPath(".."));
    EXPECT_TRUE(p.GoToPath(".."));  // rest of a, partly read
    EXPECT_EQ(Path(p), "/r");
    EXPECT_EQ(Next(p), "d");
    EXPECT_TRUE(p.GoToPath(".."));  // the empty element
    EXPECT_EQ(Path(p), "/r");
    EXPECT_EQ(Next(p), "e");
    EXPECT_EQ(Next(p), "f");
    EXPECT_TRUE(p.GoToPath("r"));  // already there? no: path is /r/e/f
    EXPECT_EQ(Path(p), "/r");
    EXPECT_TRUE(p.GoToPath("r"));  // at once
    EXPECT_TRUE(p.GoToPath(".."));
    EXPECT_EQ(Path(p), "");
    EXPECT_FALSE(p.GoToPath("r/a"));  // end of the document
}

TEST(XMLSeqParser, GoToPathStopsAtStartOfElement) {
    const std::string doc = "<?xml version=\"1.0\"?>\n<!-- c -->\n<HarvestedProduction x=\"1\"><H/></HarvestedProduction>";
    TXMLSeqParser p(doc);
    EXPECT_TRUE(p.GoToPath("HarvestedProduction"));
    TXMLNode* node = nullptr;
    bool isOpen = false;
    ASSERT_TRUE(p.ReadNextChildElementHeader(node, isOpen));  // the root itself, attributes unread so far
    EXPECT_EQ(node->NodeName(), "HarvestedProduction");
    EXPECT_EQ(node->GetAttribute("x"), "1");
    EXPECT_TRUE(isOpen);
    EXPECT_EQ(Next(p), "H");

    TXMLSeqParser q("<other><HarvestedProduction/></other>");
    EXPECT_FALSE(q.GoToPath("HarvestedProduction"));
}

TEST(XMLSeqParser, ReadNextChildNodeReadsWholeElement) {
    const std::string doc =
        "<r><s><k a=\"1\" b=\"two\">  12 </k>\n<v p=\"0\"><![CDATA[x<y]]>&amp;z<i>in</i> <!-- no --></v><w/></s><t>9</t></r>";
    TXMLSeqParser p(doc);
    EXPECT_EQ(Next(p), "r");
    EXPECT_EQ(Next(p), "s");
    TXMLNode* n = nullptr;
    bool isOpen = false;
    ASSERT_TRUE(p.ReadNextChildElementHeader(n, isOpen));
    EXPECT_EQ(n->NodeName(), "s");
    // Inside s but not at a start: the next complete element.
    ASSERT_TRUE(p.ReadNextChildNode(n));
    EXPECT_EQ(n->NodeName(), "k");
    EXPECT_EQ(n->GetText(), "  12 ");  // whitespace inside text with other characters stays
    EXPECT_EQ(n->GetAttribute("b"), "two");
    EXPECT_EQ(n->GetAttribute("missing"), "");
    EXPECT_EQ(n->GetChildCount(), 1);
    EXPECT_EQ(Next(p), "v");
    ASSERT_TRUE(p.ReadNextChildNode(n));  // at the start: that element
    EXPECT_EQ(n->NodeName(), "v");
    EXPECT_EQ(n->GetText(), "x<y&zin");
    ASSERT_EQ(n->GetChildNodes().GetCount(), 3);  // CDATA, text, element; blank text dropped
    EXPECT_EQ(n->GetChildNodes().Get(2)->NodeName(), "i");
    EXPECT_EQ(n->GetChildNodes().Get(2)->GetText(), "in");
    EXPECT_EQ(n->GetChildNodes().Get(0)->NodeType(), TXMLNode::Kind::Text);
    ASSERT_TRUE(p.ReadNextChildNode(n));
    EXPECT_EQ(n->NodeName(), "w");
    EXPECT_EQ(n->GetChildCount(), 0);
    EXPECT_EQ(n->GetText(), "");
    // At the end of s: no node, and the end stays for the next step.
    EXPECT_FALSE(p.ReadNextChildNode(n));
    EXPECT_EQ(Path(p), "/r/s");
    EXPECT_EQ(Next(p), "<false>");
    EXPECT_EQ(Next(p), "t");
    ASSERT_TRUE(p.ReadNextChildNode(n));
    EXPECT_EQ(n->GetText(), "9");
    EXPECT_EQ(Path(p), "/r");
}

TEST(XMLSeqParser, HeaderAndSkipLeaveTheCursorWhereTheReaderExpects) {
    const std::string doc = "<r><c pos=\"B\"><x>1</x><y>2</y></c><e pos=\"A\"/><g><h/></g><m/><n>t</n><z/></r>";
    TXMLSeqParser p(doc);
    EXPECT_EQ(Next(p), "r");
    EXPECT_EQ(Next(p), "c");
    TXMLNode* n = nullptr;
    bool isOpen = false;
    ASSERT_TRUE(p.ReadNextChildElementHeader(n, isOpen));
    EXPECT_TRUE(isOpen);
    EXPECT_EQ(n->GetAttribute("pos"), "B");
    EXPECT_EQ(n->GetChildCount(), 0);
    EXPECT_EQ(Path(p), "/r/c");  // inside c
    ASSERT_TRUE(p.ReadNextChildNode(n));
    EXPECT_EQ(n->GetText(), "1");
    EXPECT_TRUE(p.GoToPath(".."));
    EXPECT_EQ(Path(p), "/r");
    // An empty element is closed by reading its start tag.
    ASSERT_TRUE(p.ReadNextChildElementHeader(n, isOpen));
    EXPECT_EQ(n->NodeName(), "e");
    EXPECT_FALSE(isOpen);
    EXPECT_EQ(Path(p), "/r");
    // Skip: at a start, of an element with content, of an empty one, and of the next element.
    EXPECT_EQ(Next(p), "g");
    EXPECT_TRUE(p.SkipNextChildNode());
    EXPECT_EQ(Next(p), "m");
    EXPECT_TRUE(p.SkipNextChildNode());
    EXPECT_EQ(Path(p), "/r");
    EXPECT_TRUE(p.SkipNextChildNode());  // n, not yet reported
    EXPECT_EQ(Next(p), "z");
}

TEST(XMLSeqParser, SkipDoesNotDisturbTheNodeReadLast) {
    TXMLSeqParser p("<r><a>x</a><b><c/></b><d/></r>");
    EXPECT_EQ(Next(p), "r");
    EXPECT_EQ(Next(p), "a");
    TXMLNode* n = nullptr;
    ASSERT_TRUE(p.ReadNextChildNode(n));
    EXPECT_EQ(Next(p), "b");
    EXPECT_TRUE(p.SkipNextChildNode());
    EXPECT_TRUE(p.GoToPath("r"));
    EXPECT_EQ(Next(p), "d");
    EXPECT_EQ(n->NodeName(), "a");
    EXPECT_EQ(n->GetChildCount(), 1);
}

TEST(XMLSeqParser, WhitespaceOnlyTextIsNotKept) {
    TXMLSeqParser p("<r>\n  <a>  \n </a>\t<b> x </b>  </r>");
    EXPECT_EQ(Next(p), "r");
    TXMLNode* n = nullptr;
    ASSERT_TRUE(p.ReadNextChildNode(n));
    ASSERT_EQ(n->GetChildCount(), 2);
    EXPECT_EQ(n->GetChildNodes().Get(0)->GetChildCount(), 0);
    EXPECT_EQ(n->GetChildNodes().Get(0)->GetText(), "");
    EXPECT_EQ(n->GetChildNodes().Get(1)->GetText(), " x ");
}

TEST(XMLSeqParser, NamespacesAndForcedUtf8) {
    // The declared encoding is overridden: the text is UTF-8.
    const std::string doc =
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r xmlns=\"urn:x\"><n>S\xC3\xA5gt\xC3\xB8mmer</n></r>";
    TXMLSeqParser p(doc);
    EXPECT_EQ(Next(p), "r");
    EXPECT_EQ(Next(p), "n");
    TXMLNode* n = nullptr;
    ASSERT_TRUE(p.ReadNextChildNode(n));
    EXPECT_EQ(n->NodeName(), "n");
    EXPECT_EQ(n->GetText(), "S\xC3\xA5gt\xC3\xB8mmer");
}

TEST(XMLSeqParser, TextEndsAtFirstNul) {
    const std::string doc = std::string("<r><a>1</a></r>\0garbage<<", 24);
    TXMLSeqParser p(doc);
    EXPECT_EQ(Next(p), "r");
    EXPECT_EQ(Next(p), "a");
    EXPECT_EQ(Next(p), "<false>");
    EXPECT_EQ(Next(p), "<false>");
    EXPECT_EQ(Next(p), "<false>");
}

TEST(XMLSeqParser, MalformedDocumentsNameTheLine) {
    struct Case {
        std::string doc;
        std::string expected;
    };
    const Case cases[] = {
        {"<r>\n<a>\n</b>\n</r>", "line 3"},
        {"<r>\n<a>1</a>\n<a>2", "doc.hpr"},           // truncated
        {"<r>\n<a x=\"1\" x=\"2\"/></r>", "line 2"},  // duplicate attribute
        {"\x01\x02\xff\xfe binary", "malformed XML"},
        {"", "malformed XML"},
        {"<r>&undefined;</r>", "line 1"},
    };
    for (const auto& c : cases) {
        const std::string err = ErrorOf(c.doc);
        EXPECT_NE(err.find(c.expected), std::string::npos) << c.doc << " -> " << err;
        EXPECT_NE(err.find("doc.hpr"), std::string::npos) << err;
    }
}

TEST(XMLSeqParser, EntitiesAndDtdsNeverExpandOrLoad) {
    std::string bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n";
    bomb += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n";
    for (int i = 2; i <= 9; ++i) {
        bomb += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) bomb += "&lol" + std::to_string(i - 1) + ";";
        bomb += "\">\n";
    }
    bomb += "]>\n<lolz>&lol9;</lolz>";
    const std::string external =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY ext SYSTEM \"file:///etc/passwd\">]>\n<r>&ext;</r>";
    const std::string network = "<?xml version=\"1.0\"?>\n<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/x.dtd\">\n<r/>";
    for (const std::string& doc : {bomb, external, network}) {
        const auto start = std::chrono::steady_clock::now();
        const std::string err = ErrorOf(doc);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_NE(err.find("doc.hpr"), std::string::npos) << err;
        EXPECT_EQ(err.find("root:"), std::string::npos) << err;
        EXPECT_NE(err.find("line 2: document type declarations are not allowed"), std::string::npos) << err;
    }
}

// What the parser reports in its own words is said in this program's.
TEST(XMLSeqParser, FaultsAreReportedInTheProgramsWords) {
    const std::string deep = "<r>" + [] {
        std::string s;
        for (int i = 0; i < 300; ++i) s += "<a>";
        for (int i = 0; i < 300; ++i) s += "</a>";
        return s;
    }() + "</r>";
    // An element with `n` attributes, one to a line when `lines`.
    const auto many = [](const std::string& name, int n, bool lines) {
        std::string s = "<" + name;
        for (int i = 0; i < n; ++i) s += (lines ? "\n" : " ") + ("a" + std::to_string(i)) + "='>'";
        return s + "/>";
    };
    const std::string tooMany = "the document exceeds a limit of the XML parser: element <";
    const struct {
        std::string doc;
        std::string expected;  // the end of the message
    } cases[] = {
        {"<r><a>1</a></r>x", "line 1: there is content after the end of the document"},
        {"<r><a>1</a></r>\n<!-- c -->\n<r/>", "line 3: there is content after the end of the document"},
        {"<r>\n<a>1</a>\n</r>\n</r>", "line 4: there is content after the end of the document"},
        {deep, "the document exceeds a limit of the XML parser: elements are nested too deeply"},
        {"<r>" + std::string(11 << 20, 'x') + "</r>", "the document exceeds a limit of the XML parser: a text is too long"},
        {"<r><" + std::string(60000, 'n') + "/></r>", "the document exceeds a limit of the XML parser: a name is too long"},
        // Within one chunk of the parser's input, and over many (stopped before the parser has the tag whole).
        {"<r>\n" + many("a", 1001, false) + "</r>", "line 2: " + tooMany + "a> has more than 1000 attributes"},
        {"<r xmlns:p='u'>\n\n" + many("p:a", 400000, true) + "</r>", "line 3: " + tooMany + "p:a> has more than 1000 attributes"},
    };
    for (const auto& c : cases) {
        const std::string err = ErrorOf(c.doc);
        EXPECT_TRUE(err.size() >= c.expected.size() && err.compare(err.size() - c.expected.size(), c.expected.size(),
                                                                   c.expected) == 0)
            << c.doc.substr(0, 60) << " -> " << err;
        EXPECT_EQ(err.find("XML_PARSE"), std::string::npos) << err;
    }
    EXPECT_EQ(ErrorOf("<r>" + many("a", 1000, true) + "</r>"), "");
    // Blanks, comments and processing instructions may follow the document.
    EXPECT_EQ(ErrorOf("<r><a>1</a></r>\n <!-- end --> <?pi x?>\n"), "");
}

// The values of an element's children without its node tree: the same
// children, attributes and texts the tree gives, and the cursor where the
// tree read leaves it.
TEST(XMLSeqParser, ChildValuesAreThoseOfTheNodeTree) {
    const std::string doc =
        "<r><s>lead<v k=\"a\" p=\"1\">10</v>\n  <v p=\"2\" k=\"b\" p2=\"x\"> 2<i>0</i><!-- c -->3 </v><v/>"
        "<w k=\"\"></w>tail</s><after/></r>";
    std::vector<std::string> tree;
    {
        TXMLSeqParser p(doc);
        ASSERT_TRUE(p.GoToPath("r/s"));
        TXMLNode* n = nullptr;
        ASSERT_TRUE(p.ReadNextChildNode(n));
        const TXMLChildNodeList& c = n->GetChildNodes();
        for (int i = 0; i < c.GetCount(); ++i)
            tree.push_back(std::to_string(i) + "|" + c.Get(i)->GetAttribute("k") + "|" + c.Get(i)->GetAttribute("p") +
                           "|" + c.Get(i)->GetText());
        EXPECT_EQ(Next(p), "after");
    }
    TXMLSeqParser p(doc);
    ASSERT_TRUE(p.GoToPath("r/s"));
    std::vector<std::string> values;
    ASSERT_TRUE(p.ReadNextChildValues("k", "p", [&](int i, const std::string& k, const std::string& v, const std::string& t) {
        values.push_back(std::to_string(i) + "|" + k + "|" + v + "|" + t);
    }));
    EXPECT_EQ(values, tree);
    EXPECT_EQ(values.size(), 6u);
    EXPECT_EQ(values[2], "2|b|2| 203 ");
    EXPECT_EQ(Next(p), "after");
    EXPECT_EQ(Path(p), "/r/after");
}

// A text given back as the parser passes it: every element is still read, in
// one piece or in several, and the pages behind the parser read as zeros.
TEST(XMLSeqParser, PassedTextIsGivenBackWhileEveryElementIsRead) {
    constexpr int kItems = 300000;  // about 8 MB: several release steps
    std::string body;
    for (int i = 0; i < kItems; ++i) body += "<v n=\"" + std::to_string(i) + "\">" + std::to_string(i % 977) + "</v>\n";
    for (bool pieces : {false, true}) {
        std::string text = pieces ? body : "<r>\n" + body + "</r>\n";
        std::unique_ptr<TXMLSeqParser> p =
            pieces ? std::make_unique<TXMLSeqParser>(std::vector<std::string_view>{"<r>", text, "</r>"}, "doc")
                   : std::make_unique<TXMLSeqParser>(text, "doc");
        p->ReleasePassedText(text);
        ASSERT_EQ(Next(*p), "r");
        TXMLNode* node = nullptr;
        bool isOpen = false;
        ASSERT_TRUE(p->ReadNextChildElementHeader(node, isOpen));
        int count = 0;
        long long sum = 0;
        while (p->ReadNextChildNode(node)) {
            if (node->GetAttribute("n") != std::to_string(count))
                FAIL() << "item " << count << (pieces ? ", pieces" : "");
            sum += std::stoi(node->GetText());
            ++count;
        }
        p->ReadToEnd();
        long long expected = 0;
        for (int i = 0; i < kItems; ++i) expected += i % 977;
        EXPECT_EQ(count, kItems) << (pieces ? "pieces" : "one text");
        EXPECT_EQ(sum, expected) << (pieces ? "pieces" : "one text");
        // The first half of the text is given back.
        const std::string_view half = std::string_view(text).substr(65536, text.size() / 2);
        EXPECT_EQ(half.find_first_not_of('\0'), std::string_view::npos) << (pieces ? "pieces" : "one text");
    }
}

// The parser takes the text a stretch at a time: a text, an attribute or a
// tag across the border between two stretches reads as if it were whole, and
// a comment or CDATA section still parts two texts as a node tree has them.
TEST(XMLSeqParser, TextsAcrossTheParsersStretchesAreWhole) {
    std::string longText;
    for (int i = 0; i < 20000; ++i) longText += (i % 500 == 0) ? "&amp;" : std::to_string(i % 10);
    const std::string expected = [&] {
        std::string s = longText;
        for (size_t at; (at = s.find("&amp;")) != std::string::npos;) s.replace(at, 5, "&");
        return s;
    }();
    std::string doc = "\xEF\xBB\xBF<r>";  // a byte order mark before the root
    for (int i = 0; i < 40; ++i) doc += "<t n=\"" + std::string(3000 + i, 'a') + "\">" + longText + "</t>";
    doc += "<m>a<!-- c -->b<![CDATA[<c>]]></m></r>";
    TXMLSeqParser p(doc, "doc");
    TXMLNode* n = nullptr;
    bool isOpen = false;
    ASSERT_TRUE(p.ReadNextChildElementHeader(n, isOpen));
    EXPECT_EQ(n->NodeName(), "r");
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(p.ReadNextChildNode(n));
        ASSERT_EQ(n->GetChildCount(), 1) << i;
        EXPECT_EQ(n->GetText(), expected) << i;
        EXPECT_EQ(n->GetAttribute("n"), std::string(3000 + i, 'a')) << i;
    }
    ASSERT_TRUE(p.ReadNextChildNode(n));
    ASSERT_EQ(n->GetChildCount(), 3);
    EXPECT_EQ(n->GetChildNodes().Get(0)->GetText(), "a");
    EXPECT_EQ(n->GetChildNodes().Get(1)->GetText(), "b");
    EXPECT_EQ(n->GetChildNodes().Get(2)->GetText(), "<c>");
    p.ReadToEnd();
}
