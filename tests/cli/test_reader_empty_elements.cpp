// An empty element the reader does not know, at any level of a document, is
// stepped over: every stem and definition after it is still read, and read
// the same.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "analysis/OpenText.h"
#include "analysis/Workspace.h"
#include "cli/HprDataJson.h"
#include "hpr/XmlSeqParser.h"
#include "hpr/ReadHpr.h"

namespace {

struct TRead {
    std::string json;
    std::vector<std::string> messages;
    std::string error;
};

TRead ReadText(std::string text) {
    TRead out;
    // Comes before the parser is made, which then works on the repaired text.
    RepairContactInformation(text);
    THprData data;
    try {
        TXMLSeqParser parser(text, "test.hpr");
        ReadHpr_Oxml(data, parser, false, [&](const std::string& m) { out.messages.push_back(m); });
    } catch (const std::exception& e) {
        out.error = e.what();
    }
    TJsonWriter json;
    // Written after an error too, so the result then holds whatever was read up to that point.
    WriteHprData(json, data, true);
    out.json = json.str();
    return out;
}

// The document up to the end of its `stems`-th stem, closed again, with its
// first two product definitions only (the stems read the same without the others).
std::string Shortened(const std::string& doc, int stems) {
    // `doc` must hold at least `stems` stems. With fewer, `at` becomes npos, the whole document is
    // kept and its closing tags are added a second time.
    size_t at = 0;
    for (int i = 0; i < stems; ++i) {
        at = doc.find("</Stem>", at);
        if (at == std::string::npos) break;
        at += 7;
    }
    std::string head = doc.substr(0, at);
    const size_t first = head.find("<ProductDefinition>");
    const size_t third = head.find("<ProductDefinition>", head.find("<ProductDefinition>", first + 1) + 1);
    const std::string endTag = "</ProductDefinition>";
    const size_t lastEnd = head.rfind(endTag);
    // Removes the stretch from the third definition to the end of the last one, along with
    // anything standing between them.
    if (first != std::string::npos && third != std::string::npos && lastEnd > third)
        head.erase(third, lastEnd + endTag.size() - third);
    // The cut falls behind a stem, where Machine and HarvestedProduction are still open.
    return head + "</Machine></HarvestedProduction>\n";
}

struct TPlace {
    std::string path;  // of the element the empty one goes into
    std::string where;
    size_t at;  // byte offset of the insertion
};

// For the first element of each path that holds elements: its start, after its
// first child element, before its last one, and its end.
std::vector<TPlace> LevelsOf(const std::string& doc) {
    // One entry per element still open, outermost first. For "<A><B>x</B><C/></A>" the places in A
    // are 11 after the first child, 3 at the start, 11 before the last child and 15 at the end. B
    // holds only text and gets none.
    struct TOpen {
        std::string path;
        size_t contentStart;
        size_t lastChildStart = 0;
        bool hasChild = false;
        bool firstChildDone = false;
    };
    std::vector<TOpen> open;
    std::set<std::string> seen;
    std::vector<TPlace> places;
    // A plain scan from one '<' to the next, not a parser: it relies on start and end tags
    // matching and on no '>' within attribute values.
    for (size_t lt = doc.find('<'); lt != std::string::npos; lt = doc.find('<', lt + 1)) {
        const char next = lt + 1 < doc.size() ? doc[lt + 1] : '\0';
        if (next == '?' || next == '!') continue;
        const size_t gt = doc.find('>', lt);
        if (gt == std::string::npos) break;
        if (next == '/') {
            const TOpen closed = open.back();
            open.pop_back();
            // Decided at the end tag, when it is known whether the element had children. insert
            // succeeds only for the first such element of a path, so later stems add nothing.
            if (closed.hasChild && seen.insert(closed.path).second) {
                places.push_back({closed.path, "first", closed.contentStart});
                places.push_back({closed.path, "before last child", closed.lastChildStart});
                places.push_back({closed.path, "end", lt});
            }
            if (!open.empty() && !open.back().firstChildDone) {
                open.back().firstChildDone = true;
                // The closed element is off the stack, so back() is its parent, still open. The
                // parent's path enters `seen` only when an element of that path closes, so this
                // place too is noted for the first one alone.
                if (!seen.contains(open.back().path)) places.push_back({open.back().path, "after first child", gt + 1});
            }
            continue;
        }
        const size_t nameEnd = doc.find_first_of(" \t\r\n/>", lt + 1);
        const std::string name = doc.substr(lt + 1, nameEnd - lt - 1);
        if (!open.empty()) {
            open.back().hasChild = true;
            // Overwritten by each child, so at the end tag it holds the start of the last one.
            open.back().lastChildStart = lt;
        }
        // A self-closing element has no end tag to take it off the stack, so it is never put
        // there, but it still counts as a child.
        const bool empty = doc[gt - 1] == '/';
        if (empty) {
            if (!open.empty() && !open.back().firstChildDone) {
                open.back().firstChildDone = true;
                if (!seen.contains(open.back().path)) places.push_back({open.back().path, "after first child", gt + 1});
            }
            continue;
        }
        open.push_back({(open.empty() ? "" : open.back().path + "/") + name, gt + 1});
    }
    return places;
}

class EmptyElementEverywhere : public testing::TestWithParam<const char*> {};

TEST_P(EmptyElementEverywhere, StepsOverItAtEveryLevel) {
    const std::string doc = Shortened(testsupport::ReadFile(std::string(HPR_REAL_DATA_DIR) + "/" + GetParam()), 4);
    const TRead plain = ReadText(doc);
    ASSERT_EQ(plain.error, "");
    // Makes sure stems were read at all; two outputs without stems would also be equal.
    ASSERT_NE(plain.json.find("\"stemKey\""), std::string::npos);
    const auto places = LevelsOf(doc);
    // Guards the loop below, which would pass without checking anything if the scan found no
    // places.
    ASSERT_GT(places.size(), 20u);
    for (const TPlace& p : places) {
        // Both ways to write an empty element, the second with an attribute and a separate end
        // tag.
        for (const char* element : {"<Unknown/>", "<Unknown a=\"1\"></Unknown>"}) {
            const TRead read = ReadText(doc.substr(0, p.at) + element + doc.substr(p.at));
            SCOPED_TRACE(p.path + ", " + p.where + ": " + element);
            EXPECT_EQ(read.error, "");
            EXPECT_EQ(read.messages, plain.messages);
            // Compared as a bool, so a failure does not print two complete JSON texts; the trace
            // above names the place.
            EXPECT_TRUE(read.json == plain.json);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RealFiles, EmptyElementEverywhere,
                         testing::Values("HPR_V0201_MaxiXplorer_0310_20170309.hpr",
                                         "HPR_V0302_TimberMaticH_020513_20240117.hpr",
                                         "HPR_V0303_MaxiXplorer_0324_20220424.hpr",
                                         "HPR_V0306_TimberMaticH_021015_20241119.hpr"));

}  // namespace
