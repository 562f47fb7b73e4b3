#include "hpr/ProductionText.h"

#include "hpr/Errors.h"
#include "hpr/Gzip.h"
#include "hpr/TextDecode.h"
#include "hpr/WholeFile.h"
#include "hpr/XmlSeqParser.h"

namespace {

// Room for the contact repairs of a usual file (each adds under 50 bytes).
constexpr size_t kRepairRoom = 64 * 1024;

}  // namespace

std::string LoadProductionText(const std::string& path) {
    std::string bytes = ReadWholeFile(path, kRepairRoom);
    if (HasGzipMagic(bytes)) {
        try {
            bytes = InflateGzip(bytes, kMaxUnpackedBytes, kRepairRoom);
        } catch (const EInflateError& e) {
            throw EReadError("Cannot unpack \"" + path + "\": " + e.what());
        }
    }
    return DecodeHprText(std::move(bytes));
}

void ReadHprFile(THprData& HprData, const std::string& path, bool IncludeFelledStems,
                 const TShowMessage& showMessage) {
    const std::string text = LoadProductionText(path);
    TXMLSeqParser parser(TextBeforeNul(text), path);
    ReadHpr_Oxml(HprData, parser, IncludeFelledStems, showMessage);
}
