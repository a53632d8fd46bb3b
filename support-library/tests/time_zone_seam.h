// Time zones for the tests of the time functions: TZ set to a POSIX rule string and read with
// tzset, so that no test depends on the machine's own zone; and the days-from-civil count that
// the expected time values are worked out with.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace test_support {

// While alive, TZ is `rules` and the C library has read it; the previous TZ comes back after.
class given_time_zone {
 public:
  explicit given_time_zone(const char* rules) {
    if (const char* old = std::getenv("TZ")) previous_ = old;
    setenv("TZ", rules, 1);
    tzset();
  }
  ~given_time_zone() {
    if (previous_) setenv("TZ", previous_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  given_time_zone(const given_time_zone&) = delete;
  given_time_zone& operator=(const given_time_zone&) = delete;

 private:
  std::optional<std::string> previous_;
};

inline constexpr const char* utc_zone = "UTC0";
inline constexpr const char* new_york_zone = "EST5EDT,M3.2.0,M11.1.0";
inline constexpr const char* berlin_zone = "CET-1CEST,M3.5.0,M10.5.0/3";
inline constexpr const char* auckland_zone = "NZST-12NZDT,M9.5.0,M4.1.0/3";

// Days from 1970-01-01 to the given proleptic Gregorian date (month 1-12), by counting eras of
// 400 years.
constexpr std::int64_t days_from_civil(std::int64_t year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  std::int64_t year_of_era = year - era * 400;
  std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

// Seconds since 1970-01-01 00:00 UTC of the given UTC date and time.
constexpr std::int64_t utc_seconds(std::int64_t year, int month, int day, int hour = 0,
                                   int minute = 0, int second = 0) {
  return days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

struct civil_time {
  std::int64_t year;
  int month;  // 1-12
  int day;
  int hour, minute, second;
};

// The UTC date and time `seconds` after 1970-01-01 00:00, the inverse of utc_seconds.
constexpr civil_time civil_from_seconds(std::int64_t seconds) {
  std::int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
  std::int64_t rest = seconds - days * 86400;
  days += 719468;
  std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  std::int64_t day_of_era = days - era * 146097;
  std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  std::int64_t mp = (5 * day_of_year + 2) / 153;
  int day = static_cast<int>(day_of_year - (153 * mp + 2) / 5 + 1);
  int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day, static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
          static_cast<int>(rest % 60)};
}

// 0 (Sunday) to 6 of the day `days` after 1970-01-01, a Thursday.
constexpr int weekday_of(std::int64_t days) {
  return static_cast<int>(((days % 7) + 11) % 7);
}

static_assert(days_from_civil(1970, 1, 1) == 0);
static_assert(days_from_civil(2000, 3, 1) == 11017);
static_assert(weekday_of(days_from_civil(2026, 12, 25)) == 5);
static_assert(civil_from_seconds(utc_seconds(2000, 2, 29, 23, 59, 58)).day == 29);
static_assert(civil_from_seconds(utc_seconds(1969, 12, 31, 1, 2, 3)).minute == 2);

}  // namespace test_support
