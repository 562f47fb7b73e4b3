#pragma once
// Control measurements ("hqc" documents): for randomly chosen stems the
// operator measures logs with a caliper and a tape, and the document holds
// the machine's and the operator's values side by side, the stem's profile,
// and the head's calibration history.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One diameter at a control position along a log.
struct THqcDiameter {
    int32_t position = 0;  // cm from the log's butt end
    std::string category;  // "Average", "First" or "Second"
    int32_t diameter = 0;  // mm; 0 means not measured
};

// The machine's or the operator's measurement of one log.
struct THqcMeasurement {
    bool present = false;
    int32_t length = 0;  // cm; 0 means not measured
    std::string date;
    std::vector<THqcDiameter> diameters;
};

struct THqcLog {
    int32_t logKey = 0;
    int32_t productKey = 0;
    THqcMeasurement machine;
    THqcMeasurement operatorMeasurement;
};

// One measured profile of a stem: diameters in mm at positions in cm.
struct THqcProfile {
    std::vector<int32_t> diameters;
    std::vector<int32_t> positions;
};

struct THqcStem {
    int64_t stemKey = 0;
    int64_t stemNumber = 0;
    int32_t spGrKey = 0;
    int32_t opKey = 0;
    std::string harvDate;
    double harvDateTime = 0;  // date-time value of harvDate
    int32_t dbh = 0;          // mm
    // The head's profiles as written; which one the stem is analysed on is
    // the analysis's choice, as for a production stem.
    THqcProfile average;
    THqcProfile first;
    std::vector<THqcLog> logs;
};

struct THqcCalibration {
    std::string speciesGroupUserID;
    int32_t opKey = 0;
    std::string date;
    double dateTime = 0;
    std::string reason;
    std::vector<std::array<int32_t, 2>> adjustments;  // (position, value)
};

// One Machine element of a document, with what its file's header says.
struct THqcMachine {
    std::string fileName;
    std::string creationDate;
    std::string machineKey;
    std::string machineUserID;
    std::string machineManufacturer;
    std::string machineModel;
    std::string machineApplicationVersion;
    std::map<int32_t, std::string> spGrNames;  // species group key -> name
    std::vector<THqcStem> stems;
    std::vector<THqcCalibration> diameterCalibrations;
    std::vector<THqcCalibration> lengthCalibrations;
};

struct THqcData {
    std::vector<THqcMachine> machines;
    bool empty() const { return machines.empty(); }
    size_t StemCount() const;
    size_t LogCount() const;
};
