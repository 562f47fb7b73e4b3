#pragma once
// Timestamp texts of production documents to date-time values, and the
// date helpers built on them.
//
// A date-time value is a double: days since 1899-12-30 00:00:00, the time of
// day as the fraction. Local time follows the system's zone rules (TZ honoured).

#include <cstdint>
#include <string>
#include <string_view>

constexpr double EPSILON = 1E-8;
constexpr double MinDateTime = -657434.0;  // 0100-01-01 00:00:00

// Throws EConvertError for a text it cannot read.
double XMLTimeStamp2DateTime(std::string_view TimeStamp);

int32_t CountOccurrences(std::string_view SubText, std::string_view Text);
double LocalTimeToUtcTime(double ALocalTime);
int32_t RoundProper(double X);     // throws ERangeError outside 32 bits
int32_t RealFloorInt(double R);    // throws ERangeError outside 32 bits
double RealFloor(double R);
bool RealLessThan(double R1, double R2);
bool RealGreaterThanOrEqualTo(double R1, double R2);

// Calendar helpers on date-time values.
double EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0);
void DecodeDate(double dt, int& year, int& month, int& day);
double NowDateTime();                // current local date and time
int YearOf(double dt);               // calendar year
int WeekOf(double dt);               // ISO 8601 week number, 1..53
int IsoWeekYearOf(double dt);        // the year an ISO 8601 week belongs to
std::string WeekLabel(double dt);    // calendar year, " V. ", ISO week: "2024 V. 7"

// Round half to even, as everywhere the program "rounds" a value.
int32_t RoundHalfEven(double X);     // throws ERangeError outside 32 bits
