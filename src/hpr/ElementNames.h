#pragma once
// Below a stem, the production-file reader knows elements by fragments of
// their names, not by their full names: a rule that older and newer writers of
// StanForD 2010 files (and their misspellings) all pass. Each table here is
// that rule for one kind of parent element: its rows are tried from the top and
// the first whose fragment fits the element's name decides what the reader does.
// A name no row fits takes the table's `Other` action. Each row lists the
// standard element names it stands for; tests feed them through the tables.

#include <array>
#include <cstddef>
#include <string_view>

enum class TNameFit { Prefix, Ending, Exact };

template <typename TAction>
struct TNameRow {
    std::string_view fragment;
    TNameFit fit;
    TAction action;
    std::string_view standardNames;  // separated by spaces
};

constexpr bool FitsName(std::string_view name, std::string_view fragment, TNameFit fit) {
    switch (fit) {
        case TNameFit::Prefix: return name.starts_with(fragment);
        case TNameFit::Ending: return name.ends_with(fragment);
        case TNameFit::Exact: return name == fragment;
    }
    return false;
}

template <typename TAction>
constexpr bool FitsRow(std::string_view name, const TNameRow<TAction>& row) {
    return FitsName(name, row.fragment, row.fit);
}

// The action of the first row that fits `name`, or TAction::Other.
template <typename TAction, size_t N>
constexpr TAction MatchName(const std::array<TNameRow<TAction>, N>& rows, std::string_view name) {
    for (const TNameRow<TAction>& row : rows)
        if (FitsRow(name, row)) return row.action;
    return TAction::Other;
}

// ---- Children of "Stem"

enum class TStemChild {
    StemKey,          // 64-bit key; a key its machine delivered before passes the stem over
    ObjectKey,        // carried object key
    OperatorKey,      // carried operator key
    HarvestDate,      // carried harvest date text
    SpeciesGroupKey,  // carried species key plus the machine key number; must be defined
    StemNumber,       // carried 64-bit stem number
    Processing,       // carried processing category text
    Coordinates,      // the first three children when the receiver position starts with "B"
    Extension,        // stem extension children, below
    Boom,             // boom children, below, when the positioning category starts with "F"
    FelledStem,       // stored only when felled stems are included; counted otherwise
    ProcessedStem,    // the stem's processing element: stem parts and logs, below
    Other,            // passed over
};

inline constexpr std::array<TNameRow<TStemChild>, 12> kStemChildNames{{
    {"StemK", TNameFit::Prefix, TStemChild::StemKey, "StemKey"},
    {"Ob", TNameFit::Prefix, TStemChild::ObjectKey, "ObjectKey"},
    {"Ope", TNameFit::Prefix, TStemChild::OperatorKey, "OperatorKey"},
    {"Harv", TNameFit::Prefix, TStemChild::HarvestDate, "HarvestDate"},
    {"Sp", TNameFit::Prefix, TStemChild::SpeciesGroupKey, "SpeciesGroupKey"},
    {"StemN", TNameFit::Prefix, TStemChild::StemNumber, "StemNumber"},
    {"P", TNameFit::Prefix, TStemChild::Processing, "ProcessingCategory"},
    {"s", TNameFit::Ending, TStemChild::Coordinates, "StemCoordinates"},
    {"E", TNameFit::Prefix, TStemChild::Extension, "Extension"},
    {"Boo", TNameFit::Prefix, TStemChild::Boom, "BoomPositioning"},
    // A name ending in "ledStem" ends in "m" too: this row stands before the next.
    {"ledStem", TNameFit::Ending, TStemChild::FelledStem, "SingleTreeFelledStem MultiTreeFelledStem"},
    {"m", TNameFit::Ending, TStemChild::ProcessedStem, "SingleTreeProcessedStem MultiTreeProcessedStem"},
}};

// A felled or processed stem element of a multi-tree bunch.
inline constexpr TNameRow<bool> kMultiTreeStemName{"M", TNameFit::Prefix, true,
                                                    "MultiTreeProcessedStem MultiTreeFelledStem"};

// ---- Children of the stem's "Extension"

enum class TStemExtensionChild {
    FellCutStart,        // carried text
    FellCutEnd,          // carried text
    TiltUpStart,         // carried text
    CraneAngle,          // carried boom angle
    MachineBearing,      // carried bearing
    NumberOfSatellites,  // carried count
    Defect,              // one defect indicator (start, end, type), up to the limit
    Other,               // passed over
};

inline constexpr std::array<TNameRow<TStemExtensionChild>, 7> kStemExtensionNames{{
    {"FellCutStart", TNameFit::Prefix, TStemExtensionChild::FellCutStart, "FellCutStartTime"},
    {"FellCutEnd", TNameFit::Prefix, TStemExtensionChild::FellCutEnd, "FellCutEndTime"},
    {"TiltUpStart", TNameFit::Prefix, TStemExtensionChild::TiltUpStart, "TiltUpStartTime"},
    {"CraneAngle", TNameFit::Prefix, TStemExtensionChild::CraneAngle, "CraneAngle"},
    {"MachineBearing", TNameFit::Prefix, TStemExtensionChild::MachineBearing, "MachineBearing"},
    {"NumberOfSatellites", TNameFit::Prefix, TStemExtensionChild::NumberOfSatellites, "NumberOfSatellites"},
    {"StandIn_UserDefinedDefect", TNameFit::Prefix, TStemExtensionChild::Defect, "StandIn_UserDefinedDefect"},
}};

