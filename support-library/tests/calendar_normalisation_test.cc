// mktime and __mktime_internal: normalisation of out-of-range fields, daylight-saving gaps and
// folds with every tm_isdst, the range limits, the offset cache, the probe budget, other
// converters (UTC, one with a leap second, failing ones) and hostile records. Expected values
// come from days-from-civil arithmetic, never from the C library's mktime.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <vector>

#include "date-and-time/calendar_internal.h"
#include "quillcore.h"
#include "time_conversion.h"
#include "time_zone_seam.h"

namespace {

using quillcore::failed_time;
using quillcore::time_value;
using test_support::civil_from_seconds;
using test_support::days_from_civil;
using test_support::given_time_zone;
using test_support::utc_seconds;

// Builds a record from ordinary calendar numbers, so request(2026, 3, 8, ...) stores tm_year 126
// and tm_mon 2. The fields are not normalised, and a test may pass a day or second out of range.
// The subtraction is done in int, so year must be at least INT_MIN + 1900.
std::tm request(int year, int month, int day, int hour, int minute, int second, int isdst = -1) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // Neither 99 nor 999 is a possible weekday or day of the year. An answer must therefore
  // overwrite both, while a refused request must still hold them when same_record compares it with
  // its copy.
  tm.tm_wday = 99;  // never read
  tm.tm_yday = 999;
  tm.tm_isdst = isdst;
  return tm;
}

// The record mktime must leave for the instant t at utc_offset seconds east of UTC.
::testing::AssertionResult normalised(const std::tm& tm, std::int64_t t, int utc_offset,
                                      int isdst) {
  // Adding the offset first makes a plain UTC breakdown yield local fields: 17:00 UTC with -18000
  // becomes 12:00. It also moves the date when the offset crosses midnight, so the weekday and
  // yday below are computed from the local date, not from t.
  test_support::civil_time local = civil_from_seconds(t + utc_offset);
  std::int64_t days = days_from_civil(local.year, local.month, local.day);
  int yday = static_cast<int>(days - days_from_civil(local.year, 1, 1));
  int wday = test_support::weekday_of(days);
  if (tm.tm_year != local.year - 1900 || tm.tm_mon != local.month - 1 ||
      tm.tm_mday != local.day || tm.tm_hour != local.hour || tm.tm_min != local.minute ||
      tm.tm_sec != local.second || tm.tm_yday != yday || tm.tm_wday != wday ||
      tm.tm_isdst != isdst)
    return ::testing::AssertionFailure()
           << "record " << tm.tm_year << '/' << tm.tm_mon << '/' << tm.tm_mday << ' '
           << tm.tm_hour << ':' << tm.tm_min << ':' << tm.tm_sec << " yday " << tm.tm_yday
           << " wday " << tm.tm_wday << " isdst " << tm.tm_isdst << ", expected "
           << local.year - 1900 << '/' << local.month - 1 << '/' << local.day << ' '
           << local.hour << ':' << local.minute << ':' << local.second << " yday " << yday
           << " wday " << wday << " isdst " << isdst;
  return ::testing::AssertionSuccess();
}

// Compares the nine standard fields one by one. A memcmp would also look at padding and at members
// some C libraries add to tm, and could report a difference where no field changed.
bool same_record(const std::tm& a, const std::tm& b) {
  return a.tm_sec == b.tm_sec && a.tm_min == b.tm_min && a.tm_hour == b.tm_hour &&
         a.tm_mday == b.tm_mday && a.tm_mon == b.tm_mon && a.tm_year == b.tm_year &&
         a.tm_wday == b.tm_wday && a.tm_yday == b.tm_yday && a.tm_isdst == b.tm_isdst;
}

// ---- Normalisation ---------------------------------------------------------------------------

struct normalisation_case {
  int year, mon, mday, hour, min, sec;  // tm_year, tm_mon and the rest as given
  std::int64_t expected;                // UTC seconds
  const char* shows;
};

