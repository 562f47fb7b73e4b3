#pragma once
// Proleptic Gregorian calendar arithmetic on day numbers.

#include <cstdint>

// Days from 1899-12-30 (date-time value 0) to 1970-01-01 (day number 0).
constexpr int64_t kUnixEpochDays = 25569;

// Days since 1970-01-01 of a date, and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d);
void CivilFromDays(int64_t days, int64_t& y, unsigned& m, unsigned& d);

bool IsLeapYear(int64_t y);
unsigned DaysInMonth(int64_t y, unsigned m);