// ---- Children of "BoomPositioning"

enum class TBoomChild {
    BoomAngle,           // carried angle
    BoomExtension,       // carried extension
    MachineBearing,      // carried bearing
    NumberOfSatellites,  // carried count
    Other,               // passed over
};

inline constexpr std::array<TNameRow<TBoomChild>, 4> kBoomNames{{
    {"BoomA", TNameFit::Prefix, TBoomChild::BoomAngle, "BoomAngle"},
    {"BoomE", TNameFit::Prefix, TBoomChild::BoomExtension, "BoomExtension"},
    {"MachineBe", TNameFit::Prefix, TBoomChild::MachineBearing, "MachineBearing"},
    {"NumberOfSat", TNameFit::Prefix, TBoomChild::NumberOfSatellites, "NumberOfSatellites"},
}};

// ---- Children of a felled or processed stem element, read in turn by position

enum class TStemPart {
    BunchKey,           // the bunch's key; the bunch's stems count one another
    Dbh,                // diameter at breast height
    ReferenceDiameter,  // reference diameter
    StemGrade,          // one grade row
    StemDiameters,      // the diameter profile
    Log,                // one log: log children, below
    StemVolume,         // a felled stem's volume
    Other,              // an empty one is passed over; one with content takes a part's place
};

// The parts come in a fixed order, so the reader tests for the one it expects
// next; the table as a whole says which names are parts at all.
inline constexpr TNameRow<TStemPart> kBunchKeyName{"BunchKey", TNameFit::Ending, TStemPart::BunchKey, "StemBunchKey"};
inline constexpr TNameRow<TStemPart> kDbhName{"DBH", TNameFit::Exact, TStemPart::Dbh, "DBH"};
inline constexpr TNameRow<TStemPart> kReferenceDiameterName{"Refer", TNameFit::Prefix, TStemPart::ReferenceDiameter,
                                                            "ReferenceDiameter"};
inline constexpr TNameRow<TStemPart> kStemGradeName{"StemGrade", TNameFit::Exact, TStemPart::StemGrade, "StemGrade"};
inline constexpr TNameRow<TStemPart> kStemDiametersName{"StemDiameters", TNameFit::Exact, TStemPart::StemDiameters,
                                                        "StemDiameters"};
inline constexpr TNameRow<TStemPart> kLogName{"Log", TNameFit::Exact, TStemPart::Log, "Log"};
inline constexpr TNameRow<TStemPart> kStemVolumeName{"StemV", TNameFit::Prefix, TStemPart::StemVolume, "StemVolume"};

inline constexpr std::array<TNameRow<TStemPart>, 7> kStemPartNames{
    kBunchKeyName, kDbhName, kReferenceDiameterName, kStemGradeName, kStemDiametersName, kLogName, kStemVolumeName,
};

// ---- Children of "Log"

enum class TLogChild {
    LogKey,       // read and not kept
    ProductKey,   // the log's product
    LogVolume,    // m3sob or m3sub by its category, summed into the stem
    Cutting,      // the manual cutting reason: its first child's text
    StepInto,     // nothing: the next step goes into the element (its diameter and length)
    Extension,    // log extension children, below
    Diameter,     // top diameter over or under bark by its category, also the stem's last cut
    Length,       // log length; the last one wins
    Other,        // passed over
};

inline constexpr std::array<TNameRow<TLogChild>, 8> kLogChildNames{{
    {"LogK", TNameFit::Prefix, TLogChild::LogKey, "LogKey"},
    {"P", TNameFit::Prefix, TLogChild::ProductKey, "ProductKey"},
    {"LogV", TNameFit::Prefix, TLogChild::LogVolume, "LogVolume"},
    {"C", TNameFit::Prefix, TLogChild::Cutting, "CuttingCategory"},
    {"t", TNameFit::Ending, TLogChild::StepInto, "LogMeasurement"},
    {"Ex", TNameFit::Prefix, TLogChild::Extension, "Extension"},
    {"r", TNameFit::Ending, TLogChild::Diameter, "LogDiameter"},
    {"h", TNameFit::Ending, TLogChild::Length, "LogLength"},
}};

// ---- Children of the log's "Extension"

enum class TLogExtensionChild {
    CuttingStart,  // the log's cutting start, also the stem's first and last
    CuttingEnd,    // the log's cutting end
    LogPrice,      // decimal price
    Other,         // passed over
};

inline constexpr std::array<TNameRow<TLogExtensionChild>, 3> kLogExtensionNames{{
    {"CuttingSt", TNameFit::Prefix, TLogExtensionChild::CuttingStart, "CuttingStartTime"},
    {"CuttingE", TNameFit::Prefix, TLogExtensionChild::CuttingEnd, "CuttingEndTime"},
    {"LogPrice", TNameFit::Prefix, TLogExtensionChild::LogPrice, "LogPrice"},
}};
