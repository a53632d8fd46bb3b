// Names that the date-and-time family shares between its files and with its tests.
#pragma once

#include <ctime>

#include "quillcore.h"

namespace quillcore {

// The local-time converter behind mktime: the platform's conversion of *value, its nine fields
// copied into *result. Returns result, or null when the conversion fails.
std::tm* localtime_copy(const time_value* value, std::tm* result);

// mktime's offset cache: the last answer minus the same broken-down time read as UTC.
extern int localtime_offset;

// Seconds from the broken-down time *base to the time given by year (since 1900), day of the
// year, hour, minute and second, with the Gregorian calendar for every year. The arithmetic
// wraps at 32 bits.
int tm_diff_seconds(int year, int yday, int hour, int min, int sec, const std::tm* base);

// Whether year (since 1900) is a Gregorian leap year.
bool leap_year(long long year);

// The time-stamp parser's input, read by pt_parse one character at a time (null: no text),
// and the record that its rules fill and posixtm returns.
extern const char* stamp_input;
extern std::tm stamp_tm;

}  // namespace quillcore
