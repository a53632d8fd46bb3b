// get_date seen from outside only: texts against an explicit reference time in fixed zone rules,
// with every expected instant worked out by hand as a UTC calendar time and counted with the
// days-from-civil computation below.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "quillcore.h"
#include "time_zone_seam.h"

namespace {

using quillcore::get_date;
using quillcore::time_value;
using test_support::given_time_zone;

// A zone without daylight saving, where local time equals UTC, so an expected value can be read
// straight off the text.
constexpr const char* utc_rules = "UTC0";
// POSIX rules count offsets westwards, so 5 is UTC-5. Daylight saving runs from the second Sunday
// of March to the first Sunday of November, changing at 02:00 by default. In 2024 these are 10
// March and 3 November.
constexpr const char* new_york_rules = "EST5EDT,M3.2.0,M11.1.0";
// Here -1 is one hour east. Summer time runs from the last Sunday of March at 02:00 to the last
// Sunday of October at 03:00 local time. In 2024 these are 31 March and 27 October.
constexpr const char* berlin_rules = "CET-1CEST,M3.5.0,M10.5.0/3";

// Days from 1970-01-01 to year-month-day of the proleptic Gregorian calendar, counting from
// 1 March so that the leap day ends the counted year.
constexpr std::int64_t civil_days(std::int64_t year, int month, int day) {
  // January and February belong to the counted year that began the March before, so 29 February
  // 2024 is the last day of the counted year 2023.
  if (month <= 2) year -= 1;
  const std::int64_t shifted_month = month <= 2 ? month + 9 : month - 3;  // March is 0
  // The division gives the days before the month, following the lengths 31, 30, 31, 30, 31 from
  // March on: April has index 1 and gets (153 + 2) / 5 = 31, May gets (306 + 2) / 5 = 61. The
  // first of a month adds nothing, hence day - 1.
  const std::int64_t day_of_year = (153 * shifted_month + 2) / 5 + day - 1;
  const std::int64_t leap_days = year / 4 - year / 100 + year / 400;  // years here are positive
  // 719468 is what the sum gives for 1970-01-01: 1969 * 365 = 718685, plus 477 leap days, plus 306
  // days from 1 March to 1 January. Subtracting it makes that day 0.
  return year * 365 + leap_days + day_of_year - 719468;
}
// Fixed points for the helper that the expected instants rest on, checked at compile time: the
// epoch, the reference day used in most tables' place below, and the last day that a 32-bit count
// of seconds reaches.
static_assert(civil_days(1970, 1, 1) == 0);
static_assert(civil_days(2024, 3, 13) == 19795);
static_assert(civil_days(2106, 2, 7) == 49710);

constexpr std::int64_t utc(std::int64_t year, int month, int day, int hour = 0, int minute = 0,
                           int second = 0) {
  // civil_days returns 64 bits, so the product is formed in 64 bits; 49710 * 86400 = 4294944000
  // would not fit an int.
  return civil_days(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

// All 32 bits set, which get_date returns for failure. Read as an instant it would be 2106-02-07
// 06:28:15, so 06:28:14 is the last second a text can yield.
constexpr std::int64_t fails = 0xFFFFFFFF;

// A row carries neither zone nor reference, so its expected value holds only for the pair passed
// to expect_dates along with it.
struct date_case {
  const char* text;
  std::int64_t expected;  // UTC seconds, or `fails`
  const char* shows;
};

// Writes an instant as a calendar time for failure messages, where it is easier to compare than a
// count of seconds.
std::string shown(std::int64_t seconds) {
  // Tested first because the failure value would otherwise print as an ordinary time in 2106.
  if (seconds == fails) return "fails";
  const auto t = test_support::civil_from_seconds(seconds);
  char text[48];
  // The year is cast to match %lld whatever its own type is, and snprintf cuts the text at the
  // size of the buffer.
  std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02d:%02d:%02d UTC",
                static_cast<long long>(t.year), t.month, t.day, t.hour, t.minute, t.second);
  return text;
}

// Checks the rows from begin up to but not including end with one zone and one reference. A
// mismatch does not stop the loop, so a single run shows every wrong row.
void expect_dates(const char* rules, std::int64_t reference, const date_case* begin,
                  const date_case* end) {
  // Has to live until the loop ends, since the rules must be in force at each call of get_date.
  given_time_zone zone(rules);
  const time_value now = static_cast<time_value>(reference);
  for (const date_case* row = begin; row != end; ++row) {
    const time_value got = get_date(row->text, &now);
    // Both sides are brought to time_value, so that the expected failure and the returned one
    // compare as the same all-ones number.
    EXPECT_EQ(got, static_cast<time_value>(row->expected))
        << "text \"" << row->text << "\" in " << rules << " from " << shown(reference) << ": got "
        << shown(got) << ", expected " << shown(row->expected) << " (" << row->shows << ")";
  }
}

// Takes the number of rows from the array's type, so a caller cannot pass a wrong length.
template <std::size_t n>
void expect_dates(const char* rules, std::int64_t reference, const date_case (&cases)[n]) {
  expect_dates(rules, reference, cases, cases + n);
}

// Wednesday 2024-03-13 14:25:37 UTC; the odd seconds show where the reference's clock is kept.
constexpr std::int64_t wednesday = utc(2024, 3, 13, 14, 25, 37);

// Another clock time on the reference day. The result is in UTC, so a row that names a zone has to
// give the hour after conversion.
constexpr std::int64_t on_13th(int hour, int minute = 0, int second = 0) {
  return utc(2024, 3, 13, hour, minute, second);
}

// Relative items alone keep the reference's clock; a date, a weekday or an empty text starts from
// midnight. The coming Friday is 15 March, and an ordinal n above 0 adds n - 1 weeks: third gives
// 15 + 14 = 29, while last takes one week off and gives 8. The time 19:98 passes because minutes
// are carried on: 98 minutes after 19:00 is 20:38.
TEST(DatesFromRules, TheExamplesOfTheBehaviour) {
  const date_case cases[] = {
      {"", on_13th(0), "an empty text is midnight of the reference day"},
      {"  (only a comment)  ", on_13th(0), "blanks and comments alone are empty"},
      {"now", wednesday, "now is the reference itself"},
      {"today", wednesday, "today is the reference itself"},
      {"tomorrow", utc(2024, 3, 14, 14, 25, 37), "same clock a day later"},
      {"yesterday", utc(2024, 3, 12, 14, 25, 37), "same clock a day earlier"},
      {"10am", on_13th(10), "10am"},
      {"12am", on_13th(0), "12am is midnight"},
      {"12pm", on_13th(12), "12pm is noon"},
      {"13pm", fails, "13 has no pm"},
      {"0am", fails, "0 has no am"},
      {"10:30pm", on_13th(22, 30), "pm adds twelve hours"},
      {"1030", on_13th(10, 30), "a lone hhmm"},
      {"10", on_13th(10), "a lone hh"},
      {"19980102", utc(1998, 1, 2), "a lone yyyymmdd"},
      {"10000", fails, "10000 is not above 10000: hour 100"},
      {"january 2 1998", utc(2024, 1, 2, 20, 38), "the year without a comma is 19:98"},
      {"10:00 january 2 1998", utc(1998, 1, 2, 10), "after a time the number is the year"},
      {"january 2, 1998", utc(1998, 1, 2), "with a comma the number is the year"},
      {"1998/01/02", utc(1998, 1, 2), "a first number of 1000 or more is the year"},
      {"01/02/98", utc(1998, 1, 2), "month/day/year, 98 in the 1900s"},
      {"01/02/68", utc(2068, 1, 2), "68 in the 2000s"},
      {"12:00 +0200", on_13th(10), "+0200 is two hours east"},
      {"12:00 -0500", on_13th(17), "-0500 is five hours west"},
      {"12:00 est", on_13th(17), "est"},
      {"12:00 edt", on_13th(16), "edt"},
      {"12:00 est dst", on_13th(16), "est dst"},
      {"12:00 +0200 est", fails, "two zones"},
      {"friday", utc(2024, 3, 15), "the coming Friday at midnight"},
      {"next friday", utc(2024, 3, 15), "next friday is the same"},
      {"last friday", utc(2024, 3, 8), "seven days before that"},
      {"third friday", utc(2024, 3, 29), "fourteen days after it"},
      {"wednesday", utc(2024, 3, 13), "the reference's own weekday is today"},
      {"1 day 2 hours ago", utc(2024, 3, 12, 12, 25, 37), "ago negates both"},
      {"blorp", fails, "a word outside the tables"},
      {"10.30", fails, "a stray period"},
      {"next friday 10:30", utc(2024, 3, 15, 10, 30), "weekday with a time"},
      {"2024-03-31 12:00:00 +0200", utc(2024, 3, 31, 10), "ISO date, time and zone"},
      {"3 days ago", utc(2024, 3, 10, 14, 25, 37), "days ago keep the clock"},
      // The lexer's own examples, seen through the whole parse.
      {"January 5", utc(2024, 1, 5), "month name, capitalised"},
      {"JANUARY 5", utc(2024, 1, 5), "month name, upper case"},
      {"jan 5", utc(2024, 1, 5), "three-letter abbreviation"},
      {"Jan. 5", utc(2024, 1, 5), "abbreviation with a period"},
      {"janu 5", fails, "four letters are no abbreviation"},
      {"sept 5", utc(2024, 9, 5), "sept"},
      {"sept. 5", fails, "sept with a period is five letters"},
      {"thu", utc(2024, 3, 14), "thu"},
      {"thur", utc(2024, 3, 14), "thur"},
      {"thurs", utc(2024, 3, 14), "thurs"},
      {"thursday", utc(2024, 3, 14), "thursday"},
      {"wed", utc(2024, 3, 13), "wed"},
      {"wed.", utc(2024, 3, 13), "wed with a period"},
      {"12:00 e.s.t.", on_13th(17), "dotted zone"},
      {"2 days", utc(2024, 3, 15, 14, 25, 37), "days"},
      {"2 weeks", utc(2024, 3, 27, 14, 25, 37), "weeks"},
      {"2 fortnights", utc(2024, 4, 10, 14, 25, 37), "fortnights"},
      {"5 mins", on_13th(14, 30, 37), "mins"},
      {"5 secs", on_13th(14, 25, 42), "secs"},
      {"this", wednesday, "this is a word of its own, not a plural"},
      {"12:00 j", fails, "there is no j"},
      {"12:00 z", on_13th(12), "z is UTC"},
      {"- 3 days", utc(2024, 3, 16, 14, 25, 37), "a sign apart from its digits is skipped"},
      {"12:00 e.s.t..............xyz", on_13th(17), "only the first 19 characters count"},
      {"10:30 ((nested) comment) tomorrow", utc(2024, 3, 14, 10, 30), "nested comment"},
      {"10:30 (unclosed tomorrow", on_13th(10, 30), "an unclosed comment ends the text"},
  };
  // Under UTC0 a clock time without a zone equals its expected UTC time, which keeps daylight
  // saving out of these rows.
  expect_dates(utc_rules, wednesday, cases);
}

// Written years up to 68 go to the 2000s and 69 to 99 to the 1900s; from 100 on they stay as
// written, so 100-1-1 lies long before the range. Days and months that are too large roll over:
// 2/30/2024 is one day past 29 February. In 999/1/2 the year is 2002, and 998 months are 83 years
// and 2 months, hence March 2085.
TEST(DatesFromRules, EveryFormOfADate) {
  const date_case cases[] = {
      {"2024-03-31", utc(2024, 3, 31), "year-month-day"},
      {"2024-3-5", utc(2024, 3, 5), "one-digit month and day"},
      {"24-03-31", utc(2024, 3, 31), "two-digit year below 69"},
      {"99-12-31", utc(1999, 12, 31), "two-digit year from 69"},
      {"3/31", utc(2024, 3, 31), "month/day takes the reference year"},
      {"3/31/2024", utc(2024, 3, 31), "month/day/year"},
      {"3/31/24", utc(2024, 3, 31), "month/day/yy"},
      {"1/2/00", utc(2000, 1, 2), "year 00 is 2000"},
      {"2024/3/31", utc(2024, 3, 31), "year/month/day"},
      {"999/1/2", utc(2085, 3, 1), "999 is a month: 998 months after January 2002"},
      {"31 march 2024", utc(2024, 3, 31), "day month year"},
      {"31 march", utc(2024, 3, 31), "day month"},
      {"31-mar-2024", utc(2024, 3, 31), "day-month-year with hyphens"},
      {"31-mar-24", utc(2024, 3, 31), "day-month-yy with hyphens"},
      {"31 mar +24", utc(2024, 3, 31), "a signed year counts by its size"},
      {"1 jan 70", 0, "the first second of the range"},
      {"march 31", utc(2024, 3, 31), "month day"},
      {"march 31, 2024", utc(2024, 3, 31), "month day, year"},
      {"march 31, 99", utc(1999, 3, 31), "month day, yy"},
      {"feb 29", utc(2024, 2, 29), "the leap day of the reference year"},
      {"2/30/2024", utc(2024, 3, 1), "a day past the month's end is normalised"},
      {"13/1/2024", utc(2025, 1, 1), "month 13 is January of the next year"},
      {"1/32", utc(2024, 2, 1), "day 32 of January"},
      {"1/2/2200", fails, "beyond the range of the time value"},
      {"70-1-1", 0, "70 is 1970"},
      {"69-12-31", fails, "69 is 1969, before the range"},
      {"100-1-1", fails, "a year of 100 or more is taken as written"},
      {"2106-02-07 06:28:14", 0xFFFFFFFE, "the last second before the failure value"},
      {"friday march 20", utc(2024, 3, 20), "a weekday beside a date is ignored"},
  };
  // The rows that expect 0 expect a real instant, the start of 1970 in UTC, so a zero result must
  // not be treated as failure.
  expect_dates(utc_rules, wednesday, cases);
}

// With a meridian the hour must be 1 to 12, and 12am becomes hour 0; without one it must be 0 to
// 23. The zone +9999 is 99 hours and 99 minutes, or 100:39, and 10:30 less that is 05:51 four days
// earlier. 10001 splits into year 1, month 0 and day 1: the year is 2001, and month 0 is the
// December before it.
TEST(DatesFromRules, EveryFormOfATimeOfDay) {
  // After a meridian the grammar has no place for a zone in digits, so in "10:30pm +0200" the
  // number begins a new item and lacks its unit. A named zone is an item of its own, which is why
  // "12:00pm est" works.
  const date_case cases[] = {
      {"10:30", on_13th(10, 30), "hh:mm has seconds 0"},
      {"10:30:45", on_13th(10, 30, 45), "hh:mm:ss"},
      {"10:30:45pm", on_13th(22, 30, 45), "hh:mm:ss pm"},
      {"10:30 a.m.", on_13th(10, 30), "a.m."},
      {"10 P.M.", on_13th(22), "P.M. in capitals"},
      {"10:30:45 p.m.", on_13th(22, 30, 45), "seconds with p.m."},
      {"10 pm", on_13th(22), "hour and meridian apart"},
      {"12:30am", on_13th(0, 30), "12:30am is after midnight"},
      {"0:30am", fails, "0 has no am also with minutes"},
      {"11:59pm", on_13th(23, 59), "the last minute"},
      {"23:59:59", on_13th(23, 59, 59), "24-hour clock"},
      {"24:00", fails, "hour 24"},
      {"10:75", on_13th(11, 15), "minutes are normalised, not checked"},
      {"10:30 +0000", on_13th(10, 30), "a numeric zone has seconds 0 too"},
      {"10:30 +0530", on_13th(5), "half-hour zone east"},
      {"10:30:15 -0130", on_13th(12, 0, 15), "seconds with a zone west"},
      {"10:30:45 +0100", on_13th(9, 30, 45), "hh:mm:ss and zone"},
      {"10:30 +9999", utc(2024, 3, 9, 5, 51), "a zone is not range-checked: 100h39m east"},
      {"10:30pm +0200", fails, "after a meridian a signed number needs a unit"},
      {"10 pm.", fails, "pm with a period is no meridian"},
      {"10 p.m", fails, "p.m without its last period is no meridian"},
      {"10a.m.", on_13th(10), "a.m. straight after the hour"},
      {"12:00:00am", on_13th(0), "12:00:00am"},
      {"0930", on_13th(9, 30), "hhmm with a leading zero"},
      {"0010", on_13th(10), "the value counts, not the digits: 10 is an hour"},
      {"12:5", on_13th(12, 5), "one-digit minutes"},
      {"1:2:3", on_13th(1, 2, 3), "one-digit fields"},
      {"\t10:30\n", on_13th(10, 30), "tabs and line ends are blanks"},
      {"\v\f\r10:30 ", on_13th(10, 30), "so are the other blanks"},
      {"10:30(x)pm", on_13th(22, 30), "a comment between the time and its meridian"},
      {"5 +", on_13th(5), "a trailing sign is dropped"},
      {"+5", fails, "a signed number alone"},
      {"20240315 10:30", utc(2024, 3, 15, 10, 30), "yyyymmdd then a time"},
      {"10:30 20240315", utc(2024, 3, 15, 10, 30), "a time then yyyymmdd"},
      {"10001", utc(2000, 12, 1), "above 10000: year 1, month 0, day 1"},
      {"20240230", utc(2024, 3, 1), "yyyymmdd is normalised"},
      {"00010101", utc(2001, 1, 1), "the year of yyyymmdd is a written year: 1 is 2001"},
      {"19700101", 0, "yyyymmdd of the first day"},
      {"99991231", fails, "yyyymmdd beyond the range"},
      {"12:00pm est", on_13th(17), "meridian and zone"},
      {"est 12:00", on_13th(17), "zone before the time"},
      {"est dst 12:00", on_13th(16), "est dst before the time"},
      {"12:00:00 est", on_13th(17), "seconds and zone"},
      {"12:00 a.", fails, "a military letter with a period is no letter"},
      {"10 a.m", fails, "a.m without its last period is no meridian"},
      {"10 A.M.", on_13th(10), "A.M. in capitals"},
      {"10 AM", on_13th(10), "AM in capitals"},
      {"12:00 -0000", on_13th(12), "a negative zero zone"},
      {"10:30 (a)(b) pm", on_13th(22, 30), "two comments in a row"},
      {"10:30 ((a) b", on_13th(10, 30), "a nested comment left open"},
      {"10:30 )", fails, "a closing parenthesis alone is no comment"},
      {"12:00 e.s.t.x", fails, "the dots are removed, not the letters"},
      {"j.a.n. 5", fails, "removing dots finds only zones"},
      {"12:00 g.m.t.", on_13th(12), "dotted gmt"},
  };
  expect_dates(utc_rules, wednesday, cases);
}

// Carries the grammar's preference through to the instant. In "10:30 -3 days" the -3 is a zone 3
// minutes west, so 10:30 there is 10:33 UTC, and the unit left over adds one day, giving 14 March.
TEST(DatesFromRules, ContinuingAnItemWinsOverEndingIt) {
  const date_case cases[] = {
      {"2024 -3 days", fails, "after a number a signed number is a month; a second must follow"},
      {"2024 -3 -5", utc(2024, 3, 5), "the month and the day"},
      {"-3 days", utc(2024, 3, 10, 14, 25, 37), "alone, a signed number is a count"},
      {"10:30 -3 days", utc(2024, 3, 14, 10, 33), "after hh:mm, -3 is a zone; days is 1 day"},
      {"10:30:00 -3 days", utc(2024, 3, 14, 10, 33), "the same after hh:mm:ss"},
      {"2 march 10", utc(2010, 3, 2), "after day and month a number is the year"},
      {"2 march 10:30", fails, "also when it was meant as an hour"},
      {"2 march -10", utc(2010, 3, 2), "also a signed one"},
      {"2 friday", utc(2024, 3, 22), "a number before a weekday is its ordinal"},
      {"2 march", utc(2024, 3, 2), "before a month name its day"},
      {"2 days", utc(2024, 3, 15, 14, 25, 37), "before a unit its count"},
      {"-2 march", fails, "a signed number starting an item needs a unit"},
      {"-2", fails, "also at the end"},
      {"march", fails, "a month name starting an item needs a number"},
      {"march -5", fails, "an unsigned one"},
  };
  expect_dates(utc_rules, wednesday, cases);
}

// Words such as next (1) and last (-1) act as plain numbers, which explains the odd rows. "next
// jan 5" is day 1 of January in year 5, so 2005. In "last march" day 0 would be 29 February and
// day -1 is the 28th. "second friday" is the coming Friday plus one second, because second is a
// unit.
TEST(DatesFromRules, EveryWordTable) {
  // A zone row reads noon in that zone, so its UTC hour is 12 plus the hours west. For nzdt the
  // standard -720 minutes less the summer hour is -780, and noon becomes 23:00 of the day before.
  // "now est" keeps the clock 14:25:37 but reads it five hours west, giving 19:25:37.
  const date_case cases[] = {
      {"feb 1", utc(2024, 2, 1), "feb"},
      {"MAY 5", utc(2024, 5, 5), "may in capitals"},
      {"Jun. 1", utc(2024, 6, 1), "jun."},
      {"jul 4", utc(2024, 7, 4), "jul"},
      {"aug 1", utc(2024, 8, 1), "aug"},
      {"sep 5", utc(2024, 9, 5), "sep"},
      {"Oct 1", utc(2024, 10, 1), "oct"},
      {"november 1", utc(2024, 11, 1), "november"},
      {"December 25", utc(2024, 12, 25), "december"},
      {"sun", utc(2024, 3, 17), "sun"},
      {"Mon", utc(2024, 3, 18), "mon"},
      {"tues", utc(2024, 3, 19), "tues"},
      {"Tue.", utc(2024, 3, 19), "tue."},
      {"wednes", utc(2024, 3, 13), "wednes"},
      {"THURSDAY", utc(2024, 3, 14), "thursday in capitals"},
      {"fri", utc(2024, 3, 15), "fri"},
      {"saturday", utc(2024, 3, 16), "saturday"},
      {"monday,", utc(2024, 3, 18), "a weekday with a comma"},
      {"friday,,", fails, "only one comma"},
      // Units and their plurals.
      {"year", utc(2025, 3, 13, 14, 25, 37), "year alone is one"},
      {"2 years", utc(2026, 3, 13, 14, 25, 37), "years"},
      {"month", utc(2024, 4, 13, 14, 25, 37), "month"},
      {"3 months", utc(2024, 6, 13, 14, 25, 37), "months"},
      {"fortnight", utc(2024, 3, 27, 14, 25, 37), "fortnight"},
      {"week", utc(2024, 3, 20, 14, 25, 37), "week"},
      {"day", utc(2024, 3, 14, 14, 25, 37), "day"},
      {"hour", on_13th(15, 25, 37), "hour"},
      {"2 Hours", on_13th(16, 25, 37), "hours in capitals"},
      {"minute", on_13th(14, 26, 37), "minute"},
      {"90 min", on_13th(15, 55, 37), "min"},
      {"second", on_13th(14, 25, 38), "second"},
      {"30 sec", on_13th(14, 26, 7), "sec"},
      {"5 min.", on_13th(14, 30, 37), "the period cut of min. stays for the unit table"},
      {"2 days ago.", utc(2024, 3, 11, 14, 25, 37), "and for ago."},
      {"now.", wednesday, "and for now."},
      {"todays", fails, "only units take a plural"},
      // Relative words and ordinals.
      {"last year", utc(2023, 3, 13, 14, 25, 37), "last year"},
      {"next month", utc(2024, 4, 13, 14, 25, 37), "next month"},
      {"last week", utc(2024, 3, 6, 14, 25, 37), "last week"},
      {"next day", utc(2024, 3, 14, 14, 25, 37), "next day"},
      {"this friday", utc(2024, 3, 15), "this adds nothing; the weekday brings midnight"},
      {"first friday", utc(2024, 3, 15), "first"},
      {"fourth friday", utc(2024, 4, 5), "fourth"},
      {"fifth friday", utc(2024, 4, 12), "fifth"},
      {"twelfth friday", utc(2024, 5, 31), "twelfth"},
      {"second friday", utc(2024, 3, 15, 0, 0, 1), "second is a unit, one second"},
      {"two days", fails, "no number words"},
      {"0 friday", utc(2024, 3, 15), "ordinal 0 is the coming one"},
      {"TOMORROW", utc(2024, 3, 14, 14, 25, 37), "tomorrow in capitals"},
      {"tomorrow 10:00", utc(2024, 3, 14, 10), "tomorrow with a time"},
      {"today 10:00", on_13th(10), "today with a time"},
      {"yesterday 23:59", utc(2024, 3, 12, 23, 59), "yesterday with a time"},
      {"Next Friday", utc(2024, 3, 15), "mixed case"},
      {"3 DAYS AGO", utc(2024, 3, 10, 14, 25, 37), "ago in capitals"},
      {"ago", fails, "ago alone"},
      {"now est", on_13th(19, 25, 37), "the reference's clock read in another zone"},
      {"friday 12:00 est", utc(2024, 3, 15, 17), "weekday, time and zone"},
      {"Sept 5", utc(2024, 9, 5), "Sept"},
      {"1 day ago ago", fails, "ago twice"},
      {"next", on_13th(1), "next alone is the number 1, an hour"},
      {"last", fails, "last alone is hour -1"},
      {"twelfth", on_13th(12), "twelfth alone is noon"},
      {"third day", utc(2024, 3, 16, 14, 25, 37), "an ordinal counts units"},
      {"last day", utc(2024, 3, 12, 14, 25, 37), "last day"},
      {"last fortnight", utc(2024, 2, 28, 14, 25, 37), "last fortnight"},
      {"third march", utc(2024, 3, 3), "an ordinal is the day of a month"},
      {"next jan 5", utc(2005, 1, 1), "next jan 5 is 1 January 2005"},
      {"last march", utc(2024, 2, 28), "day -1 of March"},
      {"third friday march 5", utc(2024, 3, 5), "an ordinal weekday beside a date is ignored"},
      {"weeks ago", utc(2024, 3, 6, 14, 25, 37), "a plural unit alone is one"},
      {"-2 days ago", utc(2024, 3, 15, 14, 25, 37), "ago of a negative count"},
      {"2 days ago 3", utc(2024, 3, 11, 3), "a bare number after an offset is an hour"},
      {"sat.", utc(2024, 3, 16), "sat."},
      {"5 sec.", on_13th(14, 25, 42), "sec."},
      {"5days", utc(2024, 3, 18, 14, 25, 37), "a number and a word need no blank"},
      {"-(x)5 days", utc(2024, 3, 18, 14, 25, 37), "a sign before a comment is dropped"},
      // Zones, all of them, at noon.
      {"12:00 GMT", on_13th(12), "gmt"},
      {"12:00 ut", on_13th(12), "ut"},
      {"12:00 utc", on_13th(12), "utc"},
      {"12:00 wet", on_13th(12), "wet"},
      {"12:00 bst", on_13th(11), "bst, summer of 0"},
      {"12:00 wat", on_13th(13), "wat"},
      {"12:00 at", on_13th(14), "at"},
      {"12:00 ast", on_13th(16), "ast"},
      {"12:00 adt", on_13th(15), "adt"},
      {"12:00 EST", on_13th(17), "est in capitals"},
      {"12:00 cst", on_13th(18), "cst"},
      {"12:00 cdt", on_13th(17), "cdt"},
      {"12:00 mst", on_13th(19), "mst"},
      {"12:00 mdt", on_13th(18), "mdt"},
      {"12:00 pst", on_13th(20), "pst"},
      {"12:00 pdt", on_13th(19), "pdt"},
      {"12:00 yst", on_13th(21), "yst"},
      {"12:00 ydt", on_13th(20), "ydt"},
      {"12:00 hst", on_13th(22), "hst"},
      {"12:00 hdt", on_13th(21), "hdt"},
      {"12:00 cat", on_13th(22), "cat"},
      {"12:00 ahst", on_13th(22), "ahst"},
      {"12:00 nt", on_13th(23), "nt"},
      {"12:00 idlw", utc(2024, 3, 14), "idlw"},
      {"12:00 cet", on_13th(11), "cet"},
      {"12:00 met", on_13th(11), "met"},
      {"12:00 mewt", on_13th(11), "mewt"},
      {"12:00 mest", on_13th(10), "mest"},
      {"12:00 mesz", on_13th(10), "mesz"},
      {"12:00 swt", on_13th(11), "swt"},
      {"12:00 sst", on_13th(10), "sst"},
      {"12:00 fwt", on_13th(11), "fwt"},
      {"12:00 fst", on_13th(10), "fst"},
      {"12:00 eet", on_13th(10), "eet"},
      {"12:00 bt", on_13th(9), "bt"},
      {"12:00 zp4", fails, "a word stops at a digit, so zp4 is never whole"},
      {"12:00 wast", on_13th(5), "wast"},
      {"12:00 wadt", on_13th(4), "wadt"},
      {"12:00 cct", on_13th(4), "cct"},
      {"12:00 jst", on_13th(3), "jst"},
      {"12:00 east", on_13th(2), "east"},
      {"12:00 eadt", on_13th(1), "eadt"},
      {"12:00 gst", on_13th(2), "gst"},
      {"12:00 nzt", on_13th(0), "nzt"},
      {"12:00 nzst", on_13th(0), "nzst"},
      {"12:00 nzdt", utc(2024, 3, 12, 23), "nzdt"},
      {"12:00 idle", on_13th(0), "idle"},
      {"12:00 cest", fails, "cest is not in the table"},
      {"12:00 c.e.t.", on_13th(11), "dotted cet"},
      {"12:00 E.D.T.", on_13th(16), "dotted edt in capitals"},
      {"12:00 cet dst", on_13th(10), "cet dst"},
      {"12:00 edt dst", fails, "dst follows only a standard zone"},
      {"dst", fails, "dst alone"},
      {"est", on_13th(5), "a zone alone: midnight there"},
      // Military letters.
      {"12:00 a", on_13th(13), "a"},
      {"12:00 A", on_13th(13), "A"},
      {"12:00 d", on_13th(16), "d"},
      {"12:00 i", on_13th(21), "i"},
      {"12:00 k", on_13th(22), "k follows i"},
      {"12:00 m", utc(2024, 3, 14), "m"},
      {"12:00 n", on_13th(11), "n"},
      {"12:00 s", on_13th(6), "s, not an empty plural"},
      {"12:00 y", on_13th(0), "y"},
  };
  expect_dates(utc_rules, wednesday, cases);
}

// A second date, time, weekday or zone makes the text fail, while relative items add up. The
// exception is a bare number after one time and one date, which becomes the year. With a relative
// item in front it counts as a second time instead, so "2 days march 5 10:30 1998" fails.
TEST(DatesFromRules, RelativeItemsAddUpAndRepeatedItemsFail) {
  // In "2 hours ago 1 day ago" the first ago gives -2 hours; the second negates the whole sum, +1
  // day and -2 hours, into -1 day and +2 hours. "friday next week" moves to Wednesday 20 March
  // first and then takes the coming Friday, the 22nd. 1000000 seconds are 11 days and 13:46:40.
  const date_case cases[] = {
      {"1 day ago 2 hours", utc(2024, 3, 12, 16, 25, 37), "ago before the hours"},
      {"2 hours ago 1 day ago", utc(2024, 3, 12, 16, 25, 37), "the second ago flips both"},
      {"1 year 2 months 3 days 4 hours 5 minutes 6 seconds", utc(2025, 5, 16, 18, 30, 43),
       "every unit"},
      {"+1 day", utc(2024, 3, 14, 14, 25, 37), "a plus sign"},
      {"tomorrow tomorrow", utc(2024, 3, 15, 14, 25, 37), "relative items repeat"},
      {"friday next week", utc(2024, 3, 22), "the weekday counts after the offset"},
      {"next week friday", utc(2024, 3, 22), "in either order"},
      {"2024-03-31 -1 month", utc(2024, 3, 2), "February 31 is normalised"},
      {"2024-03-31 1 month", utc(2024, 5, 1), "April 31 is normalised"},
      {"march 5 2 days", utc(2024, 3, 7), "a date with an offset is at midnight"},
      {"1000000 seconds ago", utc(2024, 3, 2, 0, 38, 57), "many seconds normalise"},
      {"60 years", utc(2084, 3, 13, 14, 25, 37), "inside the range"},
      {"100 years", fails, "beyond the range"},
      {"march 5 10:30 1998", utc(1998, 3, 5, 10, 30), "after a time and a date: the year"},
      {"2 days march 5 10:30 1998", fails, "after a relative item it is a second time"},
      {"march 5 2024 10:00", fails, "2024 is read as a time, then a second one"},
      {"march 5, 2024 10:00 pst", utc(2024, 3, 5, 18), "date, time and zone"},
      {"10:30 10:45", fails, "two times"},
      {"10:30 2024", fails, "a time and a bare number"},
      {"1 2", fails, "two bare numbers"},
      {"friday monday", fails, "two weekdays"},
      {"march 5 april 6", fails, "two dates"},
      {"est pst", fails, "two zones"},
      {"10:", fails, "a colon without minutes"},
      {"10:30:", fails, "a colon without seconds"},
      {"/5", fails, "a slash first"},
      {"5/", fails, "a slash last"},
      {",", fails, "a comma alone"},
      {"1/2/3/4", fails, "three slashes"},
  };
  expect_dates(utc_rules, wednesday, cases);
}

// An overflow has to fail at whatever stage it occurs: in the number itself, in the product with
// the unit, in the sum of items, or when the amount meets the date and clock. A wrapped value
// would look like a valid but wrong date.
TEST(DatesFromRules, NumbersBeyondTheIntRangeFail) {
  // 2147483647 seconds fit as a count, but the reference's 37 seconds push the sum over. The zone
  // +2147483647 is 21474836 * 60 + 47 minutes, which fits an int, yet not after multiplying by 60.
  // The smallest and the largest int add up to -1, hence one second before the reference.
  const date_case cases[] = {
      {"4294967297 days", fails, "not one day"},
      {"2147483648 days", fails, "one past the largest int"},
      {"2147483647 seconds", fails, "the count fits, the sum with the clock does not"},
      {"1000000000 fortnights", fails, "the product does not fit"},
      {"2000000000 seconds 2000000000 seconds", fails, "the sum of counts does not fit"},
      {"10:30 +2147483647", fails, "the zone in seconds does not fit"},
      {"99999999999", fails, "a bare number beyond the range"},
      {"2147483647 hours", fails, "the hours do not fit beside the clock"},
      {"2147483647 friday", fails, "the weeks of the ordinal do not fit"},
      {"-2147483648 seconds 2147483647 seconds", on_13th(14, 25, 36),
       "the smallest int is a number like any other"},
      {"-2147483648 days ago", fails, "ago cannot negate the smallest int"},
      {"31 mar -2147483648", fails, "nor the year of a day-month-year"},
      {"2024 -2147483648 -1", fails, "nor the month of a year-month-day"},
  };
  expect_dates(utc_rules, wednesday, cases);
}

// The two literals with a NUL inside go on after it on purpose. A lexer that stepped over the
// terminator would read the words behind it, still within the literal, and the result would
// change: ") blorp" would make the text fail.
TEST(DatesFromRules, HighBytesNulsAndNullText) {
  const date_case cases[] = {
      {"10:30\xe9 garbage", fails, "a high byte does not end the text quietly"},
      {"\xe9", fails, "a high byte alone"},
      {"10:30 (caf\xe9)", on_13th(10, 30), "a high byte inside a comment is skipped"},
      {"(comment\0) blorp", on_13th(0), "the NUL ends a comment and the text"},
      {"10:30 -\0 5 days", on_13th(10, 30), "a sign before the NUL is dropped, nothing read on"},
  };
  expect_dates(utc_rules, wednesday, cases);
  given_time_zone zone(utc_rules);
  const time_value now = static_cast<time_value>(wednesday);
  // A null text is a failure here, whereas the parser alone accepts a null input as an empty text.
  // The refusal is therefore get_date's own behaviour and has to be checked separately.
  EXPECT_EQ(get_date(nullptr, &now), static_cast<time_value>(fails));
}

// The text holds 5000 items of two tokens each, so both the parse and the sum have to cope with a
// long list. 5000 days stay within the int range and the result within the range of the time
// value.
TEST(DatesFromRules, TenThousandItemsArePrompt) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "1 day ";
  // The row stores a pointer into text, so the string must not change once this table is built.
  const date_case cases[] = {
      {text.c_str(), wednesday + 5000 * 86400, "a long list of relative items"},
  };
  expect_dates(utc_rules, wednesday, cases);
}

// Without a zone, the clock time is read with the local offset of the date it names, not that of
// the reference: noon on 13 March is 16:00 UTC in EDT, noon on 1 March is 17:00 UTC in EST. A zone
// in the text replaces that offset. For 31 December 22:00 the local reading is 03:00 UTC on 1
// January, so the offset has to be worked out across two years.
TEST(DatesFromRules, AZoneIsReadAgainstTheLocalOffset) {
  // Wednesday 2024-03-13 14:25:37 EDT, after the change to daylight saving on 10 March.
  const date_case cases[] = {
      {"now", utc(2024, 3, 13, 18, 25, 37), "the reference"},
      {"12:00", utc(2024, 3, 13, 16), "local noon in daylight saving"},
      {"12:00 +0000", utc(2024, 3, 13, 12), "noon UTC"},
      {"12:00 est", utc(2024, 3, 13, 17), "noon EST"},
      {"12:00 cet", utc(2024, 3, 13, 11), "noon CET"},
      {"2024-03-01 12:00", utc(2024, 3, 1, 17), "local noon before the change"},
      {"2024-03-01 12:00 +0200", utc(2024, 3, 1, 10), "a zone before the change"},
      {"friday", utc(2024, 3, 15, 4), "local midnight"},
      {"2024-12-31 22:00 +0000", utc(2024, 12, 31, 22), "UTC is already in the next year"},
      {"2024-03-31 12:00:00 +0200", utc(2024, 3, 31, 10), "the ISO example"},
  };
  // 18:25:37 UTC is 14:25:37 in New York, four hours behind, so the local clock is the one of the
  // UTC tables.
  expect_dates(new_york_rules, utc(2024, 3, 13, 18, 25, 37), cases);
}

// A local time inside the gap has no instant, so "02:30" fails. With a zone the text does name an
// instant, and it is found by converting a neighbouring day and moving back. The retry covers only
// the day the conversion starts from: "monday" adds one day to the Saturday used for the retry and
// lands on 02:30 of 10 March again.
TEST(DatesFromRules, TheGapOfTheChangeToDaylightSaving) {
  // Sunday 2024-03-10 12:00 EDT; that night 02:00 EST became 03:00 EDT.
  const date_case new_york[] = {
      {"02:30", fails, "a local time that does not exist"},
      {"01:59:59", utc(2024, 3, 10, 6, 59, 59), "the last second before the gap"},
      {"03:00", utc(2024, 3, 10, 7), "the first after it"},
      {"02:30 +0000", utc(2024, 3, 10, 2, 30), "with a zone the retry finds it"},
      {"02:30 -0500", utc(2024, 3, 10, 7, 30), "also in the zone's own standard time"},
      {"sunday 02:30 +0000", utc(2024, 3, 10, 2, 30), "the weekday of the day itself"},
      {"monday 02:30 +0000", fails, "a day after the Saturday moved to is the gap again"},
      {"tuesday 02:30 +0000", utc(2024, 3, 12, 2, 30), "two days on"},
      {"yesterday", utc(2024, 3, 9, 17), "same clock the day before, in EST"},
      {"tomorrow", utc(2024, 3, 11, 16), "same clock the day after"},
  };
  // The reference, 16:00 UTC, is 12:00 EDT on the day of the change itself. So "yesterday" lands
  // on noon EST, which is 17:00 UTC, and only 23 hours lie between the two.
  expect_dates(new_york_rules, utc(2024, 3, 10, 16), new_york);
  // Saturday 2024-03-30 12:00 CET; on the 31st 02:00 CET became 03:00 CEST.
  const date_case berlin[] = {
      {"", utc(2024, 3, 29, 23), "midnight of the reference day, in CET"},
      {"tomorrow", utc(2024, 3, 31, 10), "the clock is kept: 23 hours later"},
      {"24 hours", utc(2024, 3, 31, 10), "hours are clock arithmetic too"},
      {"2024-03-31 12:00:00", utc(2024, 3, 31, 10), "noon CEST"},
      {"2024-03-31", utc(2024, 3, 30, 23), "midnight CET"},
      {"2024-03-31 02:30", fails, "inside the gap"},
      {"2025-01-01 00:30 +0000", utc(2025, 1, 1, 0, 30), "local and UTC in different years"},
      {"2001-01-01 00:30 +0000", utc(2001, 1, 1, 0, 30), "across the end of 2000"},
      {"2101-01-01 00:30 +0000", utc(2101, 1, 1, 0, 30), "across the end of 2100"},
      {"2024-03-31 02:30 +0100", utc(2024, 3, 31, 1, 30), "inside the gap with a zone"},
      {"sunday 02:30 +0100", fails, "a weekday's day in the gap is not retried"},
      {"1970-01-01 00:30 -0100", utc(1970, 1, 1, 1, 30), "retried from the next day at the low edge"},
      {"1970-01-01 00:30 +0100", fails, "before the range"},
  };
  // 11:00 UTC is noon CET on the day before the change. The rows around New Year have local time
  // and UTC in different years, so the offset must not be off by a whole year. At 00:30 on 1
  // January 1970 Berlin's local reading lies before the range, and the retry therefore goes to the
  // next day, not the one before.
  expect_dates(berlin_rules, utc(2024, 3, 30, 11), berlin);
  // Read as New York time, 06:00 on 7 February 2106 is 11:00 UTC and beyond the last second,
  // although the instant the text names, 06:00 UTC, is still in range. At 07:00 UTC the instant
  // itself is too late, and the retry must not hide that.
  const date_case edges[] = {
      {"2106-02-07 06:00 +0000", utc(2106, 2, 7, 6), "retried from the day before at the top"},
      {"2106-02-07 07:00 +0000", fails, "beyond the range"},
  };
  // The reference only has to be valid here, since these rows give their own date, time and zone.
  expect_dates(new_york_rules, utc(2024, 3, 10, 16), edges);
  // Here the local reading is in range and the zone moves it: 00:00 at +0100 is 3600 seconds
  // before 0 and must fail instead of wrapping to a time in 2106.
  const date_case utc_edges[] = {
      {"1970-01-01 00:00 +0100", fails, "an hour before the range"},
      {"1970-01-01 01:00 +0100", 0, "the start of the range"},
      {"1970-01-01 00:00 -0100", 3600, "an hour into the range"},
  };
  expect_dates(utc_rules, wednesday, utc_edges);
}

// The same local clock occurs twice on this day, so clock fields alone cannot say which instant is
// meant. The reference also knows whether daylight saving was in force, and texts that stay in the
// repeated hour have to use that.
TEST(DatesFromRules, TheRepeatedHourOfTheChangeBack) {
  // 2024-11-03: 01:30:15 New York time is 05:30:15 UTC in EDT and 06:30:15 UTC in EST.
  const std::int64_t first_new_york = utc(2024, 11, 3, 5, 30, 15);
  // One hour after the first instant, with the same 01:30:15 on the local clock.
  const std::int64_t second_new_york = utc(2024, 11, 3, 6, 30, 15);
  // Both instants run through the same rows. Only now, today and this may differ between them; the
  // others name a local time that occurs once, or a zone.
  for (std::int64_t reference : {first_new_york, second_new_york}) {
    // Built inside the loop because three rows expect the reference itself. "1 hour ago" is clock
    // arithmetic: 01:30:15 less one hour is 00:30:15 EDT, or 04:30:15 UTC, although two hours have
    // passed since then for the second instant.
    const date_case cases[] = {
        {"now", reference, "now is the reference in either hour"},
        {"today", reference, "today too"},
        {"this", reference, "this too"},
        {"tomorrow", utc(2024, 11, 4, 6, 30, 15), "tomorrow has only EST"},
        {"1 hour ago", utc(2024, 11, 3, 4, 30, 15), "00:30:15 has only EDT"},
        {"01:30 est", utc(2024, 11, 3, 6, 30), "a zone names one of the two"},
        {"01:30 edt", utc(2024, 11, 3, 5, 30), "the other"},
    };
    expect_dates(new_york_rules, reference, cases);
  }
  // Half an hour back from either instant keeps its flag: 01:00:15 of the same kind of time.
  const date_case back_from_first[] = {
      {"30 minutes ago", utc(2024, 11, 3, 5, 0, 15), "01:00:15 EDT"},
  };
  // 01:30:15 EDT less 30 minutes stays in the repeated hour. Losing the daylight saving flag could
  // give the EST reading, an hour later.
  expect_dates(new_york_rules, first_new_york, back_from_first);
  // The counterpart from the second instant, where 01:00:15 must be read as EST, one hour after
  // the answer above.
  const date_case back_from_second[] = {
      {"30 minutes ago", utc(2024, 11, 3, 6, 0, 15), "01:00:15 EST"},
  };
  expect_dates(new_york_rules, second_new_york, back_from_second);
  // 2024-10-27: 02:30:20 Berlin time is 00:30:20 UTC in CEST and 01:30:20 UTC in CET.
  const std::int64_t first_berlin = utc(2024, 10, 27, 0, 30, 20);
  // In CET, an hour after the CEST instant, again with the same local clock.
  const std::int64_t second_berlin = utc(2024, 10, 27, 1, 30, 20);
  // The same check with a zone east of UTC, where the repeated local hour is 02:00 to 03:00 and
  // falls on the evening side of the UTC day change.
  for (std::int64_t reference : {first_berlin, second_berlin}) {
    // An hour before 02:30:20 is 01:30:20, which is ahead of the repeated hour and so has a single
    // instant, 23:30:20 UTC on the day before.
    const date_case cases[] = {
        {"now", reference, "now is the reference in either hour"},
        {"today", reference, "today too"},
        {"1 hour ago", utc(2024, 10, 26, 23, 30, 20), "01:30:20 has only CEST"},
    };
    expect_dates(berlin_rules, reference, cases);
  }
  // Without a zone a time of the repeated hour is one of the two.
  given_time_zone zone(new_york_rules);
  // Noon EST, outside the repeated hour. The text sets its own clock time without saying which of
  // the two it means.
  const time_value noon = static_cast<time_value>(utc(2024, 11, 3, 17));
  const time_value either = get_date("01:30", &noon);
  // Either reading is accepted, so the test does not depend on how the conversion settles an
  // ambiguous local time.
  EXPECT_TRUE(either == utc(2024, 11, 3, 5, 30) || either == utc(2024, 11, 3, 6, 30))
      << shown(either);
}

// The parser keeps its results in global variables, so each call of get_date has to start them
// afresh, also after a text that failed halfway.
TEST(DatesFromRules, NothingOfAFailedOrEarlierTextIsCarriedOver) {
  // Stays alive for the whole test, so that the final check sees these rules again once the inner
  // block has ended.
  given_time_zone zone(utc_rules);
  const time_value now = static_cast<time_value>(wednesday);
  struct step {
    const char* text;
    std::int64_t expected;
    const char* shows;
  };
  // The order matters: a step is followed by one that would show its leftovers. If the zone of
  // "10:30 +0200 blorp" survived, the next "10:30" would give 08:30, and the ordinal of "third
  // friday" would move the plain friday to 29 March.
  const step steps[] = {
      {"10:30 +0200 blorp", fails, "fails after a zone was seen"},
      {"10:30", on_13th(10, 30), "no zone afterwards"},
      {"last friday blorp", fails, "fails after a weekday was seen"},
      {"10:30", on_13th(10, 30), "no weekday afterwards"},
      {"12:00 est", on_13th(17), "a zone"},
      {"12:00", on_13th(12), "not carried to the next text"},
      {"third friday", utc(2024, 3, 29), "an ordinal"},
      {"friday", utc(2024, 3, 15), "not carried either"},
      {"friday", utc(2024, 3, 15), "nor to a weekday text"},
      {"2 days ago blorp", fails, "fails after relative items"},
      {"", on_13th(0), "no offset afterwards"},
      {"10:30 10:45", fails, "two times"},
      {"10:30", on_13th(10, 30), "one time"},
  };
  // One loop of direct calls in a single zone, with nothing set up again between two texts.
  for (const step& s : steps)
    EXPECT_EQ(get_date(s.text, &now), static_cast<time_value>(s.expected))
        << s.text << ": " << s.shows;
  // The offset that the calendar functions remember from another zone changes no answer.
  {
    // Replaces the rules for this block only; the UTC rules are back when it ends.
    given_time_zone berlin(berlin_rules);
    // Noon in CEST is 10:00 UTC, so this call works with an offset of two hours that the next one
    // must not reuse.
    EXPECT_EQ(get_date("2024-03-31 12:00:00", &now), utc(2024, 3, 31, 10));
  }
  // With an offset left over from Berlin the answer would no longer be noon UTC.
  EXPECT_EQ(get_date("12:00", &now), on_13th(12));
}

// A null reference makes get_date take the machine's clock, which cannot be predicted, so the
// result is held between two readings instead of being compared with one value.
TEST(DatesFromRules, WithoutAReferenceTheClockIsUsed) {
  given_time_zone zone(utc_rules);
  // Taken before the call as the lower bound; the second may change at any point between the
  // readings, so equality with either one could fail.
  const std::int64_t before = std::time(nullptr);
  const time_value got = get_date("now", nullptr);
  const std::int64_t after = std::time(nullptr);
  // The result is widened to 64 bits to match the clock readings. A failure would be far above the
  // upper bound and is caught by the next line.
  EXPECT_GE(static_cast<std::int64_t>(got), before);
  EXPECT_LE(static_cast<std::int64_t>(got), after);
}

// Other tests in this program may already have set the parser's input, and the start state cannot
// be restored from outside, so the check needs a process of its own.
TEST(DatesFromRules, TheParserWithoutPreparedInputReadsAnEmptyText) {
  // A fresh process, so that no get_date has prepared any input.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The parser's result becomes the exit code of the child, so 0 means that the text was accepted.
  // The threadsafe style runs the program again from its start instead of forking the current
  // state, which would bring along an input set earlier.
  EXPECT_EXIT(std::exit(quillcore::gd_parse()), testing::ExitedWithCode(0), "");
}

}  // namespace
