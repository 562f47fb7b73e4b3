#pragma once
// Which of the head's measured profiles a stem's DiameterValue belongs to, by
// its attribute "diameterMeasurementCategory": read alike in production and
// control-measurement files, so that a stem's "Average" profile is the same
// values whichever file it comes from.

#include <string_view>

enum class TDiameterCategory {
    Average,  // the mean of the head's measuring directions
    First,    // one direction only
    Second,
    Other,    // any other text, or none: belongs to no profile
};

inline TDiameterCategory DiameterCategoryOf(std::string_view attribute) {
    if (attribute == "Average") return TDiameterCategory::Average;
    if (attribute == "First") return TDiameterCategory::First;
    if (attribute == "Second") return TDiameterCategory::Second;
    return TDiameterCategory::Other;
}
