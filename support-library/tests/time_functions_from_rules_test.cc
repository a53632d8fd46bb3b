// mktime, ferrin_strftime and posixtime checked against values worked out by hand from the
// calendar and the zone rules (or with the days-from-civil count of the seam), in zones given as
// rule strings: normalisation, daylight-saving gaps and repeated hours, the time range, other
// converters, every conversion with its flags, widths and modifiers, and every stamp form.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

#include "quillcore.h"
#include "time_zone_seam.h"

namespace {

using quillcore::failed_time;
using quillcore::time_value;
using test_support::auckland_zone;
using test_support::berlin_zone;
using test_support::civil_from_seconds;
using test_support::days_from_civil;
using test_support::given_time_zone;
using test_support::new_york_zone;
using test_support::utc_seconds;
using test_support::utc_zone;
using test_support::weekday_of;

// A 64-bit marker for "mktime must fail" in the tables. It stays distinct from 4294967295, which
// is the last valid second and also the value of failed_time. Comparing a table entry with refused
// therefore separates a real answer from a failure, which the returned time_value alone cannot do.
constexpr std::int64_t refused = -1;

// A request as a caller writes it: month 1-12 as on a calendar, wday and yday left as garbage.
std::tm request(int year, int month, int day, int hour, int minute, int second, int isdst) {
  // Value initialisation also clears fields that the platform's tm may have beyond the nine
  // standard ones, so two requests with the same arguments are equal throughout.
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = isdst;
  // The value -99 is outside what a normalised record can hold, so it also works as a marker: the
  // range test reads tm_wday afterwards to see whether mktime rewrote the record or left it alone.
  tm.tm_wday = -99;
  tm.tm_yday = -99;
  return tm;
}

// A normalised record of a calendar date, with weekday and day of the year counted from 1970.
std::tm calendar(std::int64_t year, int month, int day, int hour = 0, int minute = 0,
                 int second = 0, int isdst = 0) {
  // The fields are stored as given and not normalised, so an hour of -5 stays -5 and reaches the
  // formatter tests that way. Only the weekday and the day of the year are computed, from year,
  // month and day.
  std::tm tm = request(static_cast<int>(year), month, day, hour, minute, second, isdst);
  std::int64_t days = days_from_civil(year, month, day);
  tm.tm_wday = weekday_of(days);
  // Counts from 0 as tm_yday requires: 5 March 2024 is 31 + 29 + 4 = 64 days after 1 January,
  // which %j prints as 065.
  tm.tm_yday = static_cast<int>(days - days_from_civil(year, 1, 1));
  return tm;
}

// Puts all nine standard fields into one string, so that a single EXPECT_EQ compares a whole
// record and a failure prints both records in readable form.
std::string fields(const std::tm& tm) {
  char text[120];
  // The LL constants widen the sums to 64 bits. With tm_year or tm_mon at INT_MAX, as in the limit
  // tests, an int addition here would overflow.
  std::snprintf(text, sizeof text, "%lld-%lld-%d %d:%d:%d wday %d yday %d isdst %d",
                tm.tm_year + 1900LL, tm.tm_mon + 1LL, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                tm.tm_wday, tm.tm_yday, tm.tm_isdst);
  return text;
}

// The record mktime must leave for the UTC instant `utc` seen `offset` seconds east of UTC.
std::string expected_fields(std::int64_t utc, int offset, int isdst) {
  // Adding the offset first makes the UTC breakdown yield local clock fields. For 16:00 UTC on 1
  // July 2024 and an offset of -14400 the result is 12:00, the same noon that was requested in New
  // York.
  test_support::civil_time c = civil_from_seconds(utc + offset);
  return fields(calendar(c.year, c.month, c.day, c.hour, c.minute, c.second, isdst));
}

// ---- mktime: normalisation ---------------------------------------------------------------------

struct normalisation_case {
  int year, month, day, hour, minute, second;  // as requested, month 1-12 before borrowing
  std::int64_t year_out;
  int month_out, day_out, hour_out, minute_out, second_out;
  const char* what;
};

// Each row gives the request, then the date it must become. The months in the table count from 1
// while the descriptions speak of tm_mon, which is one less: 13 in the table is "month 12". In the
// third row -12 becomes tm_mon -13, that is -2 * 12 + 11, so the answer is December two years
// before 2000.
TEST(MktimeFromRules, NormalisesEveryFieldThroughTheCalendar) {
  const normalisation_case cases[] = {
      {1998, 13, 1, 0, 0, 0, 1999, 1, 1, 0, 0, 0, "month 12 is January of the next year"},
      {1998, 0, 1, 0, 0, 0, 1997, 12, 1, 0, 0, 0, "month -1 is December of the year before"},
      {2000, -12, 15, 0, 0, 0, 1998, 12, 15, 0, 0, 0, "month -13 borrows two years"},
      {1970, 26, 1, 0, 0, 0, 1972, 2, 1, 0, 0, 0, "month 25 carries two years"},
      {2000, 3, 0, 0, 0, 0, 2000, 2, 29, 0, 0, 0, "day 0 of March 2000: 2000 is leap"},
      {2100, 3, 0, 0, 0, 0, 2100, 2, 28, 0, 0, 0, "day 0 of March 2100: 2100 is not leap"},
      {2024, 3, -1, 0, 0, 0, 2024, 2, 28, 0, 0, 0, "day -1 is two days before the first"},
      {2024, 1, 32, 0, 0, 0, 2024, 2, 1, 0, 0, 0, "day 32 of January is 1 February"},
      {2001, 2, 29, 0, 0, 0, 2001, 3, 1, 0, 0, 0, "29 February of a common year"},
      {2000, 1, 60, 0, 0, 0, 2000, 2, 29, 0, 0, 0, "day 60 of a leap year"},
      {2100, 1, 60, 0, 0, 0, 2100, 3, 1, 0, 0, 0, "day 60 of 2100"},
      {2000, 1, 366, 12, 0, 0, 2000, 12, 31, 12, 0, 0, "day 366 of a leap year"},
      {2000, 1, 1, 0, -30, 0, 1999, 12, 31, 23, 30, 0, "minute -30 crosses the new year"},
      {2023, 12, 31, 24, 0, 0, 2024, 1, 1, 0, 0, 0, "hour 24"},
      {2024, 2, 28, 48, 0, 0, 2024, 3, 1, 0, 0, 0, "hour 48 across 29 February"},
      {2024, 5, 5, 0, 0, 3600, 2024, 5, 5, 1, 0, 0, "second 3600 is added after the search"},
      {2024, 12, 31, 23, 59, 60, 2025, 1, 1, 0, 0, 0, "second 60 is the next minute"},
      {2000, 1, 1, 0, 0, -1, 1999, 12, 31, 23, 59, 59, "second -1 is the second before"},
      {2024, 6, 15, -1, -1, -1, 2024, 6, 14, 22, 58, 59, "every time field negative"},
      {1970, 1, 20000, 0, 0, 0, 2024, 10, 3, 0, 0, 0, "day 20000 of 1970"},
      {2000, 1, 1, 0, 20000000, 0, 2038, 1, 9, 21, 20, 0, "twenty million minutes"},
      {2024, 1, 1, 0, 0, 1000000000, 2055, 9, 9, 1, 46, 40, "a billion seconds"},
  };
  given_time_zone zone(utc_zone);
  for (const normalisation_case& c : cases) {
    // The daylight flag is 0 because the UTC rule has no daylight saving, which leaves the
    // calendar arithmetic as the only thing under test.
    std::tm tm = request(c.year, c.month, c.day, c.hour, c.minute, c.second, 0);
    std::int64_t expected = utc_seconds(c.year_out, c.month_out, c.day_out, c.hour_out,
                                        c.minute_out, c.second_out);
    // The returned value and the rewritten record are checked separately, since mktime could
    // compute the right second and still store wrong fields, weekday or day of the year.
    EXPECT_EQ(quillcore::mktime(&tm), expected) << c.what;
    EXPECT_EQ(fields(tm), expected_fields(expected, 0, 0)) << c.what;
  }
}

// Row 0 is for common years and row 1 for leap years. The thirteenth entry is the length of the
// year, so entry m + 1 minus entry m gives the length of month m, December included: 365 - 334 =
// 31. The rows part at index 2, where 1 March is day 59 or day 60.
TEST(MktimeFromRules, MonthTableHoldsTheDaysBeforeEachMonth) {
  const std::uint16_t common[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
  const std::uint16_t leap[13] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};
  for (int m = 0; m < 13; ++m) {
    EXPECT_EQ(quillcore::__mon_yday[0][m], common[m]) << m;
    EXPECT_EQ(quillcore::__mon_yday[1][m], leap[m]) << m;
  }
}

// ---- mktime: zones, gaps and repeated hours -----------------------------------------------------

struct zone_case {
  const char* zone;
  int year, month, day, hour, minute, isdst;
  // Held in 64 bits so that both refused and values above the signed 32-bit range fit. When it is
  // refused, the next two members are not looked at.
  std::int64_t utc;  // refused for failure
  int offset;        // seconds east of UTC of the answer
  int isdst_out;
  const char* what;
};

// A local time in a gap has no instant and must be refused whatever the flag says. One in a
// repeated hour has two, and the flag picks: 01:30 on 3 November in New York is 05:30 UTC in EDT
// and 06:30 UTC in EST. The table has no repeated hour with flag -1, because that answer depends
// on the previous call and would break the loop over primers below.
TEST(MktimeFromRules, ResolvesLocalTimesOfRuleZones) {
  // It must stay const with a constant initialiser. Only then is -5 * h a constant expression,
  // which brace initialisation may narrow from 64 bits to the int member offset; with a variable
  // the table would not compile.
  const std::int64_t h = 3600;
  const zone_case cases[] = {
      {utc_zone, 2024, 7, 1, 12, 0, -1, utc_seconds(2024, 7, 1, 12), 0, 0, "UTC never shifts"},
      // New York: daylight saving from 10 March 2024 02:00 to 3 November 2024 02:00.
      {new_york_zone, 2024, 1, 15, 12, 0, -1, utc_seconds(2024, 1, 15, 17), -5 * h, 0,
       "winter is EST"},
      {new_york_zone, 2024, 7, 1, 12, 0, -1, utc_seconds(2024, 7, 1, 16), -4 * h, 1,
       "summer is EDT"},
      {new_york_zone, 2024, 3, 10, 1, 59, -1, utc_seconds(2024, 3, 10, 6, 59), -5 * h, 0,
       "the last minute before the gap"},
      {new_york_zone, 2024, 3, 10, 2, 0, -1, refused, 0, 0, "the gap's first minute"},
      {new_york_zone, 2024, 3, 10, 2, 30, -1, refused, 0, 0, "inside the gap, dst unknown"},
      {new_york_zone, 2024, 3, 10, 2, 30, 0, refused, 0, 0, "inside the gap, asked standard"},
      {new_york_zone, 2024, 3, 10, 2, 30, 1, refused, 0, 0, "inside the gap, asked daylight"},
      {new_york_zone, 2024, 3, 10, 3, 0, -1, utc_seconds(2024, 3, 10, 7), -4 * h, 1,
       "the first minute after the gap"},
      {new_york_zone, 2024, 3, 10, 3, 0, 0, utc_seconds(2024, 3, 10, 7), -4 * h, 1,
       "a standard flag no instant carries is ignored"},
      {new_york_zone, 2024, 3, 10, 1, 30, 1, utc_seconds(2024, 3, 10, 6, 30), -5 * h, 0,
       "a daylight flag no instant carries is ignored"},
      {new_york_zone, 2024, 11, 3, 1, 30, 1, utc_seconds(2024, 11, 3, 5, 30), -4 * h, 1,
       "repeated hour, asked daylight"},
      {new_york_zone, 2024, 11, 3, 1, 30, 0, utc_seconds(2024, 11, 3, 6, 30), -5 * h, 0,
       "repeated hour, asked standard"},
      {new_york_zone, 2024, 11, 3, 1, 30, 5, utc_seconds(2024, 11, 3, 5, 30), -4 * h, 1,
       "any positive flag asks for daylight saving"},
      {new_york_zone, 2024, 11, 3, 0, 59, -1, utc_seconds(2024, 11, 3, 4, 59), -4 * h, 1,
       "before the repeated hour only daylight"},
      {new_york_zone, 2024, 11, 3, 2, 0, 1, utc_seconds(2024, 11, 3, 7), -5 * h, 0,
       "after the repeated hour only standard"},
      // Berlin: daylight saving from 31 March 2024 02:00 to 27 October 2024 03:00.
      {berlin_zone, 2024, 3, 31, 1, 59, -1, utc_seconds(2024, 3, 31, 0, 59), h, 0,
       "Berlin before the gap"},
      {berlin_zone, 2024, 3, 31, 2, 30, -1, refused, 0, 0, "Berlin's gap"},
      {berlin_zone, 2024, 3, 31, 2, 30, 1, refused, 0, 0, "Berlin's gap, asked daylight"},
      {berlin_zone, 2024, 3, 31, 3, 0, -1, utc_seconds(2024, 3, 31, 1), 2 * h, 1,
       "Berlin after the gap"},
      {berlin_zone, 2024, 10, 27, 2, 30, 1, utc_seconds(2024, 10, 27, 0, 30), 2 * h, 1,
       "Berlin's repeated hour, asked daylight"},
      {berlin_zone, 2024, 10, 27, 2, 30, 0, utc_seconds(2024, 10, 27, 1, 30), h, 0,
       "Berlin's repeated hour, asked standard"},
      {berlin_zone, 2024, 10, 27, 3, 0, -1, utc_seconds(2024, 10, 27, 2), h, 0,
       "Berlin after the repeated hour"},
      // Auckland: daylight saving until 7 April 2024 03:00 and from 29 September 2024 02:00.
      {auckland_zone, 2024, 1, 15, 12, 0, -1, utc_seconds(2024, 1, 14, 23), 13 * h, 1,
       "southern summer is daylight saving"},
      {auckland_zone, 2024, 6, 15, 12, 0, -1, utc_seconds(2024, 6, 15, 0), 12 * h, 0,
       "southern winter is standard"},
      {auckland_zone, 2024, 4, 7, 2, 30, 1, utc_seconds(2024, 4, 6, 13, 30), 13 * h, 1,
       "Auckland's repeated hour, asked daylight"},
      {auckland_zone, 2024, 4, 7, 2, 30, 0, utc_seconds(2024, 4, 6, 14, 30), 12 * h, 0,
       "Auckland's repeated hour, asked standard"},
      {auckland_zone, 2024, 9, 29, 2, 30, 0, refused, 0, 0, "Auckland's gap"},
      {auckland_zone, 2024, 9, 29, 3, 0, -1, utc_seconds(2024, 9, 28, 14), 13 * h, 1,
       "Auckland after the gap"},
  };
  for (const zone_case& c : cases) {
    given_time_zone zone(c.zone);
    // The answer must not depend on what the previous call left in the offset cache.
    for (int previous : {1, 7}) {
      // Noon on 1 January and on 1 July lie on different sides of daylight saving in the three
      // zones that have it, with the seasons swapped in Auckland. The two rounds thus start the
      // search once from the standard and once from the daylight offset. The primer's own result
      // does not matter here.
      std::tm primer = request(2024, previous, 1, 12, 0, 0, -1);
      quillcore::mktime(&primer);
      std::tm tm = request(c.year, c.month, c.day, c.hour, c.minute, 0, c.isdst);
      // Taken before the call because mktime normalises its argument in place, and a refusal has
      // to be compared with the untouched request.
      std::tm before = tm;
      time_value got = quillcore::mktime(&tm);
      if (c.utc == refused) {
        EXPECT_EQ(got, failed_time) << c.zone << ": " << c.what;
        // The comparison includes the garbage weekday and day of the year, so even a partial
        // rewrite before the refusal would show.
        EXPECT_EQ(fields(tm), fields(before)) << c.what << ": a refusal leaves the record";
      } else {
        EXPECT_EQ(got, c.utc) << c.zone << ": " << c.what << " (after month " << previous << ")";
        // The flag in the record must be the one in force at the instant found, not the one
        // requested: a request for 03:00 on 10 March with flag 0 comes back with flag 1.
        EXPECT_EQ(fields(tm), expected_fields(c.utc, c.offset, c.isdst_out)) << c.what;
      }
    }
  }
}

// With flag -1 both instants of a repeated hour are valid answers. The offset remembered from the
// last successful call decides, so the order of the calls in this test is part of what it checks.
TEST(MktimeFromRules, RepeatedHourWithUnknownFlagFollowsThePreviousAnswer) {
  given_time_zone zone(new_york_zone);
  // Noon on 3 November falls after the change back, so this call leaves the EST offset of five
  // hours behind. It is an ASSERT below because the next expectation means nothing if the priming
  // went wrong.
  std::tm winter = request(2024, 11, 3, 12, 0, 0, -1);
  ASSERT_EQ(quillcore::mktime(&winter), utc_seconds(2024, 11, 3, 17));
  std::tm first = request(2024, 11, 3, 1, 30, 0, -1);
  EXPECT_EQ(quillcore::mktime(&first), utc_seconds(2024, 11, 3, 6, 30)) << "after an EST answer";
  EXPECT_EQ(first.tm_isdst, 0);

  // Priming with a July noon leaves the EDT offset of four hours, and the same request for 01:30
  // must now give the instant one hour earlier.
  std::tm summer = request(2024, 7, 1, 12, 0, 0, -1);
  ASSERT_EQ(quillcore::mktime(&summer), utc_seconds(2024, 7, 1, 16));
  // A fresh request is needed: the first one was rewritten by mktime and now carries flag 0, which
  // would ask for standard time outright.
  std::tm second = request(2024, 11, 3, 1, 30, 0, -1);
  EXPECT_EQ(quillcore::mktime(&second), utc_seconds(2024, 11, 3, 5, 30)) << "after an EDT answer";
  EXPECT_EQ(second.tm_isdst, 1);
}

// ---- mktime: the range of the time value -------------------------------------------------------

TEST(MktimeFromRules, AcceptsExactlyTheRangeOfTheTimeValue) {
  // The time value covers 0 to 4294967295, which is 1970-01-01 00:00:00 to 2106-02-07 06:28:15
  // UTC. The limits apply to the instant and not to the local date, so 31 December 1969 19:00 in
  // New York is accepted as 0 while 12:59:59 on 1 January 1970 in Auckland is refused.
  struct range_case {
    const char* zone;
    int year, month, day, hour, minute, second;
    std::int64_t expected;
    const char* what;
  } const cases[] = {
      {utc_zone, 1970, 1, 1, 0, 0, 0, 0, "the epoch"},
      {utc_zone, 1969, 12, 31, 23, 59, 59, refused, "one second before the epoch"},
      {utc_zone, 2106, 2, 7, 6, 28, 15, 4294967295, "the last second, equal to the failure value"},
      {utc_zone, 2106, 2, 7, 6, 28, 16, refused, "one second beyond: not folded back to 0"},
      {utc_zone, 2106, 2, 7, 6, 28, 17, refused, "two seconds beyond: not folded back to 1"},
      {utc_zone, 1900, 1, 1, 0, 0, 0, refused, "1900"},
      {utc_zone, 2200, 1, 1, 0, 0, 0, refused, "2200"},
      {new_york_zone, 1969, 12, 31, 19, 0, 0, 0, "the epoch in New York"},
      {new_york_zone, 1969, 12, 31, 18, 59, 59, refused, "before the epoch in New York"},
      {auckland_zone, 1970, 1, 1, 13, 0, 0, 0, "the epoch in Auckland, in summer time"},
      {auckland_zone, 1970, 1, 1, 12, 59, 59, refused, "before the epoch in Auckland"},
  };
  for (const range_case& c : cases) {
    given_time_zone zone(c.zone);
    std::tm tm = request(c.year, c.month, c.day, c.hour, c.minute, c.second, -1);
    time_value got = quillcore::mktime(&tm);
    // The branch must test the table and not the returned value. The row for the last second
    // returns 4294967295, equal to failed_time, yet counts as a success.
    if (c.expected == refused) {
      EXPECT_EQ(got, failed_time) << c.what;
      EXPECT_EQ(tm.tm_wday, -99) << c.what << ": a refusal leaves the record";
    } else {
      EXPECT_EQ(got, c.expected) << c.what;
      // For the last second this is the only evidence of success, since the return value is the
      // same as for a failure. A caller can tell the two apart in the same way.
      EXPECT_NE(tm.tm_wday, -99) << c.what << ": success rewrites the record";
      EXPECT_EQ(tm.tm_hour, c.hour) << c.what;
    }
  }
}

// One field at a time goes to an int limit while the others keep a valid July noon, so the refusal
// can be traced to that field. New York is used so that zone handling takes part as well.
TEST(MktimeFromRules, RefusesEveryFieldAtTheIntLimits) {
  given_time_zone zone(new_york_zone);
  // Pointers to members let one loop body set each of the six fields that enter the calculation;
  // weekday and day of the year are left out because a request carries garbage there.
  int std::tm::*const members[] = {&std::tm::tm_sec,  &std::tm::tm_min, &std::tm::tm_hour,
                                   &std::tm::tm_mday, &std::tm::tm_mon, &std::tm::tm_year};
  for (int std::tm::*member : members) {
    for (int extreme : {INT_MIN, INT_MAX}) {
      std::tm tm = request(2024, 7, 1, 12, 0, 0, -1);
      tm.*member = extreme;
      std::tm before = tm;
      // The one extreme that is accepted: 1719849600 + 2147483647 = 3867333247, which is below
      // 4294967295. INT_MIN seconds gives -427634048 instead, before the epoch, and takes the
      // refusal path with the rest.
      if (member == &std::tm::tm_sec && extreme == INT_MAX) {
        // 68 years on from 2024 is still inside the range.
        EXPECT_EQ(quillcore::mktime(&tm), utc_seconds(2024, 7, 1, 16) + INT_MAX);
        // The instant is 19:14:07 UTC on 19 July 2092, still in daylight saving by the zone rule,
        // so the record must read 15:14:07 with flag 1.
        EXPECT_EQ(fields(tm), expected_fields(utc_seconds(2092, 7, 19, 19, 14, 7), -4 * 3600, 1));
        continue;
      }
      EXPECT_EQ(quillcore::mktime(&tm), failed_time) << fields(before);
      EXPECT_EQ(fields(tm), fields(before));
    }
  }
  // Month 13 is tm_mon 12, which carries one year. Together with tm_year at INT_MAX the carry goes
  // past the int range, so neither field alone shows this case.
  std::tm past_the_top = request(2024, 13, 1, 0, 0, 0, 0);
  past_the_top.tm_year = INT_MAX;
  EXPECT_EQ(quillcore::mktime(&past_the_top), failed_time) << "the year wraps, and is refused";
  // The mirror image: tm_mon is -1 and borrows a year from INT_MIN.
  std::tm below_the_bottom = request(2024, 0, 1, 0, 0, 0, 1);
  below_the_bottom.tm_year = INT_MIN;
  EXPECT_EQ(quillcore::mktime(&below_the_bottom), failed_time);
}

// ---- __mktime_internal with converters of the test's own ----------------------------------------

std::tm* utc_converter(const time_value* value, std::tm* result) {
  // Has the shape of localtime_r: it reads the value through a pointer, fills the caller's record
  // and returns it, or returns null on failure. The other converters that produce a record build
  // on this one and change the value or the result around it.
  test_support::civil_time c = civil_from_seconds(*value);
  *result = calendar(c.year, c.month, c.day, c.hour, c.minute, c.second, 0);
  return result;
}

// UTC with one leap second inserted at the end of 2016: the value that UTC would call
// 2017-01-01 00:00:00 reads 2016-12-31 23:59:60, and every later value one second earlier.
const time_value leap_second = static_cast<time_value>(utc_seconds(2017, 1, 1));
std::tm* leap_second_converter(const time_value* value, std::tm* result) {
  // Values before the inserted second are plain UTC. From there on one second is taken off, so
  // leap_second + 1 reads 2017-01-01 00:00:00.
  if (*value < leap_second) return utc_converter(value, result);
  time_value earlier = *value - 1;
  utc_converter(&earlier, result);
  // One second before leap_second reads 23:59:59, so for the inserted second itself only the
  // seconds field has to be raised to 60; date, hour and minute are already right.
  if (*value == leap_second) result->tm_sec = 60;
  return result;
}

// Leaves the result record unwritten, so the search has nothing to go on but the null return.
std::tm* failing_converter(const time_value*, std::tm*) { return nullptr; }

// UTC that fails from 2024 on: a search before 2024 works and a later step reaches the edge.
const time_value edge_of_converter = static_cast<time_value>(utc_seconds(2024, 1, 1));
std::tm* converter_ending_2023(const time_value* value, std::tm* result) {
  // The edge itself already fails. The value one below it, 23:59:59 on 31 December 2023, is the
  // last that converts, and the table uses exactly that second and the one after it.
  if (*value >= edge_of_converter) return nullptr;
  return utc_converter(value, result);
}

// UTC that fails before 2024: a daylight-saving correction probes two hours back.
std::tm* converter_starting_2024(const time_value* value, std::tm* result) {
  // A request for 01:00 on 1 January 2024 is found at once, but two hours before it lies 23:00 on
  // 31 December 2023, where this converter returns null.
  if (*value < edge_of_converter) return nullptr;
  return utc_converter(value, result);
}

// Counts conversions across calls, so a test has to reset it before the call it measures.
int stuck_calls = 0;
// Answers with the epoch whatever it is asked. For a request in 2024 no guess can come out right,
// and the search can end only through its own limit on conversions.
std::tm* stuck_converter(const time_value*, std::tm* result) {
  ++stuck_calls;
  time_value zero = 0;
  return utc_converter(&zero, result);
}

// The search is run with converters whose behaviour is known to the second, so each row can force
// one path: a direct hit, a wrong starting offset, a step over a leap second, or a null return at
// a chosen stage.
TEST(MktimeInternalFromRules, InvertsTheCallersConverter) {
  struct internal_case {
    quillcore::time_converter convert;
    // The offset cache as it stands before the call. It is a hint for the first guess; a wrong one
    // such as 12345 must not change the answer.
    int start_offset;
    int year, month, day, hour, minute, second, isdst;
    std::int64_t expected;
    // second_out is the seconds field after success, which can be 60. offset_out is the instant
    // the search found minus the request read as UTC, so it is positive for clocks behind UTC: for
    // 00:00:01 after the leap second it is (leap_second + 2) - (leap_second + 1) = 1. Neither is
    // checked for a refusal.
    int second_out, offset_out;
    const char* what;
  } const cases[] = {
      {utc_converter, 0, 2024, 7, 1, 12, 0, 0, -1, utc_seconds(2024, 7, 1, 12), 0, 0,
       "UTC whatever TZ says"},
      {utc_converter, 12345, 2024, 7, 1, 12, 0, 0, -1, utc_seconds(2024, 7, 1, 12), 0, 0,
       "a wrong cache only costs a probe"},
      {utc_converter, 0, 2024, 7, 1, 12, 0, 0, 1, utc_seconds(2024, 7, 1, 12), 0, 0,
       "a daylight flag UTC never carries is ignored"},
      {leap_second_converter, 0, 2016, 12, 31, 23, 59, 59, 0, leap_second - 1, 59, 0,
       "the second before the leap second"},
      {leap_second_converter, 0, 2016, 12, 31, 23, 59, 60, 0, leap_second, 60, 0,
       "second 60 is the leap second itself"},
      {leap_second_converter, 0, 2017, 1, 1, 0, 0, 0, 0, leap_second + 1, 0, 0,
       "the start of the minute found as second 60 moves one on"},
      {leap_second_converter, 0, 2017, 1, 1, 0, 0, 1, 0, leap_second + 2, 1, 1,
       "after the leap second"},
      {failing_converter, 0, 2024, 7, 1, 12, 0, 0, -1, refused, 0, 0, "a converter that fails"},
      {converter_ending_2023, 0, 2023, 12, 31, 23, 59, 60, 0, refused, 0, 0,
       "the converter fails on the leap-second step"},
      {converter_starting_2024, 0, 2024, 1, 1, 1, 0, 0, 1, refused, 0, 0,
       "the converter fails on the daylight-saving probe"},
      {converter_ending_2023, 0, 2023, 12, 31, 23, 59, 59, 0, utc_seconds(2023, 12, 31, 23, 59, 59),
       59, 0, "the same converter works inside its range"},
  };
  // A zone far from UTC is set on purpose. The answers below are in UTC, so any use of TZ in place
  // of the given converter would put them hours off.
  given_time_zone zone(new_york_zone);
  for (const internal_case& c : cases) {
    // A local copy, because the cache is passed by pointer and a successful search writes to it,
    // while the table is const.
    int offset = c.start_offset;
    std::tm tm = request(c.year, c.month, c.day, c.hour, c.minute, c.second, c.isdst);
    std::tm before = tm;
    time_value got = quillcore::__mktime_internal(&tm, c.convert, &offset);
    if (c.expected == refused) {
      EXPECT_EQ(got, failed_time) << c.what;
      // Two of the failing rows reach a first match before the converter returns null, so this
      // also checks that nothing from an intermediate result gets into the caller's record.
      EXPECT_EQ(fields(tm), fields(before)) << c.what;
    } else {
      EXPECT_EQ(got, c.expected) << c.what;
      EXPECT_EQ(tm.tm_sec, c.second_out) << c.what;
      EXPECT_EQ(offset, c.offset_out) << c.what << ": the cache learns what the search found";
    }
  }
}

// A made-up zone around the local time 2001-09-09 01:46:40 (the value 1e9 read as UTC): that
// local time is a daylight-saving instant at 1e9 and a standard one at 1e9 + 4000, and a
// standard probe from the first reaches the second only on its third conversion.
const time_value stair = 1000000000;
int stair_calls = 0;
std::tm* staircase_converter(const time_value* value, std::tm* result) {
  ++stair_calls;
  // The offsets are 0 up to stair + 99, -4000 up to stair + 4999 and -3000 from there. Starting
  // two hours on, stair + 7200 reads stair + 4200. Correcting by 4200 gives stair + 3000, which
  // reads stair - 1000, and correcting again gives stair + 4000, which reads stair. That is three
  // conversions.
  int offset = *value < stair + 100 ? 0 : *value < stair + 5000 ? -4000 : -3000;
  time_value local = *value + offset;
  utc_converter(&local, result);
  // Only the first step counts as daylight saving, so a standard request that lands on stair has
  // the right clock time but the wrong flag, and a correction is tried.
  result->tm_isdst = offset == 0 ? 1 : 0;
  return result;
}

// The limit of four covers the first search and the correction for the flag together. With cache 0
// the first guess is already right and three conversions remain, just enough. With cache 50 the
// first guess reads 50 seconds too late and needs a second conversion, leaving two, which is one
// too few.
TEST(MktimeInternalFromRules, SearchAndCorrectionShareFourConversions) {
  struct budget_case {
    int cache;
    std::int64_t expected;
    int isdst_out, calls, offset_out;
    const char* what;
  } const cases[] = {
      {0, stair + 4000, 0, 4, 4000, "found at once: three probes left, the third succeeds"},
      {50, stair, 1, 4, 0, "found on the second: two probes left, the first answer stands"},
  };
  for (const budget_case& c : cases) {
    // The counter is shared by all rows and would otherwise carry the four calls of the first row
    // into the second.
    stair_calls = 0;
    int offset = c.cache;
    // The clock time is the reading of stair as UTC, and flag 0 asks for standard time, which is
    // what sets off the correction from the daylight instant.
    std::tm tm = request(2001, 9, 9, 1, 46, 40, 0);
    EXPECT_EQ(quillcore::__mktime_internal(&tm, staircase_converter, &offset), c.expected)
        << c.what;
    // In the second row the record keeps flag 1 although 0 was asked for: a correction that runs
    // out of conversions falls back to the first match and does not turn the call into a failure.
    EXPECT_EQ(tm.tm_isdst, c.isdst_out) << c.what;
    EXPECT_EQ(tm.tm_hour, 1) << c.what;
    EXPECT_EQ(stair_calls, c.calls) << c.what;
    // The cache follows the answer returned: 4000 when the correction succeeds, 0 when the first
    // match stands.
    EXPECT_EQ(offset, c.offset_out) << c.what;
  }
}

TEST(MktimeInternalFromRules, GivesUpAfterFourConversions) {
  stuck_calls = 0;
  // Any value that a search would not produce here serves; it only has to be recognisable after
  // the call.
  int offset = 55;
  std::tm tm = request(2024, 7, 1, 12, 0, 0, -1);
  EXPECT_EQ(quillcore::__mktime_internal(&tm, stuck_converter, &offset), failed_time);
  EXPECT_EQ(stuck_calls, 4);
  EXPECT_EQ(offset, 55) << "a failed search leaves the cache";
  stuck_calls = 0;
  int untouched = 777;
  // The record can be used again without rebuilding it, since the failed call before has left it
  // unchanged.
  EXPECT_EQ(quillcore::__mktime_internal(&tm, failing_converter, &untouched), failed_time);
  EXPECT_EQ(untouched, 777);
}

// ---- ferrin_strftime ---------------------------------------------------------------------------

std::string formatted(const char* format, const std::tm& tm, std::size_t size = 256) {
  char buffer[512];
  // Filling with x makes a missing terminator visible; a zeroed buffer would look terminated even
  // if the formatter had not stored one.
  std::memset(buffer, 'x', sizeof buffer);
  std::size_t n = quillcore::ferrin_strftime(buffer, size, format, &tm);
  // A length of 0 means either an empty result or one that did not fit, and both come back as "".
  // Tests that need to tell them apart call ferrin_strftime directly.
  if (n == 0) return "";
  EXPECT_EQ(buffer[n], '\0') << format;
  EXPECT_EQ(std::strlen(buffer), n) << format;
  return std::string(buffer, n);
}

struct format_case {
  const char* format;
  const char* expected;
  const char* what;
};

// Tuesday 5 March 2024, 04:07:09: day 65 of a leap year that began on a Monday.
const std::tm tuesday = calendar(2024, 3, 5, 4, 7, 9);

// Runs the conversions without flags or widths. The two week numbers differ for this date: with
// day of the year 64 and weekday 2, %U is (64 + 7 - 2) / 7 = 9, and %W, counting from Monday, is
// (64 + 7 - 1) / 7 = 10.
TEST(FormatterFromRules, ExpandsEveryConversion) {
  const format_case cases[] = {
      {"%%", "%", "percent"},
      {"%a|%A", "Tue|Tuesday", "weekday names"},
      {"%b|%h|%B", "Mar|Mar|March", "month names"},
      {"%c", "Tue Mar  5 04:07:09 2024", "date and time layout"},
      {"%C", "20", "century"},
      {"%d|%e", "05| 5", "day, zero and blank padded"},
      {"%D|%x", "03/05/24|03/05/24", "month/day/year"},
      {"%G|%g|%V", "2024|24|10", "ISO year and week"},
      {"%H|%I|%k|%l", "04|04| 4| 4", "hours"},
      {"%j", "065", "day of the year, three digits"},
      {"%m|%M|%S", "03|07|09", "month, minute, second"},
      {"%n|%t", "\n|\t", "newline and tab"},
      {"%p|%P", "AM|am", "meridian"},
      {"%r", "04:07:09 AM", "12-hour layout"},
      {"%R|%T|%X", "04:07|04:07:09|04:07:09", "24-hour layouts"},
      {"%u|%w", "2|2", "weekday numbers"},
      {"%U|%W", "09|10", "weeks from Sunday and from Monday"},
      {"%y|%Y", "24|2024", "years"},
      {"%z|%Z", "+0000|UTC", "zone"},
      {"at %H:%M.", "at 04:07.", "text around conversions"},
      {"", "", "empty format"},
  };
  given_time_zone zone(utc_zone);
  for (const format_case& c : cases) EXPECT_EQ(formatted(c.format, tuesday), c.expected) << c.what;
  // Kept out of the table because the expected text is computed from the calendar and not a
  // literal.
  EXPECT_EQ(formatted("%s", tuesday), std::to_string(utc_seconds(2024, 3, 5, 4, 7, 9)));
}

// First a number is padded to its natural width, as the pad flag says; then the explicit width
// pads the finished piece, with zeros for flag 0 and otherwise blanks. So %5d makes 05 and then "
// 05", whereas %05d fills with zeros throughout, and %-5d drops the first padding but keeps the
// second.
TEST(FormatterFromRules, AppliesFlagsAndWidthsInTwoStages) {
  // The last row splits its expected text into two literals because a hex escape takes in all hex
  // digits that follow: written together, the digits of 2024 would become part of \xa9.
  const format_case cases[] = {
      {"%5a", "  Tue", "a width pads a name with blanks"},
      {"%10A", "   Tuesday", "full name padded"},
      {"%010A", "000Tuesday", "zero fill applies to a name too"},
      {"%-10A", "   Tuesday", "the - flag does not cancel a width"},
      {"%2A", "Tuesday", "a width below the length cuts nothing"},
      {"%5d", "   05", "a width pads the already padded number with blanks"},
      {"%05d", "00005", "zero fill to the width"},
      {"%_5d", "    5", "blank padded to two, then to five"},
      {"%-5d", "    5", "unpadded number, then the width"},
      {"%-d", "5", "no padding"},
      {"%_m", " 3", "blank padding"},
      {"%_0d", "05", "the last pad flag wins: 0"},
      {"%0_d", " 5", "the last pad flag wins: _"},
      {"%_-d", "5", "the last pad flag wins: -"},
      {"%-e", " 5", "%e is blank padded whatever - says"},
      {"%_e", " 5", "%e with _"},
      {"%0e", "05", "%e with 0"},
      {"%-3e", "  5", "%e padded, then the width"},
      {"%-k|%0k|%-l|%0l", " 4|04| 4|04", "%k and %l like %e"},
      {"%-j|%_j|%5j", "65| 65|  065", "three-digit day of the year"},
      {"%-H|%_H|%-M|%-S", "4| 4|7|9", "hour, minute, second unpadded"},
      {"%3Y|%6Y|%06Y", "2024|  2024|002024", "year: natural width 1"},
      {"%^a|%^A|%^B|%^b", "TUE|TUESDAY|MARCH|MAR", "capitals"},
      {"%^10B", "     MARCH", "capitals with a width"},
      {"%^c", "TUE MAR  5 04:07:09 2024", "capitals through a layout"},
      {"%^r|%^p", "04:07:09 AM|AM", "meridian in capitals"},
      {"%^P", "am", "%P stays lower case"},
      {"%^Z", "UTC", "zone name in capitals"},
      {"%30c", "      Tue Mar  5 04:07:09 2024", "a width pads a layout"},
      {"%012R", "000000004:07", "zero fill in front of a layout"},
      {"%3s|%012s|%-s", "1709611629|001709611629|1709611629", "%s with widths"},
      {"%10%|%3n|%2t", "         %|  \n| \t", "a width pads the fixed pieces"},
      {"%^30c", "      TUE MAR  5 04:07:09 2024", "padding, then capitals"},
      {"%-^B|%0^5a", "MARCH|00TUE", "flags in any order"},
      {"%5Ey|%_3Oe|%4OH", "   24|  5|  04", "a valid modifier keeps the width"},
      {"%10d|%010d|%005d", "        05|0000000005|00005", "zeros as flags, then the width"},
      {"%P%A|%^a%a|%5d%d", "amTuesday|TUETue|   0505", "flags and width end with their conversion"},
      {"%^12D|%^%|%5%", "    03/05/24|%|    %", "more pieces with flags"},
      {"\xc3\xa9%Y\xe9", "\xc3\xa9" "2024\xe9", "bytes above 127 are copied"},
  };
  given_time_zone zone(utc_zone);
  // The table holds this count as literal text, so it is first checked against the calendar. If
  // the two disagreed, the %s rows would be testing a wrong number.
  ASSERT_EQ(utc_seconds(2024, 3, 5, 4, 7, 9), 1709611629);
  for (const format_case& c : cases) EXPECT_EQ(formatted(c.format, tuesday), c.expected) << c.what;
}

// A valid modifier changes nothing in the output, and an invalid one makes the whole sequence come
// out as written: %Ed prints %Ed, while %Od prints 05. The groups in the table are those that
// refuse both modifiers, only O, only E, or neither.
TEST(FormatterFromRules, ModifiersOnlyInvalidateSomeConversions) {
  struct modifier_case {
    char conversion;
    bool invalid_with_e, invalid_with_o;
  } const cases[] = {
      {'%', true, true},   {'a', true, true},   {'A', true, true},   {'b', true, true},
      {'h', true, true},   {'B', true, true},   {'D', true, true},   {'x', true, true},
      {'c', false, true},  {'C', false, true},  {'X', false, true},  {'Y', false, true},
      {'d', true, false},  {'e', true, false},  {'G', true, false},  {'g', true, false},
      {'H', true, false},  {'I', true, false},  {'j', true, false},  {'k', true, false},
      {'l', true, false},  {'m', true, false},  {'M', true, false},  {'S', true, false},
      {'U', true, false},  {'V', true, false},  {'w', true, false},  {'W', true, false},
      {'n', false, false}, {'p', false, false}, {'P', false, false}, {'r', false, false},
      {'R', false, false}, {'s', false, false}, {'t', false, false}, {'T', false, false},
      {'u', false, false}, {'y', false, false}, {'z', false, false}, {'Z', false, false},
  };
  given_time_zone zone(utc_zone);
  for (const modifier_case& c : cases) {
    // The expected text is the formatter's own output without a modifier; whether that output is
    // right is checked in the test of the plain conversions.
    std::string plain = formatted((std::string("%") + c.conversion).c_str(), tuesday);
    for (char modifier : {'E', 'O'}) {
      std::string format = std::string("%") + modifier + c.conversion;
      bool invalid = modifier == 'E' ? c.invalid_with_e : c.invalid_with_o;
      EXPECT_EQ(formatted(format.c_str(), tuesday), invalid ? format : plain) << format;
    }
  }
}

// A sequence that cannot be expanded is copied whole, percent sign, flags and digits included, and
// then padded and capitalised like other pieces. %5q is three characters long, so width 5 puts two
// blanks in front, and %^q becomes %^Q.
TEST(FormatterFromRules, CopiesUnknownAndUnfinishedSequences) {
  const format_case cases[] = {
      {"%q", "%q", "unknown conversion"},
      {"%5q", "  %5q", "copied as one piece, with its width"},
      {"%^q", "%^Q", "copied as one piece, with case mapping"},
      {"%10Ed", "     %10Ed", "invalid combination keeps its width"},
      {"%^Ex", "%^EX", "invalid combination in capitals"},
      {"%#a", "%#a", "no # flag"},
      {"%i%J%f", "%i%J%f", "more unknown conversions"},
      {"abc%", "abc%", "a lone % at the end"},
      {"%-", "%-", "flags at the end"},
      {"%5", "   %5", "a width at the end pads the copy"},
      {"%E", "%E", "a modifier at the end"},
      {"%O", "%O", "the other modifier at the end"},
      {"%EE", "%EE", "a modifier is not a conversion"},
  };
  given_time_zone zone(utc_zone);
  for (const format_case& c : cases) EXPECT_EQ(formatted(c.format, tuesday), c.expected) << c.what;
}

// Century and two-digit year use floor division, so that the year equals century * 100 + rest with
// a rest of 0 to 99: -5 is -1 * 100 + 95, and -101 is -2 * 100 + 99. Zero fill goes between sign
// and digits, even when the negative number opens a longer layout such as %R.
TEST(FormatterFromRules, HoursMeridianWeeksAndYearsAtTheirEdges) {
  struct field_case {
    std::tm tm;
    const char* format;
    const char* expected;
    const char* what;
  } const cases[] = {
      {calendar(2024, 3, 5, 0, 0, 0), "%I|%l|%p", "12|12|AM", "midnight is 12 AM"},
      {calendar(2024, 3, 5, 11, 0, 0), "%I|%p", "11|AM", "11 is still AM"},
      {calendar(2024, 3, 5, 12, 0, 0), "%I|%l|%p|%P", "12|12|PM|pm", "noon is 12 PM"},
      {calendar(2024, 3, 5, 13, 0, 0), "%I|%l", "01| 1", "13 is 1 PM"},
      {calendar(2024, 3, 5, 23, 0, 0), "%I|%r", "11|11:00:00 PM", "23 is 11 PM"},
      {calendar(2023, 1, 1), "%a|%u|%w|%U|%W|%j", "Sun|7|0|01|00|001",
       "a Sunday 1 January starts the Sunday week"},
      {calendar(2024, 1, 1), "%a|%u|%U|%W", "Mon|1|00|01", "a Monday 1 January starts week 1"},
      {calendar(2024, 12, 31), "%j|%a|%U|%W", "366|Tue|52|53", "last day of a leap year"},
      {calendar(2024, 3, 5, 15, 0, 0), "%^P|%l", "pm| 3", "afternoon"},
      {calendar(2000, 6, 1), "%C|%y|%Y", "20|00|2000", "2000"},
      {calendar(1999, 6, 1), "%C|%y", "19|99", "1999"},
      {calendar(5, 6, 1), "%C|%y|%Y", "0|05|5", "year 5: one-digit century and year"},
      {calendar(-5, 6, 1), "%C|%y|%Y", "-1|95|-5", "year -5"},
      {calendar(-100, 6, 1), "%C|%y", "-1|00", "year -100"},
      {calendar(-101, 6, 1), "%C|%y", "-2|99", "year -101"},
      {calendar(-5, 6, 1), "%05Y|%5Y|%_5Y|%-Y", "-0005|   -5|   -5|-5",
       "zero fill goes after the sign"},
      {calendar(2024, 3, 5, -5, 5, 0), "%010R", "-000005:05", "a negative hour in a layout"},
      {calendar(2024, 3, 5, -5, 5, 0), "%H|%03H|%k", "-5|-05|-5", "a negative hour"},
  };
  given_time_zone zone(utc_zone);
  for (const field_case& c : cases) EXPECT_EQ(formatted(c.format, c.tm), c.expected) << c.what;

  // The year 2147483647 + 1900 = 2147485547 no longer fits an int, so the formatter has to add in
  // a wider type. At the other limit, -2147481748 splits into -21474818 * 100 + 52.
  std::tm far = tuesday;
  far.tm_year = INT_MAX;
  EXPECT_EQ(formatted("%Y|%C|%y", far), "2147485547|21474855|47") << "years are formatted exactly";
  far.tm_year = INT_MIN;
  EXPECT_EQ(formatted("%Y|%C|%y|%012Y", far), "-2147481748|-21474818|52|-02147481748");
  std::tm odd = tuesday;
  // %j prints tm_yday + 1, here -4, and its natural width of three includes the sign, which gives
  // -04. The day 32 is printed as it stands by %d, while %s first turns 32 March into 1 April.
  odd.tm_yday = -5;
  odd.tm_mday = 32;
  EXPECT_EQ(formatted("%j|%d", odd), "-04|32") << "the sign counts in the natural width";
  EXPECT_EQ(formatted("%s", odd), std::to_string(utc_seconds(2024, 4, 1, 4, 7, 9)))
      << "%s normalises a copy";
  char direct[64];
  ASSERT_EQ(quillcore::_strftime_copytm(direct, sizeof direct, "%c", &tuesday), 24u);
  EXPECT_STREQ(direct, "Tue Mar  5 04:07:09 2024") << "the worker gives the same";
  // Weekday 7 and month 12 are the first values past the ends of the name tables, and -1 below is
  // the first before them. Each must give a question mark and not a read outside the table.
  std::tm unnamed = tuesday;
  unnamed.tm_wday = 7;
  unnamed.tm_mon = 12;
  EXPECT_EQ(formatted("%a|%A|%b|%B|%d", unnamed), "?|?|?|?|05") << "names out of range";
  unnamed.tm_wday = -1;
  unnamed.tm_mon = -1;
  EXPECT_EQ(formatted("%c", unnamed), "? ?  5 04:07:09 2024");
  EXPECT_EQ(formatted("%d|%Y", unnamed), "05|2024") << "only the name conversions use them";
}

// An ISO week runs from Monday to Sunday and belongs to the year that contains its Thursday.
// Friday 1 January 2021 shares its week with Thursday 31 December 2020, so it is week 53 of 2020;
// the following Monday, the 4th, opens week 1 of 2021.
TEST(FormatterFromRules, IsoWeekYearAroundTheNewYear) {
  struct iso_case {
    int year, month, day;
    const char* expected;  // %G %g %V
    const char* what;
  } const cases[] = {
      {1999, 1, 1, "1998 98 53", "Friday 1 January: last week of the year before"},
      {2001, 12, 31, "2002 02 01", "Monday 31 December: week 1 of the next year"},
      {2015, 1, 1, "2015 15 01", "Thursday 1 January is in week 1"},
      {2014, 12, 29, "2015 15 01", "the Monday before a Thursday new year"},
      {2014, 12, 28, "2014 14 52", "the Sunday before it"},
      {2026, 1, 1, "2026 26 01", "Thursday 1 January 2026"},
      {2021, 1, 1, "2020 20 53", "Friday 1 January after a 53-week year"},
      {2021, 1, 3, "2020 20 53", "Sunday 3 January still in the year before"},
      {2021, 1, 4, "2021 21 01", "the first Monday"},
      {2020, 12, 31, "2020 20 53", "Thursday 31 December of a leap year"},
      {2017, 1, 1, "2016 16 52", "Sunday 1 January"},
      {2017, 1, 2, "2017 17 01", "Monday 2 January"},
      {2004, 12, 31, "2004 04 53", "Friday 31 December of a leap year begun on Thursday"},
      {2005, 1, 2, "2004 04 53", "Sunday 2 January counts back into a leap year"},
      {2005, 1, 3, "2005 05 01", "Monday 3 January"},
      {2008, 12, 29, "2009 09 01", "Monday 29 December of a leap year"},
      {2010, 1, 3, "2009 09 53", "2009 began on a Thursday"},
      {2000, 1, 1, "1999 99 52", "Saturday 1 January 2000"},
      {2000, 12, 31, "2000 00 52", "Sunday 31 December 2000"},
      {2100, 1, 1, "2099 99 53", "Friday 1 January 2100"},
      {2100, 12, 31, "2100 00 52", "Friday 31 December 2100, a common year"},
  };
  given_time_zone zone(utc_zone);
  for (const iso_case& c : cases)
    EXPECT_EQ(formatted("%G %g %V", calendar(c.year, c.month, c.day)), c.expected) << c.what;
}

// %Z picks the name by the flag, whereas %z resolves the record to an instant and prints the
// offset there. For 5 March with flag 1 no daylight instant exists, so %z gives the standard -0500
// beside the name EDT. If there is no instant, %z is empty and %s prints 4294967295.
TEST(FormatterFromRules, ZoneOffsetsAndNamesFollowTheRules) {
  struct zone_format_case {
    // In a rule string a positive number means west of Greenwich, the reverse of what %z prints:
    // IST-5:30 gives +0530 and NST3:30 gives -0330.
    const char* zone;
    std::tm tm;
    const char* format;
    const char* expected;
    const char* what;
  } const cases[] = {
      {new_york_zone, calendar(2024, 3, 5, 12, 0, 0, 0), "%z|%Z", "-0500|EST", "five hours west"},
      {new_york_zone, calendar(2024, 7, 1, 12, 0, 0, 1), "%z|%Z", "-0400|EDT", "summer"},
      {new_york_zone, calendar(2024, 3, 5, 12, 0, 0, -1), "[%z|%Z]", "[|]",
       "no zone without a flag"},
      {new_york_zone, calendar(2024, 3, 5, 12, 0, 0, 1), "%z|%Z", "-0500|EDT",
       "%z follows the instant, %Z the flag"},
      {new_york_zone, calendar(2024, 3, 5, 12, 0, 0, 0), "%08z|%8z|%2z", "-0000500|   -0500|-0500",
       "a width pads the whole field once"},
      {new_york_zone, calendar(2024, 3, 10, 2, 30, 0, 0), "[%z]|%s", "[]|4294967295",
       "a time in the gap"},
      {new_york_zone, calendar(2024, 7, 1, 12, 0, 0, 1), "%s", "1719849600", "%s in summer"},
      {new_york_zone, calendar(2024, 7, 1, 12, 0, 0, -1), "%s", "1719849600", "%s, flag unknown"},
      {new_york_zone, calendar(2024, 7, 1, 12, 0, 0, 5), "%Z|%z", "EDT|-0400", "flag 5 is daylight"},
      {berlin_zone, calendar(2024, 1, 15, 12, 0, 0, 0), "%z|%Z", "+0100|CET", "one hour east"},
      {berlin_zone, calendar(2024, 7, 1, 12, 0, 0, 1), "%z|%Z", "+0200|CEST", "Berlin summer"},
      {auckland_zone, calendar(2024, 1, 15, 12, 0, 0, 1), "%z|%Z", "+1300|NZDT",
       "southern summer"},
      {auckland_zone, calendar(2024, 6, 15, 12, 0, 0, 0), "%z|%Z", "+1200|NZST",
       "southern winter"},
      {"IST-5:30", calendar(2024, 6, 15, 12, 0, 0, 0), "%z", "+0530", "half an hour east"},
      {"NST3:30", calendar(2024, 6, 15, 12, 0, 0, 0), "%z", "-0330", "half an hour west"},
      {utc_zone, calendar(2100, 1, 1, 0, 0, 0, 0), "%s", "4102444800",
       "beyond 2038 the count is unsigned"},
      {utc_zone, calendar(2106, 2, 7, 6, 28, 15, 0), "%s|%z", "4294967295|+0000",
       "the last second is genuine, not a failure"},
      {utc_zone, calendar(2106, 2, 7, 6, 28, 16, 0), "%s|[%z]", "4294967295|[]",
       "one beyond is a failure"},
      {utc_zone, calendar(1969, 12, 31, 23, 59, 59, 0), "%s|[%z]", "4294967295|[]",
       "before the epoch"},
  };
  // Ties the literal of the three summer rows to the calendar: noon in New York with daylight
  // saving is 16:00 UTC.
  ASSERT_EQ(utc_seconds(2024, 7, 1, 16), 1719849600);
  for (const zone_format_case& c : cases) {
    given_time_zone zone(c.zone);
    EXPECT_EQ(formatted(c.format, c.tm), c.expected) << c.zone << ": " << c.what;
  }
}

TEST(FormatterFromRules, ReadsTheZoneAgainInEveryCall) {
  given_time_zone zone(utc_zone);
  // Changes the variable directly and without tzset, so the names and offsets loaded for UTC are
  // out of date when the formatter is called. A formatter that trusted them would print UTC.
  setenv("TZ", new_york_zone, 1);
  EXPECT_EQ(formatted("%Z", calendar(2024, 1, 15, 12, 0, 0, 0)), "EST") << "without tzset";
  std::tm winter = request(2024, 1, 15, 12, 0, 0, -1);
  // mktime has to work from the new zone as well: noon EST is 17:00 UTC, whereas the earlier UTC
  // setting would give 12:00.
  EXPECT_EQ(quillcore::mktime(&winter), utc_seconds(2024, 1, 15, 17)) << "mktime after it";
  // A second change shows that the zone is read per call and not just once after the start.
  setenv("TZ", berlin_zone, 1);
  EXPECT_EQ(formatted("%z", calendar(2024, 1, 15, 12, 0, 0, 0)), "+0100");
}

// The size counts the terminator, so a text of n characters needs n + 1 bytes and with n the
// result is 0. With a null buffer nothing is stored but the size still limits the count, which
// lets a caller measure a text under the same rule.
TEST(FormatterFromRules, ResultFitsOnlyWithRoomForTheTerminator) {
  given_time_zone zone(utc_zone);
  struct room_case {
    const char* format;
    // The length of the expanded text without the terminator; the four calls below use it as the
    // size that is one too small, and one more as the size that just fits.
    std::size_t length;
  } const cases[] = {
      {"%Y-%m-%d", 10}, {"%c", 24}, {"ab%c", 26}, {"%30c", 30}, {"%20A", 20}, {"x", 1},
  };
  for (const room_case& c : cases) {
    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(quillcore::ferrin_strftime(buffer, c.length + 1, c.format, &tuesday), c.length)
        << c.format << ": n + 1 bytes hold n characters";
    EXPECT_EQ(buffer[c.length], '\0') << c.format;
    EXPECT_EQ(quillcore::ferrin_strftime(buffer, c.length, c.format, &tuesday), 0u)
        << c.format << ": n bytes do not";
    EXPECT_EQ(quillcore::ferrin_strftime(nullptr, c.length + 1, c.format, &tuesday), c.length)
        << c.format << ": counting";
    EXPECT_EQ(quillcore::ferrin_strftime(nullptr, c.length, c.format, &tuesday), 0u)
        << c.format << ": counting against the size";
  }
  char buffer[16];
  std::memset(buffer, 'x', sizeof buffer);
  // After 2024-03- eight bytes are used. The day needs two more, and 8 + 2 leaves no byte for the
  // terminator within 10, so the call gives up there and byte 8 keeps its x.
  EXPECT_EQ(quillcore::ferrin_strftime(buffer, 10, "%Y-%m-%d", &tuesday), 0u);
  EXPECT_EQ(std::string(buffer, 9), "2024-03-x") << "the pieces that fitted stay, unterminated";

  // For an empty format the return value is 0 both with and without room for the terminator, so
  // only the first byte of the buffer shows which of the two happened.
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(quillcore::ferrin_strftime(buffer, 0, "", &tuesday), 0u);
  EXPECT_EQ(buffer[0], 'x') << "size 0 stores nothing";
  EXPECT_EQ(quillcore::ferrin_strftime(buffer, 1, "", &tuesday), 0u);
  EXPECT_EQ(buffer[0], '\0') << "an empty result is terminated";
  EXPECT_EQ(quillcore::ferrin_strftime(nullptr, SIZE_MAX, "%c", &tuesday), 24u);
  EXPECT_EQ(quillcore::ferrin_strftime(nullptr, 0, "a", &tuesday), 0u);
  // The padding alone is larger than the buffer, so this must be refused by comparing lengths
  // before blanks are written. The longer number below would overflow an int while its digits are
  // read and has to stop at the limit.
  EXPECT_EQ(quillcore::ferrin_strftime(buffer, sizeof buffer, "%2147483647d", &tuesday), 0u);
  EXPECT_EQ(quillcore::ferrin_strftime(buffer, sizeof buffer, "%99999999999999999999d", &tuesday),
            0u)
      << "a width beyond int saturates";

  // %s and %z both have to resolve the record as mktime does, which normalises in place. The
  // formatter must therefore work on a copy of its own.
  std::tm copy = tuesday;
  quillcore::ferrin_strftime(buffer, sizeof buffer, "%s%z", &copy);
  EXPECT_EQ(fields(copy), fields(tuesday)) << "the caller's record is not changed";
}

// Whatever the record and the format, the formatter stays inside its buffer; the sanitizers
// watch the rest.
TEST(FormatterFromRules, HostileRecordsAndFormatsStayInTheBuffer) {
  given_time_zone zone(new_york_zone);
  // The prefixes leave the following byte in different positions: as the conversion, after a
  // modifier, or after flags and a width. The last is close to INT_MAX, so a digit as the next
  // byte pushes the width past it.
  const char* prefixes[] = {"%", "%E", "%O", "%^_5", "%-0", "%010E", "%2147483646"};
  for (int extreme : {INT_MIN, INT_MAX, -1}) {
    // Starting from a zeroed record leaves any additional platform fields cleared, and only the
    // nine standard fields take the extreme value.
    std::tm tm{};
    tm.tm_sec = tm.tm_min = tm.tm_hour = tm.tm_mday = tm.tm_mon = tm.tm_year = extreme;
    tm.tm_wday = tm.tm_yday = tm.tm_isdst = extreme;
    // Byte 0 is left out because it would end the C string early. The percent sign appended below
    // becomes the conversion when the byte is itself a flag, digit or modifier, and otherwise
    // stands alone at the end.
    for (int byte = 1; byte < 256; ++byte) {
      for (const char* prefix : prefixes) {
        std::string text = std::string(prefix) + static_cast<char>(byte) + "%";
        const char* format = text.c_str();
        char buffer[40];
        std::size_t n = quillcore::ferrin_strftime(buffer, sizeof buffer, format, &tm);
        EXPECT_LT(n, sizeof buffer) << format;
        // Counting without a buffer has to reach the same length or the same refusal as storing,
        // even for these inputs.
        std::size_t counted = quillcore::ferrin_strftime(nullptr, sizeof buffer, format, &tm);
        EXPECT_EQ(counted, n) << format;
      }
    }
    // The outcome is not compared with anything; the call is there so that the sanitizers see
    // mktime's arithmetic on the same extremes. The copy keeps the record independent of a
    // rewrite.
    std::tm request_copy = tm;
    quillcore::mktime(&request_copy);
  }
}

// ---- posixtime ---------------------------------------------------------------------------------

TEST(PosixTimeFromRules, ReadsEveryStampForm) {
  given_time_zone zone(utc_zone);
  // Stamps without a year take the current one, so their expected values have to be computed from
  // the clock. Counting in UTC matches because the test runs in the UTC zone.
  std::int64_t this_year = civil_from_seconds(std::time(nullptr)).year;
  struct stamp_case {
    const char* text;
    std::int64_t expected;
    const char* what;
  } const cases[] = {
      {"01020304", utc_seconds(this_year, 1, 2, 3, 4), "MMDDhhmm in the current year"},
      {"01020304.05", utc_seconds(this_year, 1, 2, 3, 4, 5), "with seconds"},
      {"0102030498", utc_seconds(1998, 1, 2, 3, 4), "98 is 1998"},
      {"0102030405", utc_seconds(2005, 1, 2, 3, 4), "05 is 2005"},
      {"0102030400", utc_seconds(2000, 1, 2, 3, 4), "00 is 2000"},
      {"0102030468", utc_seconds(2068, 1, 2, 3, 4), "68 is 2068"},
      {"0102030470", utc_seconds(1970, 1, 2, 3, 4), "70 is 1970"},
      {"010203041998", utc_seconds(1998, 1, 2, 3, 4), "four-digit year"},
      {"010203042106", utc_seconds(2106, 1, 2, 3, 4), "a year late in the range"},
      {"123123591999.59", utc_seconds(1999, 12, 31, 23, 59, 59), "every field at its top"},
      {"0102030405.00", utc_seconds(2005, 1, 2, 3, 4), "seconds 00"},
      {"0102030405.60", utc_seconds(2005, 1, 2, 3, 5), "seconds 60"},
      {"0102030405.61", utc_seconds(2005, 1, 2, 3, 5, 1), "seconds 61"},
      {"0431000005", utc_seconds(2005, 5, 1), "31 April rolls into May"},
      {"0230000005", utc_seconds(2005, 3, 2), "30 February of a common year"},
      {"0230000004", utc_seconds(2004, 3, 1), "30 February of a leap year"},
      {"0229000000", utc_seconds(2000, 2, 29), "29 February 2000"},
      {"022900002100", utc_seconds(2100, 3, 1), "29 February 2100 is 1 March"},
      {"0101000070", 0, "the epoch"},
      {"020706282106.15", 4294967295, "the last second of the range"},
      {"0102030469", refused, "1969 is before the range in UTC"},
      {"020706282106.16", refused, "one second beyond the range"},
      {"0002030405", refused, "month 00"},
      {"1302030405", refused, "month 13"},
      {"0100030405", refused, "day 00"},
      {"0132030405", refused, "day 32"},
      {"0102240405", refused, "hour 24"},
      {"0102236005", refused, "minute 60"},
      {"010203041899", refused, "a four-digit year before 1900"},
      {"010203040000", refused, "year 0000"},
      {"0102030405.-1", refused, "a sign in the seconds"},
      {"010203042005.61", utc_seconds(2005, 1, 2, 3, 5, 1), "four-digit year and seconds"},
      {"0102030405.62", refused, "seconds 62"},
      {"0102030405.", refused, "a period without digits"},
      {"0102030405.6", refused, "a period with one digit"},
      {"0102030405.611", refused, "three digits of seconds"},
      {"0102030405.61x", refused, "a character after the seconds"},
      {"0102030405.01.02", refused, "two periods"},
      {"010203045", refused, "nine digits"},
      {"01020304051", refused, "eleven digits"},
      {"0102030", refused, "seven digits"},
      {"01020304050607", refused, "fourteen digits"},
      {"", refused, "empty"},
      {" 0102030405", refused, "a leading blank"},
      {"0102 030405", refused, "an inner blank"},
      {"0102030405 ", refused, "a trailing blank"},
      {"+102030405", refused, "a sign"},
      {".05", refused, "seconds alone"},
      {"0102030405\n", refused, "a line end"},
  };
  // The cast turns refused into the largest time value, which is what posixtime returns for a
  // failure, so accepted and refused stamps share one comparison.
  for (const stamp_case& c : cases) {
    EXPECT_EQ(quillcore::posixtime(c.text), static_cast<time_value>(c.expected))
        << '"' << c.text << "\": " << c.what;
    // posixtm reads the same text again and returns the broken-down time, or null for a failure.
    std::tm* tm = quillcore::posixtm(c.text);
    // The last second of the range belongs here too: its value equals the failure value, and
    // posixtm returns null for it although the stamp is valid.
    if (c.expected == refused || c.expected == 4294967295) {
      EXPECT_EQ(tm, nullptr) << c.text;
    } else {
      // An ASSERT, because the next line dereferences the pointer.
      ASSERT_NE(tm, nullptr) << c.text;
      EXPECT_EQ(fields(*tm), expected_fields(c.expected, 0, 0)) << c.text << ": normalised";
    }
  }
}

// The range applies after the zone has been taken into account. The stamp for 23:59 on 31 December
// 1969 is refused in UTC, but in New York it is 04:59 UTC on 1 January 1970 and valid. In Auckland
// 11:59 on 1 January 1970 still lies before the epoch.
TEST(PosixTimeFromRules, ResolvesTheStampInTheLocalZone) {
  struct local_stamp_case {
    const char* zone;
    const char* text;
    std::int64_t expected;
    const char* what;
  } const cases[] = {
      {new_york_zone, "1231235969", utc_seconds(1970, 1, 1, 4, 59), "1969 in New York is in range"},
      {new_york_zone, "123119001969", 0, "the epoch in New York"},
      {new_york_zone, "0701120024", utc_seconds(2024, 7, 1, 16), "summer time"},
      {new_york_zone, "0310023024", refused, "a time in the gap"},
      {berlin_zone, "0331023024", refused, "Berlin's gap"},
      {berlin_zone, "1027033024", utc_seconds(2024, 10, 27, 2, 30), "after Berlin's repeated hour"},
      {auckland_zone, "0101120024", utc_seconds(2023, 12, 31, 23), "Auckland in summer"},
      {auckland_zone, "0101115970", refused, "before the epoch in Auckland"},
  };
  for (const local_stamp_case& c : cases) {
    given_time_zone zone(c.zone);
    EXPECT_EQ(quillcore::posixtime(c.text), static_cast<time_value>(c.expected))
        << c.zone << " \"" << c.text << "\": " << c.what;
  }
}

// pt_parse takes its input from state that posixtime sets, not from an argument. Called alone it
// must report failure with 1, and after a successful stamp it must do so again, which requires
// that posixtime leaves no text behind for a later call.
TEST(PosixTimeFromRules, ParserAloneHasNoText) {
  EXPECT_EQ(quillcore::pt_parse(), 1);
  given_time_zone zone(utc_zone);
  ASSERT_EQ(quillcore::posixtime("0102030405"), utc_seconds(2005, 1, 2, 3, 4));
  EXPECT_EQ(quillcore::pt_parse(), 1) << "not even the text of the previous stamp";
}

}  // namespace
