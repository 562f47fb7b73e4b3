#pragma once
// Values of a text (an element's, an attribute's, a setting's): a text that
// is not one throws EConvertError with the reason and the place. `where` is
// called only then, and returns the place as the caller words it, e.g.
// " (element \"DBH\", line 12)" or " (Start height (cm))".

#include <cstdint>
#include <string>
#include <string_view>

#include "hpr/DatesAndRounding.h"
#include "hpr/Errors.h"
#include "hpr/NumberText.h"

template <typename T, typename TWhere>
T IntegerOfText(std::string_view text, TWhere where) {
    T v{};
    if (!ParseInteger(text, v))
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value" + where());
    return v;
}

template <typename TWhere>
double DecimalOfText(std::string_view text, TWhere where) {
    double v;
    if (!ParseDecimal(text, v))
        throw EConvertError("'" + std::string(text) + "' is not a valid floating point value" + where());
    return v;
}

// A timestamp as XMLTimeStamp2DateTime reads it.
template <typename TWhere>
double DateOfText(std::string_view text, TWhere where) {
    try {
        return XMLTimeStamp2DateTime(text);
    } catch (const EConvertError& e) {
        throw EConvertError(e.what() + where());
    }
}
