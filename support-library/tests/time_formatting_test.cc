// ferrin_strftime and _strftime_copytm: every conversion, the flags, widths and modifiers, the
// ISO week-year against an independent count, %s, %z and %Z in set zones, the decided mends of
// signs, names and exact numbers, the room rules (just fits, just does not, counting with a
// null buffer, widths near the int limit), and hostile records and formats.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "quillcore.h"
#include "time_zone_seam.h"

namespace {

using test_support::days_from_civil;
using test_support::given_time_zone;
using test_support::utc_seconds;

// A record of the given civil date and time, with its weekday and day of the year.
std::tm record(std::int64_t year, int month, int day, int hour = 0, int minute = 0,
               int second = 0, int isdst = 0) {
  // The weekday and the day of the year both come from this day count, so they fit the date
  // without mktime and without the process's time zone.
  std::int64_t days = days_from_civil(year, month, day);
  std::tm tm{};
  // The record counts years from 1900 and months from 0: 5 March 2026 is stored as year 126, month
  // 2, day 5.
  tm.tm_year = static_cast<int>(year - 1900);
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_wday = test_support::weekday_of(days);
  // For 5 March 2026 this is 31 + 28 + 4 = 63, counted from 0; %j prints one more, 064.
  tm.tm_yday = static_cast<int>(days - days_from_civil(year, 1, 1));
  // Stored as given, like the time of day, with nothing normalised. Tests rely on this to pass
  // hours of 25, an ambiguous hour or an unknown daylight flag of -1.
  tm.tm_isdst = isdst;
  return tm;
}

// Thursday 2026-03-05 14:07:09, day 63 of the year.
std::tm base() { return record(2026, 3, 5, 14, 7, 9); }

// The formatted text, checked against the count of a null buffer with the same room.
std::string format(const char* fmt, const std::tm& tm, std::size_t size = 256) {
  // One byte more than the formatter is told about, so the check of buffer[written] stays inside
  // the vector. The '#' filling reveals a terminator that was not written.
  std::vector<char> buffer(size + 1, '#');
  std::size_t written = quillcore::ferrin_strftime(buffer.data(), size, fmt, &tm);
  // Runs the same format again without a buffer, so each test that uses this helper also checks
  // that the counting path gives the same length.
  EXPECT_EQ(quillcore::ferrin_strftime(nullptr, size, fmt, &tm), written)
      << "counting agrees with writing for \"" << fmt << '"';
  // 0 stands for "did not fit" and for an empty result alike. The marker keeps such a case from
  // passing as ordinary text, and the terminator is not looked at.
  if (written == 0) return "<0>";
  EXPECT_EQ(buffer[written], '\0');
  return std::string(buffer.data(), written);
}

struct format_case {
  const char* format;
  const char* expected;
};

// All rows share one record, and the quoted format in the message tells which row failed.
void check_table(const std::vector<format_case>& cases, const std::tm& tm) {
  for (const auto& c : cases) EXPECT_EQ(format(c.format, tm), c.expected) << '"' << c.format << '"';
}

TEST(Strftime, ExpandsEveryConversion) {
  given_time_zone zone(test_support::utc_zone);
  // Computed apart from the formatter and checked outside the table, because the table holds
  // string literals and this text is built at run time.
  const std::string epoch = std::to_string(utc_seconds(2026, 3, 5, 14, 7, 9));
  check_table(
      {
          {"%a", "Thu"},   {"%A", "Thursday"}, {"%b", "Mar"},      {"%h", "Mar"},
          {"%B", "March"}, {"%C", "20"},       {"%d", "05"},       {"%D", "03/05/26"},
          {"%e", " 5"},    {"%G", "2026"},     {"%g", "26"},       {"%H", "14"},
          {"%I", "02"},    {"%j", "064"},      {"%k", "14"},       {"%l", " 2"},
          {"%m", "03"},    {"%M", "07"},       {"%n", "\n"},       {"%p", "PM"},
          {"%P", "pm"},    {"%r", "02:07:09 PM"}, {"%R", "14:07"},  {"%S", "09"},
          {"%t", "\t"},    {"%T", "14:07:09"}, {"%u", "4"},        {"%U", "09"},
          {"%V", "10"},    {"%w", "4"},        {"%W", "09"},       {"%x", "03/05/26"},
          {"%X", "14:07:09"}, {"%y", "26"},    {"%Y", "2026"},     {"%z", "+0000"},
          {"%Z", "UTC"},   {"%%", "%"},
          {"%c", "Thu Mar  5 14:07:09 2026"},
          {"at %H:%M on %A, %e %B %Y.", "at 14:07 on Thursday,  5 March 2026."},
      },
      base());
  EXPECT_EQ(format("%s", base()), epoch);
}

// A width sets a minimum and does not cut: %1Y still gives 2026. A composite such as %010R is
// padded as one piece, giving 0000014:07 and not a padded hour.
TEST(Strftime, AppliesFlagsAndWidths) {
  given_time_zone zone(test_support::utc_zone);
  check_table(
      {
          {"%5a", "  Thu"},
          {"%05d", "00005"},
          {"%5d", "   05"},  // the width pads the number already padded to two
          {"%-d", "5"},
          {"%-5d", "    5"},
          {"%_d", " 5"},
          {"%_5d", "    5"},
          {"%_m", " 3"},
          {"%-e", " 5"},  // %e, %k and %l keep their blank
          {"%0e", "05"},
          {"%-l", " 2"},
          {"%0k", "14"},
          {"%-j", "64"},
          {"%_j", " 64"},
          {"%_-0d", "05"},  // the last pad flag wins
          {"%0-d", "5"},
          {"%^a", "THU"},
          {"%^B", "MARCH"},
          {"%^c", "THU MAR  5 14:07:09 2026"},
          {"%^P", "pm"},
          {"%^p", "PM"},
          {"%^10A", "  THURSDAY"},
          {"%010A", "00Thursday"},
          {"%30c", "      Thu Mar  5 14:07:09 2026"},
          {"%010R", "0000014:07"},
          {"%_10T", "  14:07:09"},
          {"%3%", "  %"},
          {"%3n", "  \n"},
          {"%6Z", "   UTC"},
          {"%^Z", "UTC"},
          {"%1Y", "2026"},
          {"%6Y", "  2026"},
          {"%06Y", "002026"},
          {"%_6Y", "  2026"},
      },
      base());
}

// A modifier that a conversion accepts changes nothing in the output; with one it does not accept,
// the whole conversion is copied as text. %Ey gives 26, while %Ed stays %Ed.
TEST(Strftime, ModifiersOnlyInvalidateSomeConversions) {
  given_time_zone zone(test_support::utc_zone);
  check_table(
      {
          {"%Ey", "26"},       {"%Oy", "26"},          {"%Od", "05"},   {"%Ed", "%Ed"},
          {"%Ex", "%Ex"},      {"%Ox", "%Ox"},         {"%Oc", "%Oc"},  {"%OC", "%OC"},
          {"%EC", "20"},       {"%EY", "2026"},        {"%OY", "%OY"},  {"%EX", "14:07:09"},
          {"%OX", "%OX"},      {"%E%", "%E%"},         {"%Oa", "%Oa"},  {"%EB", "%EB"},
          {"%ED", "%ED"},      {"%Op", "PM"},          {"%OH", "14"},   {"%EH", "%EH"},
          {"%Ew", "%Ew"},      {"%Ou", "4"},           {"%Ez", "+0000"}, {"%OZ", "UTC"},
          {"%ER", "14:07"},    {"%Ec", "Thu Mar  5 14:07:09 2026"},
          {"%^5Ed", "%^5ED"},  // copied whole, with case mapping
          {"%EE", "%EE"},
      },
      base());
}

// The copied text still obeys width and case. %5q has three characters and gets two blanks in
// front, and in %%% the first two signs make one "%" while the last is unfinished and copied.
TEST(Strftime, CopiesUnknownAndUnfinishedConversionsLiterally) {
  given_time_zone zone(test_support::utc_zone);
  check_table(
      {
          {"%q", "%q"},
          {"%5q", "  %5q"},
          {"%^q", "%^Q"},
          {"%", "%"},
          {"a%", "a%"},
          {"%-", "%-"},
          {"%5", "   %5"},
          {"%E", "%E"},
          {"%^O", "%^O"},
          {"%#a", "%#a"},
          {"100%", "100%"},
          {"%%%", "%%"},
      },
      base());
}

// The edges are hours 0 and 12, which both show as 12 and differ in AM and PM alone. %l pads with
// a blank, hence the two spaces before a single digit.
TEST(Strftime, TwelveHourClockAndMeridian) {
  struct hour_case {
    int hour;
    const char* expected;  // "%I %l %p %P"
  };
  const hour_case cases[] = {
      {0, "12 12 AM am"},  {1, "01  1 AM am"},  {11, "11 11 AM am"},
      {12, "12 12 PM pm"}, {13, "01  1 PM pm"}, {23, "11 11 PM pm"},
  };
  for (const auto& c : cases) {
    // A fresh record for each hour, so nothing but the hour differs from the base time.
    std::tm tm = base();
    tm.tm_hour = c.hour;
    EXPECT_EQ(format("%I %l %p %P", tm), c.expected) << "hour " << c.hour;
  }
}

// ---- Weeks -----------------------------------------------------------------------------------

TEST(Strftime, IsoWeekYearAtTheBoundaries) {
  struct week_case {
    int year, month, day;
    const char* expected;  // "%G %g %V"
  };
  const week_case cases[] = {
      {1999, 1, 1, "1998 98 53"},  {2001, 12, 31, "2002 02 01"}, {2005, 1, 1, "2004 04 53"},
      {2005, 1, 2, "2004 04 53"},  {2005, 1, 3, "2005 05 01"},   {2008, 12, 29, "2009 09 01"},
      {2009, 12, 31, "2009 09 53"}, {2010, 1, 3, "2009 09 53"},  {2010, 1, 4, "2010 10 01"},
      {2000, 1, 1, "1999 99 52"},  {2000, 12, 31, "2000 00 52"}, {2026, 1, 1, "2026 26 01"},
      {2027, 1, 1, "2026 26 53"},  {2099, 12, 31, "2099 99 53"}, {2100, 1, 1, "2099 99 53"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(format("%G %g %V", record(c.year, c.month, c.day)), c.expected)
        << c.year << '-' << c.month << '-' << c.day;
}

// Every day of 1995 to 2100 against a count from the week's Thursday, and the week numbers
// that start on Sunday and on Monday against a count from the year's first such day.
TEST(Strftime, WeekNumbersOfEveryDayMatchAnIndependentCount) {
  // The range takes in 2000, which is a leap year, and 2100, which is not, so both century rules
  // are covered.
  for (std::int64_t days = days_from_civil(1995, 1, 1); days < days_from_civil(2101, 1, 1);
       ++days) {
    auto civil = test_support::civil_from_seconds(days * 86400);
    std::tm tm = record(civil.year, civil.month, civil.day);
    // Turns a week that starts on Sunday into one that starts on Monday: Monday 1 becomes 0 and
    // Sunday 0 becomes 6.
    int monday_based = (tm.tm_wday + 6) % 7;
    // Moves to the Thursday of the same week. For Saturday 1 January 2005 the Monday-based day is
    // 5, so this goes back two days to 30 December 2004.
    std::int64_t thursday = days - monday_based + 3;
    auto thursday_civil = test_support::civil_from_seconds(thursday * 86400);
    std::int64_t iso_year = thursday_civil.year;
    // Counts whole weeks from 1 January of the Thursday's year. 30 December 2004 is day 364 from
    // 0, and 364 / 7 + 1 gives week 53.
    std::int64_t iso_week = (thursday - days_from_civil(iso_year, 1, 1)) / 7 + 1;
    // The day of the year, from 0, of the first Sunday. 2026 starts on a Thursday (4), so this is
    // 3, the 4th of January; the line below gives 4 for the first Monday.
    int first_sunday = (7 - test_support::weekday_of(days_from_civil(civil.year, 1, 1))) % 7;
    int first_monday = (8 - test_support::weekday_of(days_from_civil(civil.year, 1, 1))) % 7;
    // Days before the first Sunday are in week 0. For 5 March 2026, day 63, this gives (63 - 3) /
    // 7 + 1 = 9.
    int sunday_week = tm.tm_yday < first_sunday ? 0 : (tm.tm_yday - first_sunday) / 7 + 1;
    int monday_week = tm.tm_yday < first_monday ? 0 : (tm.tm_yday - first_monday) / 7 + 1;
    char expected[64];
    std::snprintf(expected, sizeof expected, "%lld %02lld %02d %02d %d %03d",
                  static_cast<long long>(iso_year), static_cast<long long>(iso_week),
                  sunday_week, monday_week, monday_based + 1, tm.tm_yday + 1);
    // An ASSERT, so an error in the week rule stops at the first wrong day instead of reporting
    // thousands of them.
    ASSERT_EQ(format("%G %V %U %W %u %j", tm), expected)
        << civil.year << '-' << civil.month << '-' << civil.day;
  }
}

// ---- Zones -----------------------------------------------------------------------------------

TEST(Strftime, NumericZoneAndZoneName) {
  // Each case carries its own zone and record, because the offset depends on the zone, the date
  // and the daylight flag together.
  struct zone_case {
    const char* zone;
    std::tm tm;
    const char* format;
    const char* expected;
  };
  using namespace test_support;
  // An unknown daylight flag leaves %z and %Z empty even with a width. In the repeated hour of 1
  // November the flag picks the offset: 0 gives -0500 and 1 gives -0400. Zero fill goes between
  // sign and digits, as in -0000500. 4294967295 is both the last second that can be shown and the
  // value for a failed conversion; the empty %z tells the two apart.
  const zone_case cases[] = {
      {new_york_zone, record(2026, 1, 15, 12), "%z %Z", "-0500 EST"},
      {new_york_zone, record(2026, 7, 15, 12, 0, 0, 1), "%z %Z", "-0400 EDT"},
      {new_york_zone, record(2026, 7, 15, 12, 0, 0, -1), "[%z] [%Z] [%5z]", "[] [] []"},
      {new_york_zone, record(2026, 1, 15, 12), "%08z", "-0000500"},
      {new_york_zone, record(2026, 1, 15, 12), "%6z|%-z|%-6z", " -0500|-500|  -500"},
      {new_york_zone, record(2026, 11, 1, 1, 30, 0, 0), "%z", "-0500"},
      {new_york_zone, record(2026, 11, 1, 1, 30, 0, 1), "%z", "-0400"},
      {new_york_zone, record(2026, 3, 8, 2, 30, 0, 0), "[%z]", "[]"},  // in the gap
      {berlin_zone, record(2026, 7, 1, 12, 0, 0, 1), "%z %Z", "+0200 CEST"},
      {berlin_zone, record(2026, 12, 1, 12), "%08z %^Z", "+0000100 CET"},
      {auckland_zone, record(2026, 1, 15, 12, 0, 0, 1), "%z %Z", "+1300 NZDT"},
      {auckland_zone, record(2026, 7, 15, 12), "%z %Z", "+1200 NZST"},
      {"IST-5:30", record(2026, 7, 15, 12), "%z", "+0530"},
      {"NST3:30NDT,M3.2.0,M11.1.0", record(2026, 1, 15, 12), "%z", "-0330"},
      {utc_zone, record(2106, 2, 7, 6, 28, 15), "%z %s", "+0000 4294967295"},
      {utc_zone, record(2106, 2, 7, 6, 28, 16), "[%z] %s", "[] 4294967295"},
      {utc_zone, record(1969, 12, 31, 23, 59, 59), "[%z] %s", "[] 4294967295"},
      {utc_zone, record(1970, 1, 1), "%s %5s %-s", "0     0 0"},
  };
  for (const auto& c : cases) {
    // Built inside the loop, so each case sets its zone anew and ends it before the next one
    // begins.
    given_time_zone zone(c.zone);
    EXPECT_EQ(format(c.format, c.tm), c.expected) << c.zone << " \"" << c.format << '"';
  }
}

TEST(Strftime, SecondsSinceTheEpochResolveTheRecordAsLocalTime) {
  given_time_zone zone(test_support::new_york_zone);
  std::tm tm = record(2026, 7, 15, 12);
  // A flag of -1 leaves it to the zone's rules to decide on daylight time. In August that is four
  // hours behind UTC, so noon is expected as 16:00 UTC.
  tm.tm_isdst = -1;
  tm.tm_mday = 46;  // not normalised: 15 August
  // Taken after the fields are set to unusual values, so a normalised day or a resolved daylight
  // flag written back to the record would show in the comparison.
  const std::tm before = tm;
  EXPECT_EQ(format("%s", tm), std::to_string(utc_seconds(2026, 8, 15, 16)));
  EXPECT_EQ(std::memcmp(&tm, &before, sizeof tm), 0) << "the caller's record is not changed";
  EXPECT_EQ(format("%s", record(2026, 3, 8, 2, 30)), "4294967295") << "in the gap";
}

// The tests change TZ directly with setenv, without telling the library, so each new result has to
// come from reading the variable again. The guard object puts the earlier setting back at the end.
TEST(Strftime, ReadsTheZoneSettingsAgainInEveryCall) {
  given_time_zone zone(test_support::utc_zone);
  setenv("TZ", test_support::berlin_zone, 1);
  EXPECT_EQ(format("%Z %z", record(2026, 12, 1, 12)), "CET +0100");
  setenv("TZ", test_support::auckland_zone, 1);
  EXPECT_EQ(format("%Z %z", record(2026, 12, 1, 12, 0, 0, 1)), "NZDT +1300");
  // Also a format without a zone conversion reads them, so mktime after it sees the new zone.
  setenv("TZ", test_support::berlin_zone, 1);
  // The result has no zone in it; the call is made for its effect on the mktime below, which must
  // take noon in Berlin as 11:00 UTC.
  EXPECT_EQ(format("%Y", record(2026, 12, 1, 12)), "2026");
  std::tm noon = record(2026, 12, 1, 12, 0, 0, -1);
  EXPECT_EQ(quillcore::mktime(&noon),
            static_cast<quillcore::time_value>(utc_seconds(2026, 12, 1, 11)));
}

// ---- Decided mends ---------------------------------------------------------------------------

TEST(Strftime, ZeroFillNeverGoesInFrontOfASign) {
  // Fixes the zone for the whole test, so that the number rules are the sole thing that varies
  // between rows.
  given_time_zone zone(test_support::utc_zone);
  std::tm minus_five = base();
  // Year -5 divides downwards into century and rest: -1 * 100 + 95 = -5. That is why %C gives -1
  // and %y gives 95 instead of -5.
  minus_five.tm_year = -5 - 1900;
  check_table({{"%Y", "-5"}, {"%05Y", "-0005"}, {"%_5Y", "   -5"}, {"%-5Y", "   -5"},
               {"%C", "-1"}, {"%y", "95"}, {"%G", "-5"}, {"%g", "95"}},
              minus_five);
  std::tm hour = base();
  // An hour below zero is printed as it stands. The twelve-hour forms leave it unchanged too, and
  // %p calls it AM because it lies before noon. In %010R the zeros go after the sign: -000005:07.
  hour.tm_hour = -5;
  check_table({{"%010R", "-000005:07"}, {"%H", "-5"}, {"%3H", " -5"}, {"%03H", "-05"},
               {"%_H", "-5"}, {"%k", "-5"}, {"%I", "-5"}, {"%p", "AM"}},
              hour);
}

// The fields are at the ends of the int range, where adding 1900 to a year or 1 to a month or day
// of the year no longer fits an int. INT_MAX as the year must print 2147485547.
TEST(Strftime, NumbersAreExact) {
  given_time_zone zone(test_support::utc_zone);
  struct number_case {
    // A pointer to a member lets each row name the one field it replaces; the others keep the base
    // values.
    int std::tm::*field;
    int value;
    const char* format;
    const char* expected;
  };
  const number_case cases[] = {
      {&std::tm::tm_year, INT_MAX, "%Y", "2147485547"},
      {&std::tm::tm_year, INT_MAX, "%C", "21474855"},
      {&std::tm::tm_year, INT_MIN, "%Y", "-2147481748"},
      {&std::tm::tm_year, INT_MIN, "%y", "52"},
      {&std::tm::tm_year, 500 - 1900, "%C", "5"},  // natural width 1
      {&std::tm::tm_yday, INT_MAX, "%j", "2147483648"},
      {&std::tm::tm_mon, INT_MAX, "%m", "2147483648"},
      {&std::tm::tm_mday, INT_MIN, "%d", "-2147483648"},
      {&std::tm::tm_mday, INT_MIN, "%e", "-2147483648"},
      {&std::tm::tm_hour, INT_MAX, "%l", "2147483635"},
      {&std::tm::tm_min, INT_MIN, "%05M", "-2147483648"},
      {&std::tm::tm_sec, INT_MAX, "%S", "2147483647"},
      {&std::tm::tm_wday, INT_MIN, "%w", "-2147483648"},
  };
  for (const auto& c : cases) {
    std::tm tm = base();
    tm.*c.field = c.value;
    EXPECT_EQ(format(c.format, tm), c.expected) << c.format << " of " << c.value;
  }
}

TEST(Strftime, NamesOutsideTheTablesAreQuestionMarks) {
  given_time_zone zone(test_support::utc_zone);
  std::tm tm = base();
  // 7 and -1 are the nearest values outside the weekday and month tables. Names become "?", but
  // numbers are still computed: month -1 prints as 00 with %m.
  tm.tm_wday = 7;
  tm.tm_mon = -1;
  check_table({{"%a|%A|%b|%h|%B", "?|?|?|?|?"},
               {"%c", "? ?  5 14:07:09 2026"},
               {"%5a", "    ?"},
               {"%H %d %m", "14 05 00"}},
              tm);
  // The far end for the weekday and the first value past December, so both sides of each range are
  // tried between the two halves of the test.
  tm.tm_wday = INT_MIN;
  tm.tm_mon = 12;
  EXPECT_EQ(format("%a %B", tm), "? ?");
}

// ---- Room ------------------------------------------------------------------------------------

TEST(Strftime, AResultFitsOnlyWithRoomForItsTerminator) {
  given_time_zone zone(test_support::utc_zone);
  struct room_case {
    const char* format;
    std::size_t size;
    std::size_t expected;
  };
  const room_case cases[] = {
      {"%Y-%m-%d", 11, 10}, {"%Y-%m-%d", 10, 0}, {"%c", 25, 24},   {"%c", 24, 0},
      {"x%c", 25, 0},       {"%30c", 31, 30},    {"%30c", 30, 0},  {"%^c", 25, 24},
      {"%10a", 11, 10},     {"%10a", 10, 0},     {"", 1, 0},       {"a", 1, 0},
      {"a", 2, 1},          {"%D", 9, 8},        {"%D", 8, 0},     {"%Z", 4, 3},
      {"%Z", 3, 0},         {"%z", 6, 5},        {"%z", 5, 0},     {"%8z", 9, 8},
      {"%8z", 8, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.format << "\" in " << c.size);
    // Eight extra bytes stay '#' behind the size that is passed in, so a write past the end is
    // seen without leaving the vector.
    std::vector<char> buffer(c.size + 8, '#');
    const std::tm tm = base();
    EXPECT_EQ(quillcore::ferrin_strftime(buffer.data(), c.size, c.format, &tm), c.expected);
    EXPECT_EQ(quillcore::ferrin_strftime(nullptr, c.size, c.format, &tm), c.expected);
    // A result of 0 from a format with text means it did not fit, and then no terminator is
    // promised. For the empty format 0 is the true length, so its terminator is checked.
    if (c.expected != 0 || *c.format == '\0') {
      EXPECT_EQ(buffer[c.expected], '\0');
    }
    for (std::size_t k = c.size; k < buffer.size(); ++k)
      ASSERT_EQ(buffer[k], '#') << "wrote past the buffer at " << k;
  }
}

TEST(Strftime, WhatDidNotFitStaysWrittenAndUnterminated) {
  std::tm tm = base();
  char buffer[8];
  std::memset(buffer, '#', sizeof buffer);
  // "2026-" takes five of the six bytes. The two digits of the month would leave no room for the
  // terminator, so nothing of them is written and the sixth byte stays '#'.
  EXPECT_EQ(quillcore::ferrin_strftime(buffer, 6, "%Y-%m-%d", &tm), 0u);
  EXPECT_EQ(std::string(buffer, 8), "2026-###");
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(quillcore::ferrin_strftime(buffer, 0, "", &tm), 0u);
  EXPECT_EQ(buffer[0], '#') << "a buffer of size 0 gets no terminator";
}

TEST(Strftime, WidthsNearTheIntLimitNeverOverflow) {
  std::tm tm = base();
  // With the largest possible size and no buffer, the width alone decides the count, and no memory
  // of that size is needed.
  const std::size_t unlimited = SIZE_MAX;
  struct width_case {
    const char* format;
    std::size_t counted;
  };
  const width_case cases[] = {
      {"%2147483647d", 2147483647u},
      {"%2147483648d", 2147483647u},  // saturates
      {"%99999999999999999999999a", 2147483647u},
      {"%2147483647c", 2147483647u},
      {"%2147483646%", 2147483646u},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quillcore::ferrin_strftime(nullptr, unlimited, c.format, &tm), c.counted)
        << c.format;
    char buffer[64];
    // With a buffer of 64 bytes the same widths must be refused before padding is written beyond
    // it.
    EXPECT_EQ(quillcore::ferrin_strftime(buffer, sizeof buffer, c.format, &tm), 0u) << c.format;
  }
  // Two full widths add up to twice INT_MAX. The sum fits an unsigned 32-bit count but not an int,
  // so the running total must not be kept in one.
  EXPECT_EQ(quillcore::ferrin_strftime(nullptr, unlimited, "%2147483647d%2147483647d", &tm),
            4294967294u);
}

// ---- Hostile input ---------------------------------------------------------------------------

TEST(Strftime, HostileRecordsAndFormatsOfEveryByte) {
  given_time_zone zone(test_support::new_york_zone);
  const int values[] = {INT_MIN, -1, 0, 1, 59, INT_MAX};
  std::vector<std::tm> records;
  for (int v : values) {
    // First a record with the value in all nine fields, then nine copies of the base record with
    // one field changed, so a bad field is also met among normal ones.
    std::tm tm{};
    tm.tm_sec = tm.tm_min = tm.tm_hour = tm.tm_mday = tm.tm_mon = tm.tm_year = tm.tm_wday =
        tm.tm_yday = tm.tm_isdst = v;
    records.push_back(tm);
    for (int field = 0; field < 9; ++field) {
      std::tm one = base();
      // The array points into `one`, so it is built again for each copy; `field` picks the member
      // by its place in this list.
      int* fields[] = {&one.tm_sec,  &one.tm_min,  &one.tm_hour, &one.tm_mday, &one.tm_mon,
                       &one.tm_year, &one.tm_wday, &one.tm_yday, &one.tm_isdst};
      *fields[field] = v;
      records.push_back(one);
    }
  }
  std::vector<std::string> formats = {
      "%a%A%b%B%c%C%d%D%e%G%g%h%H%I%j%k%l%m%M%n%p%P%r%R%s%S%t%T%u%U%V%w%W%x%X%y%Y%z%Z%%",
      "%^_9c%010z%-s%0_G%^P%30Z%5V"};
  // Starts at 1 because a zero byte would end the format. Every other byte is tried as a
  // conversion, after the modifiers E and O, after the 0 flag, and as plain text.
  for (int byte = 1; byte < 256; ++byte) {
    const char b = static_cast<char>(byte);
    formats.push_back(std::string("%") + b);
    formats.push_back(std::string("%^_12E") + b + "%O" + b);
    formats.push_back(std::string(1, b) + "%0" + b + b);
  }
  for (const std::tm& tm : records)
    for (const std::string& f : formats) {
      char buffer[512];
      std::size_t written = quillcore::ferrin_strftime(buffer, sizeof buffer, f.c_str(), &tm);
      // Compared for results of 0 as well, so a format that does not fit in 512 bytes must be
      // refused in the same way when counting.
      ASSERT_EQ(quillcore::ferrin_strftime(nullptr, sizeof buffer, f.c_str(), &tm), written);
      if (written != 0) {
        // The terminator must stand right at the returned length, and no zero byte may have come
        // into the text before it.
        ASSERT_EQ(std::strlen(buffer), written) << f;
      }
      // Each size below the result gives 0, and the size just above it fits.
      if (written != 0 && written < 40) {
        // A size equal to the length lacks the byte for the terminator, so it must give 0; one
        // byte more must bring back the full length.
        ASSERT_EQ(quillcore::ferrin_strftime(buffer, written, f.c_str(), &tm), 0u) << f;
        ASSERT_EQ(quillcore::ferrin_strftime(buffer, written + 1, f.c_str(), &tm), written);
      }
    }
}

// Calls the worker directly with 40 February, 25:61:61 and an unknown daylight flag. %s and %z
// need the record resolved as a local time, which would normalise those fields, so the caller's
// record shows whether that was done on a copy.
TEST(Strftime, WorkerReadsTheRecordWithoutChangingIt) {
  given_time_zone zone(test_support::new_york_zone);
  std::tm tm = record(2026, 2, 40, 25, 61, 61, -1);
  const std::tm before = tm;
  char buffer[128];
  // The text is not compared. A nonzero result shows that the conversions ran to the end, so the
  // unchanged record below is not due to an early return.
  EXPECT_NE(quillcore::_strftime_copytm(buffer, sizeof buffer, "%s %z %c", &tm), 0u);
  EXPECT_EQ(std::memcmp(&tm, &before, sizeof tm), 0);
}

}  // namespace