// The rows hold raw tm fields, so they are stored directly and not through request. Under UTC the
// local fields and the instant agree, which leaves the carrying between fields as the thing under
// test.
TEST(Mktime, NormalisesFieldsOutOfRange) {
  given_time_zone zone(test_support::utc_zone);
  // Months carry into years before days are counted: year 98 with month -13 is 98 * 12 - 13 = 1163
  // months, or year 96 and month 11, December 1996. Days count from 1, so day 0 of March 2000 is
  // 29 February and day -365 of January 2000 is 365 days before 31 December 1999.
  const normalisation_case cases[] = {
      {98, 12, 1, 0, 0, 0, utc_seconds(1999, 1, 1), "month 12 is January of the next year"},
      {98, -1, 1, 0, 0, 0, utc_seconds(1997, 12, 1), "month -1 is December of the year before"},
      {98, -13, 1, 0, 0, 0, utc_seconds(1996, 12, 1), "month -13 borrows two years"},
      {104, 14, 1, 0, 0, 0, utc_seconds(2005, 3, 1), "month 14"},
      {100, 2, 0, 0, 0, 0, utc_seconds(2000, 2, 29), "day 0 is the last of the month before"},
      {99, 0, 32, 0, 0, 0, utc_seconds(1999, 2, 1), "day 32 of January is 1 February"},
      {100, 0, -365, 0, 0, 0, utc_seconds(1998, 12, 31), "negative day across a year"},
      {200, 1, 29, 0, 0, 0, utc_seconds(2100, 3, 1), "2100 is no leap year"},
      {100, 0, 1, 0, -30, 0, utc_seconds(1999, 12, 31, 23, 30), "minute -30"},
      {100, 0, 1, 48, 0, 0, utc_seconds(2000, 1, 3), "hour 48"},
      {98, 11, 31, 23, 59, 60, utc_seconds(1999, 1, 1), "23:59:60 is midnight"},
      {99, 0, 1, 0, 0, -1, utc_seconds(1998, 12, 31, 23, 59, 59), "second -1"},
      {99, 0, 1, 0, 0, 3600, utc_seconds(1999, 1, 1, 1), "second 3600 is an hour"},
      {70, 0, 1, 0, 0, INT_MAX, INT_MAX, "INT_MAX seconds after the epoch"},
      {70, 0, 10001, 0, 0, 0, 10000LL * 86400, "day 10001 of January 1970"},
      {70, 1200, 1, 0, 0, 0, utc_seconds(2070, 1, 1), "month 1200"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shows);
    std::tm tm{};
    tm.tm_year = c.year;
    tm.tm_mon = c.mon;
    tm.tm_mday = c.mday;
    tm.tm_hour = c.hour;
    tm.tm_min = c.min;
    tm.tm_sec = c.sec;
    tm.tm_isdst = -1;
    time_value t = quillcore::mktime(&tm);
    EXPECT_EQ(t, static_cast<time_value>(c.expected));
    EXPECT_TRUE(normalised(tm, c.expected, 0, 0));
  }
}

TEST(Mktime, MonthTableMatchesTheCalendar) {
  // The first index selects the common or the leap year, with 2023 and 2024 as samples. Each entry
  // is the number of days before its month, so March has 59 in the first row and 60 in the second.
  for (int leap = 0; leap < 2; ++leap) {
    std::int64_t year = leap ? 2024 : 2023;
    for (int month = 1; month <= 12; ++month)
      EXPECT_EQ(quillcore::__mon_yday[leap][month - 1],
                days_from_civil(year, month, 1) - days_from_civil(year, 1, 1));
    // The thirteenth entry is the length of the year, 365 or 366, which is the start of the month
    // after December.
    EXPECT_EQ(quillcore::__mon_yday[leap][12],
              days_from_civil(year + 1, 1, 1) - days_from_civil(year, 1, 1));
  }
}

// ---- Range limits ----------------------------------------------------------------------------

