// Names that the date-and-time family shares between its files and with its tests.
#pragma once

#include <cstdint>
#include <ctime>

#include "quillcore.h"

namespace quillcore {

// The local-time converter behind mktime: the platform's conversion of *value into *result,
// which it fills beyond the nine fields too. Returns result, or null when the conversion fails.
std::tm* localtime_copy(const time_value* value, std::tm* result);

// mktime's offset cache: the last answer minus the same broken-down time read as UTC.
extern int localtime_offset;

namespace calendar_detail {

inline int floor_div(int a, int b) { return a / b - (a % b < 0 ? 1 : 0); }

// Leap days from year 0 up to the start of year (since 1900), counted without overflow.
inline int leap_day_count(int year) {
  int a4 = (year >> 2) + (1900 >> 2) - ((year & 3) == 0 ? 1 : 0);
  int a100 = floor_div(a4, 25);
  int a400 = a100 >> 2;
  return a4 - a100 + a400;
}

}  // namespace calendar_detail

// The seconds from a fixed origin to the time given by year (since 1900), day of the year,
// hour, minute and second, with the Gregorian calendar for every year, modulo 2^32. Two such
// counts differ by the seconds between their times, modulo 2^32.
inline std::uint32_t calendar_seconds(int year, int yday, int hour, int min, int sec) {
  using u32 = std::uint32_t;
  u32 days = 365u * static_cast<u32>(year) + static_cast<u32>(yday) +
             static_cast<u32>(calendar_detail::leap_day_count(year));
  u32 hours = 24u * days + static_cast<u32>(hour);
  u32 minutes = 60u * hours + static_cast<u32>(min);
  return 60u * minutes + static_cast<u32>(sec);
}

// Seconds from the broken-down time *base to the time given by year (since 1900), day of the
// year, hour, minute and second; the arithmetic wraps at 32 bits.
inline int tm_diff_seconds(int year, int yday, int hour, int min, int sec, const std::tm* base) {
  return static_cast<int>(
      calendar_seconds(year, yday, hour, min, sec) -
      calendar_seconds(base->tm_year, base->tm_yday, base->tm_hour, base->tm_min, base->tm_sec));
}

// Whether year (counted from year 0, not from 1900) is a Gregorian leap year.
inline bool gregorian_leap(std::int64_t year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// The time-stamp parser's input, read by pt_parse one character at a time (null: no text),
// and the record that its rules fill and posixtm returns.
extern const char* stamp_input;
extern std::tm stamp_tm;

}  // namespace quillcore
