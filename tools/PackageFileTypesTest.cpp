// The package's file types and desktop entry say what the file kinds' rows say.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "PackageFileTypes.h"
#include "hpr/WholeFile.h"

namespace {

using Lines = std::vector<std::string>;

// An element as "name a=v b=w: text", attributes in document order.
std::string Flat(const xmlNode* node) {
    // Holds the local name only. libxml2 strings are UTF-8 in unsigned chars, hence the casts.
    std::string line = reinterpret_cast<const char*>(node->name);
    for (const xmlAttr* a = node->properties; a; a = a->next) {
        // libxml2 keeps an attribute's namespace apart from its name, so the prefix is put back
        // here: "xml:lang", not "lang".
        const std::string prefix = a->ns && a->ns->prefix ? reinterpret_cast<const char*>(a->ns->prefix) + std::string(":") : "";
        // xmlNodeListGetString allocates the string it returns, so it has to be released with
        // xmlFree.
        std::unique_ptr<xmlChar, void (*)(void*)> value(xmlNodeListGetString(node->doc, a->children, 1), xmlFree);
        line += " " + prefix + reinterpret_cast<const char*>(a->name) + "=" + reinterpret_cast<const char*>(value.get());
    }
    // Only a leading text node is shown; an element that starts with a child element gets no ": "
    // part.
    if (node->children && node->children->type == XML_TEXT_NODE)
        line += std::string(": ") + reinterpret_cast<const char*>(node->children->content);
    return line;
}

// Per mime-type element, its children and theirs, flattened.
std::vector<Lines> MimeTypes(const std::string& xml) {
    // NOBLANKS drops the indentation, which would otherwise turn up as text nodes among the
    // children. The document owns its nodes, so what is kept from them is copied into strings.
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "types.xml", nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS),
        xmlFreeDoc);
    if (!doc) throw std::runtime_error("not well-formed:\n" + xml);
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    // Flat leaves element namespaces out, so the namespace is checked here, on the root.
    EXPECT_STREQ(reinterpret_cast<const char*>(root->ns->href), "http://www.freedesktop.org/standards/shared-mime-info");
    std::vector<Lines> types;
    for (const xmlNode* type = root->children; type; type = type->next) {
        if (type->type != XML_ELEMENT_NODE) continue;
        types.push_back({Flat(type)});
        for (const xmlNode* child = type->children; child; child = child->next) {
            // Nodes of other kinds are flattened too, so a stray XML comment inside a type adds a
            // line and fails the comparison.
            types.back().push_back(Flat(child));
            // One more level, elements only: the text of a child is already in its own line. The
            // two spaces mark the nesting.
            for (const xmlNode* inner = child->children; inner; inner = inner->next)
                if (inner->type == XML_ELEMENT_NODE) types.back().push_back("  " + Flat(inner));
        }
    }
    return types;
}

// Compares whole lists of lines, so a missing, extra or reordered element fails as much as a wrong
// value.
TEST(MimeInfoXml, OneTypePerKindAsItsRowSays) {
    // A row whose texts need escaping, beside the program's own.
    const TFileKindDecl odd{.kind = TFileKind::Unknown,
                            .type = "fpr",
                            .rootElement = "ForwardedProduction",
                            .what = "forwarding",
                            .mimeType = "application/x-stanford2010-fpr",
                            .description = "Forwarding & \"loads\" <file>",
                            .descriptionSv = "Skotningsfil för lass",
                            .expandedAcronym = "Forwarded Production",
                            .outputs = std::nullopt};
    // The odd row goes through alone, as a list of one kind, and is held to the same expectations
    // as the real rows.
    for (const std::vector<TFileKindDecl>& kinds : {FileKinds(), std::vector<TFileKindDecl>{odd}}) {
        const std::vector<Lines> types = MimeTypes(MimeInfoXml(kinds));
        // Stops the test here on a mismatch, since types[i] below would run past the end.
        ASSERT_EQ(types.size(), kinds.size());
        for (size_t i = 0; i < kinds.size(); ++i) {
            const TFileKindDecl& k = kinds[i];
            std::string acronym = k.type;
            // toupper is undefined for negative values, which a plain char may hold, so it goes
            // through unsigned char.
            for (char& c : acronym) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            const std::string root = k.rootElement;
            // The parser has already decoded the entities, so the expected texts are the unescaped
            // ones. The two spaces before "offset" belong there: the match value itself ends in a
            // space, which keeps a longer element name with the same beginning from matching.
            EXPECT_EQ(types[i], (Lines{"mime-type type=" + std::string(k.mimeType),
                                       "comment: " + std::string(k.description),
                                       "comment xml:lang=sv: " + std::string(k.descriptionSv),
                                       "acronym: " + acronym,
                                       "expanded-acronym: " + std::string(k.expandedAcronym),
                                       "sub-class-of type=application/xml",
                                       "generic-icon name=x-office-spreadsheet",
                                       "glob pattern=*." + std::string(k.type),
                                       "glob pattern=*." + std::string(k.type) + ".gz",
                                       "root-XML namespaceURI=urn:skogforsk:stanford2010 localName=" + root,
                                       "magic priority=60",
                                       "  match type=string value=<" + root + "  offset=0:512"}));
        }
    }
}

TEST(DesktopEntry, TheKindsFillTheirPlaceholdersOnly) {
    const std::string entry = DesktopEntry(ReadWholeFile(HPR_SOURCE_DIR "/packaging/hprtrevald.desktop.in"), FileKinds());
    // The leading newline ties each key to the start of a line, and the fixed keywords on both
    // sides show that the template's own survive.
    std::string mimeTypes = "\nMimeType=", keywords = "\nKeywords=harvester;forestry;StanForD;";
    for (const TFileKindDecl& k : FileKinds()) {
        mimeTypes += std::string(k.mimeType) + ";";
        keywords += std::string(k.type) + ";";
    }
    EXPECT_NE(entry.find(mimeTypes + "\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find(keywords + "diameter;stem;skördare;\n"), std::string::npos) << entry;
    // No '@' may remain, so the template cannot use that character for anything else.
    EXPECT_EQ(entry.find('@'), std::string::npos) << entry;

    // Each text has one placeholder and lacks the other, so the two missing cases are tried
    // separately.
    for (const char* missing : {"Keywords=@KIND_TYPES@\n", "MimeType=@KIND_MIME_TYPES@\n"})
        EXPECT_THROW(DesktopEntry(missing, FileKinds()), std::runtime_error) << missing;
}

}  // namespace
