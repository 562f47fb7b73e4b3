#include "hpr/ProductionText.h"

#include <fstream>

#include "hpr/Errors.h"
#include "hpr/Gzip.h"
#include "hpr/TextDecode.h"
#include "hpr/WholeFile.h"
#include "hpr/XmlSeqParser.h"

namespace {

// Room for the contact repairs of a usual file (each adds under 50 bytes).
constexpr size_t kRepairRoom = 64 * 1024;

}  // namespace

size_t StatedTextSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char magic[2] = {};
    if (!in.read(magic, 2) || !in.seekg(0, std::ios::end)) return 0;
    const auto size = static_cast<size_t>(in.tellg());
    if (!HasGzipMagic(std::string_view(magic, 2)) || size < 18) return size;
    unsigned char trailer[4] = {};
    if (!in.seekg(-4, std::ios::end) || !in.read(reinterpret_cast<char*>(trailer), 4)) return size;
    return size_t{trailer[0]} | size_t{trailer[1]} << 8 | size_t{trailer[2]} << 16 | size_t{trailer[3]} << 24;
}

std::string LoadProductionText(const std::string& path) {
    std::string bytes = ReadWholeFile(path, kRepairRoom, kMaxUnpackedBytes);
    if (HasGzipMagic(bytes)) {
        try {
            bytes = InflateGzip(bytes, kMaxUnpackedBytes, kRepairRoom);
        } catch (const EInflateError& e) {
            throw EReadError("Cannot unpack \"" + path + "\": " + e.what());
        }
    }
    std::string text = DecodeHprText(std::move(bytes));
    // A document ends at its first NUL; one among the first characters means
    // the file is no text of ours (UTF-16 or UTF-32 without a byte-order mark,
    // or binary data), which would otherwise read as an empty document.
    if (text.substr(0, 4).find('\0') != std::string::npos)
        throw EReadError(path + ": the file is not a UTF-8/Windows-1252 text file (it starts with NUL bytes: "
                         "UTF-16 or UTF-32 text without a byte-order mark, or binary data)");
    return text;
}

void ReadHprText(THprData& HprData, const std::string& text, const std::string& path, bool IncludeFelledStems,
                 const TShowMessage& showMessage, TReadProgress* progress) {
    TXMLSeqParser parser(TextBeforeNul(text), path);
    if (text.size() >= kGiveBackTextBytes) parser.ReleasePassedText(text);
    if (progress) parser.ReportProgressTo(progress);
    ReserveStemsFor(HprData, text.size());
    ReadHpr_Oxml(HprData, parser, IncludeFelledStems, showMessage);
}

void ReadHprFile(THprData& HprData, const std::string& path, bool IncludeFelledStems,
                 const TShowMessage& showMessage) {
    ReadHprText(HprData, LoadProductionText(path), path, IncludeFelledStems, showMessage);
}
