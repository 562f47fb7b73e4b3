/*
 * Decides which kind of document a path holds and supplies the rows that describe the kinds. The
 * file name is tried first; when its ending says nothing, the start of the content is read,
 * unpacked if gzip, and its root element compared with each row. Every lookup and text here walks
 * the same table, so its order is also the order of matching and of the messages.
 */
#include "analysis/FileKinds.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>

#include "hpr/Gzip.h"
#include "hpr/PlainText.h"

namespace {

// The root element is found within the first bytes of any real document.
constexpr size_t kHeadBytes = 8192;

// The first bytes of the file's text, unpacked where it is gzip.
std::string HeadOfText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened or is shorter than the buffer is no special case: gcount gives
    // what was read, down to nothing, and the text shrinks to it.
    std::string head(kHeadBytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    if (!HasGzipMagic(head)) return head;
    std::string text;
    try {
        TGzipInflater inflater(kHeadBytes);
        inflater.Feed(head, [&text](std::string_view piece) {
            // A small packed head can unpack to far more, so the text is cut at kHeadBytes while
            // the rest is dropped.
            if (text.size() < kHeadBytes) text.append(piece.substr(0, kHeadBytes - text.size()));
        });
    } catch (const EInflateError&) {
        // What was unpacked before the damage still names the root.
    }
    return text;
}

// The local name of the first element, after a byte-order mark, the XML
// declaration, comments and a document type; empty when there is none.
std::string RootElementOf(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        if (at + 1 >= text.size()) break;
        const char next = text[at + 1];
        if (next == '?' || next == '!') continue;
        size_t end = at + 1;
        // The name ends at white space, ">" or "/", and a prefix is then dropped: "<a:Root x="
        // gives "Root".
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != '>' &&
               text[end] != '/')
            ++end;
        std::string_view name = text.substr(at + 1, end - at - 1);
        if (const size_t colon = name.find(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
        return std::string(name);
    }
    return {};
}

}  // namespace

const std::vector<TFileKindDecl>& FileKinds() {
    static const std::vector<TFileKindDecl> kinds = {ProductionKind(), ControlMeasurementKind()};
    return kinds;
}

const TFileKindDecl& FileKind(TFileKind kind) {
    for (const TFileKindDecl& row : FileKinds())
        if (row.kind == kind) return row;
    // Reached for Unknown, which has no row; callers must rule it out first.
    throw std::logic_error("no file kind of that number");
}

TFileKind KindOfFileName(const std::string& path) {
    std::string name = LowerAscii(std::filesystem::path(path).filename().string());
    // The ending is tested after ".gz" is taken off, so "A.HQC.GZ" is matched as "a.hqc". A name
    // that is nothing but ".gz" is left whole.
    if (name.size() > 3 && name.ends_with(".gz")) name.resize(name.size() - 3);
    for (const TFileKindDecl& kind : FileKinds())
        if (name.ends_with(kind.Extension())) return kind.kind;
    return TFileKind::Unknown;
}

TFileKind KindOfFile(const std::string& path) {
    if (const TFileKind byName = KindOfFileName(path); byName != TFileKind::Unknown) return byName;
    std::error_code error;
    // The overload with an error code reports a missing path as false instead of throwing; folders
    // are turned away here too.
    if (!std::filesystem::is_regular_file(path, error)) return TFileKind::Unknown;
    const std::string root = RootElementOf(HeadOfText(path));
    // Unlike the file name, the root element is compared with its case.
    for (const TFileKindDecl& kind : FileKinds())
        if (root == kind.rootElement) return kind.kind;
    return TFileKind::Unknown;
}

std::string KnownKindsText() {
    const std::vector<TFileKindDecl>& kinds = FileKinds();
    std::string text;
    // The last separator is " or ", earlier ones are commas: two kinds read "A or B", three "A, B
    // or C".
    for (size_t i = 0; i < kinds.size(); ++i)
        text += (i == 0 ? "" : i + 1 == kinds.size() ? " or " : ", ") + std::string(kinds[i].what);
    return text + " file";
}

std::vector<std::string> FileKindTypes() {
    std::vector<std::string> types;
    for (const TFileKindDecl& kind : FileKinds()) types.push_back(kind.type);
    return types;
}
