// Production-file reader, as the read command runs it: bytes, decoding,
// the sequential parser and ReadHpr_Oxml into a fresh THprData, without and
// with felled stems. The reader's own errors are expected; anything else
// (a crash, a sanitizer report, another exception) is a fault.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "hpr/Errors.h"
#include "hpr/TextDecode.h"
#include "hpr/XmlSeqParser.h"
#include "hpr/ReadHpr.h"
#include "hpr/HprData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const bool includeFelled : {false, true}) {
        THprData hpr;
        try {
            const std::string text = DecodeHprText(bytes);
            TXMLSeqParser parser(TextBeforeNul(text), "fuzz.hpr");
            ReadHpr_Oxml(hpr, parser, includeFelled, [](const std::string&) {});
        } catch (const EConvertError&) {
        } catch (const ERangeError&) {
        } catch (const EReadError&) {
        }
    }
    return 0;
}
