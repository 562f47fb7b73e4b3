/*
 * Builds the two texts that register the program's file kinds with a Linux desktop: the MIME-info
 * XML and the desktop entry. Both loop over a list of kinds and take the MIME type from the same
 * field, so given the same list they agree. The XML goes through TXmlOut, a thin layer over
 * libxml2's in-memory writer, while the entry is a template whose placeholders are filled in.
 * Writer errors and missing placeholders are thrown as std::runtime_error.
 */
#include "PackageFileTypes.h"

#include <libxml/xmlwriter.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>

namespace {

const char* const kMimeInfoNamespace = "http://www.freedesktop.org/standards/shared-mime-info";
// Must equal the namespace on the files' root element, as WriteDocumentStart writes it, or the
// root-XML rule does not match.
const char* const kStanForDNamespace = "urn:skogforsk:stanford2010";

const xmlChar* X(const char* text) { return reinterpret_cast<const xmlChar*>(text); }
const xmlChar* X(const std::string& text) { return X(text.c_str()); }

// libxml2's writer escapes the texts and attributes; any failure throws.
class TXmlOut {
public:
    TXmlOut() : buffer_(xmlBufferCreate(), xmlBufferFree) {
        if (!buffer_) throw std::runtime_error("out of memory");
        writer_.reset(xmlNewTextWriterMemory(buffer_.get(), 0));
        if (!writer_) throw std::runtime_error("out of memory");
        Check(xmlTextWriterSetIndent(writer_.get(), 1));
        Check(xmlTextWriterSetIndentString(writer_.get(), X("  ")));
        Check(xmlTextWriterStartDocument(writer_.get(), nullptr, "UTF-8", nullptr));
    }
    // Unlike text, a comment is not escaped, and XML allows no "--" inside it.
    void Comment(const std::string& text) { Check(xmlTextWriterWriteComment(writer_.get(), X(text))); }
    void Start(const char* name) { Check(xmlTextWriterStartElement(writer_.get(), X(name))); }
    // Valid only straight after Start or another Attribute: once text or a child follows, the
    // start tag is closed and libxml2 reports an error.
    void Attribute(const char* name, const std::string& value) {
        Check(xmlTextWriterWriteAttribute(writer_.get(), X(name), X(value)));
    }
    void Text(const std::string& text) { Check(xmlTextWriterWriteString(writer_.get(), X(text))); }
    void End() { Check(xmlTextWriterEndElement(writer_.get())); }
    // An element holding only attributes, name-value pairs.
    void Empty(const char* name, std::initializer_list<std::pair<const char*, std::string>> attributes) {
        Start(name);
        for (const auto& [key, value] : attributes) Attribute(key, value);
        End();
    }
    std::string Finish() {
        // Closes elements still open. Finish must be the last call, because the writer is gone
        // afterwards.
        Check(xmlTextWriterEndDocument(writer_.get()));
        writer_.reset();  // flushes into the buffer
        return {reinterpret_cast<const char*>(xmlBufferContent(buffer_.get())),
                static_cast<size_t>(xmlBufferLength(buffer_.get()))};
    }

private:
    static void Check(int result) {
        // The writer's functions return a byte count or -1, so 0 is no error.
        if (result < 0) throw std::runtime_error("the XML writer failed");
    }
    // Declared before writer_ and so destroyed after it: freeing the writer flushes into this
    // buffer, which must still exist.
    std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer_;
    std::unique_ptr<xmlTextWriter, decltype(&xmlFreeTextWriter)> writer_{nullptr, xmlFreeTextWriter};
};

std::string Upper(std::string text) {
    // toupper needs a value in the range of unsigned char, and a plain char may be negative.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// Replaces the first occurrence only. A missing placeholder is an error, as the entry would
// otherwise silently lack its list.
void Replace(std::string& text, const std::string& placeholder, const std::string& value) {
    const size_t at = text.find(placeholder);
    if (at == std::string::npos) throw std::runtime_error("the desktop entry's template has no " + placeholder);
    text.replace(at, placeholder.size(), value);
}

}  // namespace

std::string MimeInfoXml(const std::vector<TFileKindDecl>& kinds) {
    TXmlOut xml;
    xml.Comment(
        " The harvester files the program opens, one type per file kind (written from the kinds'\n"
        "     rows): by name, and by their XML root element for files named otherwise. The magic\n"
        "     rules find the root element also behind a byte-order mark and for readers that do\n"
        "     not look at root-XML. ");
    xml.Start("mime-info");
    xml.Attribute("xmlns", kMimeInfoNamespace);
    for (const TFileKindDecl& kind : kinds) {
        xml.Start("mime-type");
        xml.Attribute("type", kind.mimeType);
        xml.Start("comment");
        xml.Text(kind.description);
        xml.End();
        xml.Start("comment");
        xml.Attribute("xml:lang", "sv");
        xml.Text(kind.descriptionSv);
        xml.End();
        xml.Start("acronym");
        xml.Text(Upper(kind.type));
        xml.End();
        xml.Start("expanded-acronym");
        xml.Text(kind.expandedAcronym);
        xml.End();
        xml.Empty("sub-class-of", {{"type", "application/xml"}});
        xml.Empty("generic-icon", {{"name", "x-office-spreadsheet"}});
        // The open reads either, packed or not.
        xml.Empty("glob", {{"pattern", "*" + kind.Extension()}});
        xml.Empty("glob", {{"pattern", "*" + kind.Extension() + ".gz"}});
        xml.Empty("root-XML", {{"namespaceURI", kStanForDNamespace}, {"localName", kind.rootElement}});
        xml.Start("magic");
        // Ranks the rule above the default priority of 50.
        xml.Attribute("priority", "60");
        // The trailing space ends the name, so "<HarvestedProduction " does not match
        // "<HarvestedProductionHeader>". The match may start at any offset from 0 to 512.
        xml.Empty("match", {{"type", "string"}, {"value", "<" + std::string(kind.rootElement) + " "}, {"offset", "0:512"}});
        xml.End();
        xml.End();
    }
    xml.End();
    return xml.Finish();
}

// Each item ends in a semicolon, the last one too, as lists in desktop entries do: types a and b
// give "a;b;". The template is taken by value, so the caller's string stays unchanged.
std::string DesktopEntry(std::string entry, const std::vector<TFileKindDecl>& kinds) {
    std::string mimeTypes, types;
    for (const TFileKindDecl& kind : kinds) {
        mimeTypes += std::string(kind.mimeType) + ";";
        types += std::string(kind.type) + ";";
    }
    Replace(entry, "@KIND_MIME_TYPES@", mimeTypes);
    Replace(entry, "@KIND_TYPES@", types);
    return entry;
}
