#pragma once
// Time stamps of generated documents: Swedish local time (CET/CEST) with the
// zone written out, as harvesters write them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Offset of Swedish local time from UTC at a UTC instant, in seconds.
int SwedishOffset(int64_t utcSeconds);

// "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM[:SS]" in Swedish local time to UTC seconds.
std::optional<int64_t> ParseLocalTimestamp(std::string_view text);

// UTC milliseconds as "YYYY-MM-DDTHH:MM:SS.fff+01:00" in Swedish local time.
// `extraDigits` (0..4) lengthens the fraction, the way some machines write
// seven digits; `extra` supplies those digits.
std::string FormatTimestamp(int64_t utcMs, int extraDigits = 0, int extra = 0);

// "YYYYMMDD" of the local date.
std::string LocalDateStamp(int64_t utcSeconds);
