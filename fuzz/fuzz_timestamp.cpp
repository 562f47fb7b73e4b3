// Timestamp texts to date-time values: any text either converts to a value
// no earlier than 0100-01-01 or is refused with EConvertError.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "hpr/Errors.h"
#include "hpr/DatesAndRounding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const double value = XMLTimeStamp2DateTime(text);
        if (!std::isfinite(value) || value < MinDateTime) std::abort();
    } catch (const EConvertError&) {
    }
    return 0;
}