TEST(Mktime, AcceptsExactlyTheRangeOfTheTimeValue) {
  given_time_zone zone(test_support::utc_zone);
  struct limit_case {
    std::tm tm;
    bool accepted;
    std::int64_t expected;
    const char* shows;
  };
  // The top of the range is 2^32 - 1 = 4294967295 seconds, which is 49710 days and 23295 seconds,
  // or 2106-02-07 06:28:15. Rows on both sides of each end catch a limit that is off by one
  // second.
  const limit_case cases[] = {
      {request(1970, 1, 1, 0, 0, 0), true, 0, "the epoch"},
      {request(1969, 12, 31, 23, 59, 59), false, 0, "a second before the epoch"},
      {request(1901, 12, 13, 20, 45, 52), false, 0, "the 32-bit signed minimum"},
      {request(2038, 1, 19, 3, 14, 8), true, 2147483648LL, "past the signed range"},
      {request(2106, 2, 7, 6, 28, 14), true, 4294967294LL, "the last second but one"},
      {request(2106, 2, 7, 6, 28, 15), true, 4294967295LL, "the last second, equal to -1"},
      {request(2106, 2, 7, 6, 28, 16), false, 0, "past the end, which wraps to 0"},
      {request(2242, 3, 16, 12, 56, 32), false, 0, "2^32 seconds after the epoch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shows);
    std::tm tm = c.tm;
    time_value t = quillcore::mktime(&tm);
    // The return value cannot tell success from failure at the last second, since 4294967295
    // equals failed_time. The record can: an answer fills in the weekday and yday, a refusal
    // leaves 99 and 999.
    if (c.accepted) {
      EXPECT_EQ(t, static_cast<time_value>(c.expected));
      EXPECT_TRUE(normalised(tm, c.expected, 0, 0));
    } else {
      EXPECT_EQ(t, failed_time);
      EXPECT_TRUE(same_record(tm, c.tm)) << "a refused request is left alone";
    }
  }
}

TEST(Mktime, RefusesARequestFarBeyondTheRangeInsteadOfFoldingItBack) {
  given_time_zone zone(test_support::new_york_zone);
  // Each of these lands, modulo 2^32 seconds, on a valid time of 1970 to 2106.
  const std::tm cases[] = {
      request(1970 + 136, 2, 7, 6, 28, 16),
      request(1970 - 136, 1, 1, 0, 0, 0),
      request(INT_MAX, 1, 1, 0, 0, 0),
      request(2000, 1, INT_MAX, 0, 0, 0),
      request(2000, 1, 1, INT_MIN, 0, 0),
      request(2000, 1, 1, 0, INT_MAX, 0),
      request(2000, 1, 1, 0, 0, INT_MIN),
  };
  // Each request is copied before the call because mktime works in place, and the untouched
  // original is needed for the comparison afterwards.
  for (const auto& c : cases) {
    std::tm tm = c;
    EXPECT_EQ(quillcore::mktime(&tm), failed_time) << "tm_year " << c.tm_year;
    EXPECT_TRUE(same_record(tm, c));
  }
}

// Fields far from normalised, whose year and day counts cancel out: the day is counted from
// the requested tm_year, so only an exact count tells a day just past the range from one in it.
TEST(Mktime, JudgesTheRangeExactlyHoweverTheFieldsNameTheTime) {
  given_time_zone zone(test_support::utc_zone);
  const std::int64_t last_day = days_from_civil(2106, 2, 7);  // ends at 06:28:15, the last second
  struct cancelling_case {
    // Only the year is kept raw; the test derives tm_mday from it and from day, so that both
    // together name the wanted date. With -50000 the year is -48100 and the day of the month runs
    // to some 18 million; with 40000 it is negative.
    int tm_year;
    std::int64_t day;  // days since 1970 of the date named
    int hour, minute, second;
    bool accepted;
    const char* shows;
  };
  const cancelling_case cases[] = {
      {-50000, days_from_civil(2106, 2, 17), 0, 0, 0, false, "ten days past the range"},
      {-50000, last_day, 6, 28, 15, true, "the last second"},
      {-50000, last_day, 6, 28, 16, false, "a second past it"},
      {-1000000, last_day + 1, 0, 0, 0, false, "the next day, a million years back"},
      {-5000000, last_day, 0, 0, 0, true, "five million years back"},
      {-5000000, last_day + 1, 0, 0, 0, false, "and its next day"},
      {-50000, -1, 23, 59, 59, false, "a second before 1970"},
      {-50000, 0, 0, 0, 0, true, "the first second"},
      {40000, last_day, 0, 0, 0, true, "a year after the range, counted back by days"},
      {40000, last_day + 1, 0, 0, 0, false, "and the day after the range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shows);
    std::tm tm = request(1900 + c.tm_year, 1, 1, c.hour, c.minute, c.second);
    // The distance from 1 January of the starting year to the wanted day, plus 1 because days of
    // the month count from 1. The year is widened to 64 bits before 1900 is added, and the
    // difference stays in 64 bits until its range has been checked.
    std::int64_t mday = c.day - days_from_civil(1900 + std::int64_t{c.tm_year}, 1, 1) + 1;
    // Guards the narrowing cast below. Five million years are about 1.83 thousand million days,
    // which still fits in an int; a row much further back would stop the test here instead of
    // testing some other date.
    ASSERT_TRUE(mday >= INT_MIN && mday <= INT_MAX);
    tm.tm_mday = static_cast<int>(mday);
    const std::tm before = tm;
    time_value t = quillcore::mktime(&tm);
    // c.day is 64 bits wide, so the product cannot overflow: 49710 * 86400 + 23295 gives
    // 4294967295. Day -1 at 23:59:59 gives -1, which is why that row must be refused and not read
    // as the last second.
    std::int64_t expected = c.day * 86400 + c.hour * 3600 + c.minute * 60 + c.second;
    if (c.accepted) {
      EXPECT_EQ(t, static_cast<time_value>(expected));
      EXPECT_TRUE(normalised(tm, expected, 0, 0));
    } else {
      EXPECT_EQ(t, failed_time);
      EXPECT_TRUE(same_record(tm, before));
    }
  }
  std::tm reported = request(1900 - 50000, 1, 18337414, 0, 0, 0);
  EXPECT_EQ(quillcore::mktime(&reported), failed_time) << "2106-02-17, as first reported";
}

// ---- Zones: gaps and folds -------------------------------------------------------------------

int conversions = 0;

// Counts the call before converting, so a failed conversion is counted too. The counter is shared
// by the converters below and is not reset here; a test sets it to 0 before each search it
// measures.
std::tm* counting_localtime(const time_value* value, std::tm* result) {
  ++conversions;
  return quillcore::localtime_copy(value, result);
}

constexpr int hours = 3600;
constexpr int skipped = INT_MIN;  // the row's local time does not exist

struct zone_case {
  const char* zone;
  int year, month, day, hour, minute, second, isdst;
  // The sign is opposite to that of utc_offset: the cache holds what is added to local time to
  // reach UTC. New York in winter is 5 * hours here and -5 * hours in utc_offset.
  int cache;       // the offset cache before the call
  int utc_offset;  // of the answer, seconds east of UTC; `skipped` when the call fails
  int found_isdst;
  const char* shows;
};

// Calls __mktime_internal directly, so each row supplies its own starting cache and its
// conversions can be counted. In New York's fold, 01:30 is both 05:30 UTC (daylight) and 06:30 UTC
// (standard). With isdst -1 a cache of 5 hours points at 06:30 and one of 4 hours at 05:30. From
// 0, the probe at 01:30 UTC reads 21:30 the evening before, four hours short, which leads to
// 05:30.
TEST(Mktime, ResolvesGapsAndFoldsInEveryZone) {
  using namespace test_support;
  // In the gap no instant fits. For 02:30 on 8 March, 07:30 UTC reads 03:30 and 06:30 UTC reads
  // 01:30, so correcting by the difference seen swings between the two without a match.
  const int ny_winter = 5 * hours, ny_summer = 4 * hours;
  // 2026: New York changes on 8 March and 1 November, Berlin on 29 March and 25 October,
  // Auckland on 5 April and 27 September.
  const zone_case cases[] = {
      {new_york_zone, 2026, 1, 15, 12, 0, 0, -1, 0, -5 * hours, 0, "winter"},
      {new_york_zone, 2026, 7, 15, 12, 0, 0, -1, 0, -4 * hours, 1, "summer"},
      {new_york_zone, 2026, 7, 15, 12, 0, 0, 0, ny_summer, -4 * hours, 1,
       "no standard instant with these fields: the first answer stands"},
      {new_york_zone, 2026, 1, 15, 12, 0, 0, 1, ny_winter, -5 * hours, 0,
       "no daylight instant with these fields: the first answer stands"},
      {new_york_zone, 2026, 3, 8, 1, 59, 59, -1, 0, -5 * hours, 0, "just before the gap"},
      {new_york_zone, 2026, 3, 8, 2, 0, 0, -1, 0, skipped, 0, "the gap's first second"},
      {new_york_zone, 2026, 3, 8, 2, 30, 0, -1, ny_winter, skipped, 0, "in the gap"},
      {new_york_zone, 2026, 3, 8, 2, 30, 0, 0, ny_winter, skipped, 0, "in the gap, isdst 0"},
      {new_york_zone, 2026, 3, 8, 2, 30, 0, 1, ny_summer, skipped, 0, "in the gap, isdst 1"},
      {new_york_zone, 2026, 3, 8, 2, 59, 59, -1, 0, skipped, 0, "the gap's last second"},
      {new_york_zone, 2026, 3, 8, 3, 0, 0, -1, 0, -4 * hours, 1, "just after the gap"},
      {new_york_zone, 2026, 11, 1, 0, 59, 59, -1, ny_winter, -4 * hours, 1, "before the fold"},
      {new_york_zone, 2026, 11, 1, 1, 30, 0, -1, ny_winter, -5 * hours, 0,
       "fold, isdst -1: the cache's regime is found first"},
      {new_york_zone, 2026, 11, 1, 1, 30, 0, -1, ny_summer, -4 * hours, 1,
       "fold, isdst -1, daylight cache"},
      {new_york_zone, 2026, 11, 1, 1, 30, 0, -1, 0, -4 * hours, 1, "fold, isdst -1, cache 0"},
      {new_york_zone, 2026, 11, 1, 1, 30, 0, 0, ny_summer, -5 * hours, 0,
       "fold, isdst 0 from the daylight side"},
      {new_york_zone, 2026, 11, 1, 1, 30, 0, 0, ny_winter, -5 * hours, 0, "fold, isdst 0"},
      {new_york_zone, 2026, 11, 1, 1, 30, 0, 0, 0, -5 * hours, 0,
       "fold, isdst 0 after a two-probe search: the last of the four probes finds it"},
      {new_york_zone, 2026, 11, 1, 1, 30, 0, 1, ny_winter, -4 * hours, 1,
       "fold, isdst 1 from the standard side"},
      {new_york_zone, 2026, 11, 1, 1, 30, 0, 7, ny_winter, -4 * hours, 1,
       "fold, any positive isdst asks for daylight saving"},
      {new_york_zone, 2026, 11, 1, 1, 0, 0, 0, ny_summer, -5 * hours, 0, "fold's first second"},
      {new_york_zone, 2026, 11, 1, 1, 59, 59, 1, ny_winter, -4 * hours, 1,
       "fold's last second"},
      {new_york_zone, 2026, 11, 1, 2, 0, 0, 1, ny_summer, -5 * hours, 0, "after the fold"},
      {berlin_zone, 2026, 3, 29, 1, 59, 59, -1, 0, 1 * hours, 0, "before the gap"},
      {berlin_zone, 2026, 3, 29, 2, 30, 0, -1, 0, skipped, 0, "in the gap"},
      {berlin_zone, 2026, 3, 29, 2, 30, 0, 1, -2 * hours, skipped, 0, "in the gap, isdst 1"},
      {berlin_zone, 2026, 3, 29, 3, 0, 0, -1, 0, 2 * hours, 1, "after the gap"},
      {berlin_zone, 2026, 10, 25, 2, 30, 0, 0, -2 * hours, 1 * hours, 0, "fold, isdst 0"},
      {berlin_zone, 2026, 10, 25, 2, 30, 0, 1, -1 * hours, 2 * hours, 1, "fold, isdst 1"},
      {berlin_zone, 2026, 10, 25, 3, 0, 0, 1, -2 * hours, 1 * hours, 0, "after the fold"},
      {auckland_zone, 2026, 1, 15, 12, 0, 0, -1, 0, 13 * hours, 1, "southern summer"},
      {auckland_zone, 2026, 7, 15, 12, 0, 0, -1, 0, 12 * hours, 0, "southern winter"},
      {auckland_zone, 2026, 9, 27, 2, 30, 0, -1, -12 * hours, skipped, 0, "in the gap"},
      {auckland_zone, 2026, 9, 27, 2, 30, 0, 0, -12 * hours, skipped, 0, "gap, isdst 0"},
      {auckland_zone, 2026, 4, 5, 2, 30, 0, 0, -13 * hours, 12 * hours, 0, "fold, isdst 0"},
      {auckland_zone, 2026, 4, 5, 2, 30, 0, 1, -12 * hours, 13 * hours, 1, "fold, isdst 1"},
      {auckland_zone, 2026, 12, 31, 23, 59, 60, -1, 0, 13 * hours, 1,
       "second 60 carries into the next year"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.zone << ' ' << c.year << '-' << c.month << '-' << c.day
                                    << ' ' << c.hour << ':' << c.minute << ':' << c.second
                                    << " isdst " << c.isdst << " cache " << c.cache << ": "
                                    << c.shows);
    given_time_zone zone(c.zone);
    std::tm tm = request(c.year, c.month, c.day, c.hour, c.minute, c.second, c.isdst);
    const std::tm before = tm;
    // The callee writes through this pointer, so it gets a copy and c.cache remains available for
    // the comparison after a failure.
    int cache = c.cache;
    conversions = 0;
    time_value t = quillcore::__mktime_internal(&tm, counting_localtime, &cache);
    EXPECT_LE(conversions, 4) << "the search and the correction share four conversions";
    // Must be handled before expected is computed: skipped is a marker, not an offset, and
    // subtracting it would give a meaningless instant.
    if (c.utc_offset == skipped) {
      EXPECT_EQ(t, failed_time);
      EXPECT_TRUE(same_record(tm, before));
      EXPECT_EQ(cache, c.cache) << "a failed search leaves the cache alone";
      continue;
    }
    // Reads the requested fields as if they were UTC, then takes the offset away: 12:00 at -5
    // hours is 17:00 UTC.
    std::int64_t expected =
        utc_seconds(c.year, c.month, c.day, c.hour, c.minute, c.second) - c.utc_offset;
    EXPECT_EQ(t, static_cast<time_value>(expected));
    EXPECT_TRUE(normalised(tm, expected, c.utc_offset, c.found_isdst));
    if (c.second < 60) {
      EXPECT_EQ(cache, -c.utc_offset) << "the cache holds the answer's offset";
    }
  }
}

TEST(Mktime, OffsetCacheMakesOneConversionTheUsualCost) {
  given_time_zone zone(test_support::new_york_zone);
  // Declared outside the loop because each step starts from the offset the previous step left. The
  // order of the steps is part of the test, and reordering them changes the expected counts.
  int cache = 0;
  struct step {
    int month;
    int expected_conversions;
    const char* shows;
  };
  // From 0, noon in January is first tried at 12:00 UTC, which reads 07:00, then at 17:00 UTC,
  // which fits: two conversions. February reuses the 5 hours. July tries 17:00 UTC, reads 13:00,
  // and settles on 16:00 UTC.
  const step steps[] = {
      {1, 2, "a cold cache costs a second probe"},
      {2, 1, "the same regime converges at once"},
      {7, 2, "a change of regime costs one probe more"},
      {8, 1, "and then the new offset is cached"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.shows);
    std::tm tm = request(2026, s.month, 10, 12, 0, 0);
    conversions = 0;
    time_value t = quillcore::__mktime_internal(&tm, counting_localtime, &cache);
    EXPECT_EQ(conversions, s.expected_conversions);
    // Deciding by month alone works only because every step uses day 10, which falls after the
    // changes of 8 March and 1 November.
    int utc_offset = s.month >= 3 && s.month <= 10 ? -4 * hours : -5 * hours;
    EXPECT_EQ(t, static_cast<time_value>(utc_seconds(2026, s.month, 10, 12) - utc_offset));
  }
}

TEST(Mktime, AnswersDoNotDependOnTheCache) {
  given_time_zone zone(test_support::auckland_zone);
  // Auckland in June needs -12 hours. The starting values include the summer offset, the right
  // size with the wrong sign, the two ends of int, where careless offset arithmetic would
  // overflow, and 1, which is no whole number of minutes.
  const int caches[] = {0, -13 * hours, 12 * hours, INT_MAX, INT_MIN, 1};
  for (int start : caches) {
    quillcore::localtime_offset = start;
    std::tm tm = request(2030, 6, 1, 8, 15, 0);
    EXPECT_EQ(quillcore::mktime(&tm),
              static_cast<time_value>(utc_seconds(2030, 6, 1, 8, 15) - 12 * hours))
        << "cache " << start;
    // mktime keeps its cache in this global, so the value outlives the call. The loop sets it
    // before each request, which keeps one round from helping the next.
    EXPECT_EQ(quillcore::localtime_offset, -12 * hours);
  }
}

// ---- Other converters ------------------------------------------------------------------------

std::tm* utc_converter(const time_value* value, std::tm* result) {
  return platform::universal_time(*value, result);
}

TEST(MktimeInternal, InvertsAUtcConverterWhateverTheLocalZone) {
  given_time_zone zone(test_support::auckland_zone);
  // The converter never reports daylight saving, so a request with isdst 1 finds no matching
  // instant and must keep the first answer, with isdst 0 in the record.
  const int flags[] = {-1, 0, 1};
  for (int isdst : flags) {
    std::tm tm = request(2026, 3, 8, 2, 30, 0, isdst);  // in New York's gap, not in UTC's
    int cache = 0;
    EXPECT_EQ(quillcore::__mktime_internal(&tm, utc_converter, &cache),
              static_cast<time_value>(utc_seconds(2026, 3, 8, 2, 30)))
        << "isdst " << isdst;
    EXPECT_TRUE(normalised(tm, utc_seconds(2026, 3, 8, 2, 30), 0, 0));
    EXPECT_EQ(cache, 0);
  }
}

// UTC with one leap second inserted after 2016-12-31 23:59:59: the value leap_second reads as
// 23:59:60, and every later value one second earlier than plain UTC.
constexpr time_value leap_second = static_cast<time_value>(utc_seconds(2017, 1, 1));

// The value leap_second is converted as the second before it, 23:59:59, and then relabelled 60.
// From there on values are shifted back by one, so leap_second + 1 reads 00:00:00. The
// subtractions cannot wrap, because those branches see only values of at least leap_second.
std::tm* leap_second_converter(const time_value* value, std::tm* result) {
  if (*value < leap_second) return platform::universal_time(*value, result);
  if (*value == leap_second) {
    platform::universal_time(*value - 1, result);
    result->tm_sec = 60;
    return result;
  }
  return platform::universal_time(*value - 1, result);
}

TEST(MktimeInternal, StepsOverALeapSecondFoundInPlaceOfAMinutesStart) {
  struct leap_case {
    std::tm tm;
    time_value expected;
    int expected_sec;
    const char* shows;
  };
  // Arithmetic without leap seconds puts 00:00:00 at leap_second, which this converter reads as
  // 23:59:60, so the answer lies one further on. Likewise 00:00:01 is leap_second + 2.
  const leap_case cases[] = {
      {request(2017, 1, 1, 0, 0, 0), leap_second + 1, 0,
       "second 0 first matches the leap second, then moves past it"},
      {request(2016, 12, 31, 23, 59, 60), leap_second, 60, "second 60 names the leap second"},
      {request(2016, 12, 31, 23, 59, 59), leap_second - 1, 59, "the second before"},
      {request(2017, 1, 1, 0, 0, 1), leap_second + 2, 1, "the second after"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shows);
    std::tm tm = c.tm;
    int cache = 0;
    EXPECT_EQ(quillcore::__mktime_internal(&tm, leap_second_converter, &cache), c.expected);
    EXPECT_EQ(tm.tm_sec, c.expected_sec);
  }
}

// Converts as localtime_copy until the call numbered fail_at (from 1), which fails.
int fail_at = 0;
std::tm* failing_converter(const time_value* value, std::tm* result) {
  // The increment comes first, so fail_at 1 means the very first call, and 0 means that no call
  // fails. Both globals must be set before each search.
  if (++conversions == fail_at) return nullptr;
  return quillcore::localtime_copy(value, result);
}

TEST(MktimeInternal, FailsWhenAnyConversionFails) {
  given_time_zone zone(test_support::new_york_zone);
  struct failure_case {
    std::tm tm;
    int cache;
    int fail_at;
    // True only where the search has already converged when the failure comes. Starting from 0 it
    // takes two conversions and stores the new offset; the third, made for second 60, then fails
    // and the record stays as it was.
    bool cache_updated;
    const char* shows;
  };
  const failure_case cases[] = {
      {request(2026, 1, 15, 12, 0, 0), 5 * hours, 1, false, "the first conversion"},
      {request(2026, 1, 15, 12, 0, 0), 0, 2, false, "the second probe of the search"},
      {request(2026, 11, 1, 1, 30, 0, 1), 5 * hours, 2, false,
       "a probe of the daylight-saving correction"},
      {request(2026, 1, 15, 12, 0, 60), 0, 3, true,
       "the conversion after a second 60 is added"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shows);
    std::tm tm = c.tm;
    int cache = c.cache;
    conversions = 0;
    fail_at = c.fail_at;
    EXPECT_EQ(quillcore::__mktime_internal(&tm, failing_converter, &cache), failed_time);
    // An exact match shows that the failing call was really reached and that nothing was converted
    // after it.
    EXPECT_EQ(conversions, c.fail_at);
    EXPECT_TRUE(same_record(tm, c.tm));
    EXPECT_EQ(cache != c.cache, c.cache_updated);
  }
}

// Answers every probe with a time an hour later than the one before: the search never
// converges.
std::tm* drifting_converter(const time_value* value, std::tm* result) {
  ++conversions;
  // The shift grows by an hour with each call. If the search corrects by the hour it sees, the
  // next probe is one hour earlier but shifted one hour more, so it reads 01:00 again instead of
  // 00:00. The arithmetic is unsigned, so wrapping is well defined.
  time_value shifted = *value + static_cast<time_value>(conversions) * 3600u;
  return platform::universal_time(shifted, result);
}

TEST(MktimeInternal, GivesUpAfterFourConversions) {
  // No time zone is set up, since the converter uses universal_time alone and the local zone plays
  // no part.
  std::tm tm = request(2000, 1, 1, 0, 0, 0);
  int cache = 0;
  conversions = 0;
  EXPECT_EQ(quillcore::__mktime_internal(&tm, drifting_converter, &cache), failed_time);
  EXPECT_EQ(conversions, 4);
}

// ---- Hostile records -------------------------------------------------------------------------

TEST(Mktime, ExtremeFieldsNeverGiveAnInconsistentAnswer) {
  given_time_zone zone(test_support::berlin_zone);
  const int values[] = {INT_MIN, INT_MIN + 1, -1, 0, 1, 59, INT_MAX - 1, INT_MAX};
  constexpr int count = sizeof values / sizeof values[0];
  int accepted = 0;
  // Seven fields are read; every combination of the extreme values, one field varied at a
  // time against a plain date, and all fields together at each value.
  std::vector<std::tm> records;
  for (int field = 0; field < 7; ++field)
    for (int v : values) {
      std::tm tm = request(2000, 6, 15, 12, 30, 30);
      // Built anew for each record because the pointers refer to this tm. The list lets one loop
      // index pick the field to spoil while the other six stay plain.
      int* fields[] = {&tm.tm_sec, &tm.tm_min, &tm.tm_hour, &tm.tm_mday,
                       &tm.tm_mon, &tm.tm_year, &tm.tm_isdst};
      *fields[field] = v;
      records.push_back(tm);
    }
  // The seven fields are tied into three groups that share a value, which gives 8 * 8 * 8 = 512
  // records on top of the 56 above. Varying all seven independently would need 8^7, over two
  // million.
  for (int a = 0; a < count; ++a)
    for (int b = 0; b < count; ++b)
      for (int c = 0; c < count; ++c) {
        std::tm tm{};
        tm.tm_sec = tm.tm_hour = tm.tm_mon = values[a];
        tm.tm_min = tm.tm_mday = values[b];
        tm.tm_year = tm.tm_isdst = values[c];
        records.push_back(tm);
      }
  for (std::tm tm : records) {
    const std::tm before = tm;
    time_value t = quillcore::mktime(&tm);
    // Both conditions are needed. failed_time with a changed record may be the last second of the
    // range, a genuine answer that has to pass the check below.
    if (t == failed_time && same_record(tm, before)) continue;
    ++accepted;
    std::tm back;
    // An assertion and not an expectation, because back is uninitialised and must not be read if
    // the conversion failed.
    ASSERT_NE(quillcore::localtime_copy(&t, &back), nullptr);
    EXPECT_TRUE(same_record(tm, back)) << "the record is the conversion of the answer";
  }
  // Refused records skip the check, so without this the test would also pass if every request were
  // refused.
  EXPECT_GT(accepted, 0);
}

}  // namespace
