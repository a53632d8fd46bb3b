// get_date against an explicit reference time in zones given as rule strings: every form of
// text, the hour and year rules, zones, weekdays, relative items, the edges of the time range,
// daylight-saving gaps and repeated hours, and what one call leaves for the next.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "clock_seam.h"
#include "date-and-time/free_form_date.h"
#include "quillcore.h"
#include "time_zone_seam.h"

namespace {

using quillcore::failed_time;
using quillcore::get_date;
using quillcore::time_value;
using test_support::berlin_zone;
using test_support::given_time_zone;
using test_support::utc_zone;

// Expected results are written in UTC even where the test's zone is not: noon in Berlin is u(...,
// 11) in winter and u(..., 10) in summer.
constexpr std::int64_t u(std::int64_t year, int month, int day, int hour = 0, int minute = 0,
                         int second = 0) {
  return test_support::utc_seconds(year, month, day, hour, minute, second);
}
// Cannot be mistaken for an expected time, since u() gives 0 or more for dates from 1970 on.
// check_dates turns it into failed_time.
constexpr std::int64_t fails = -1;

// Makes mismatches readable. gmtime_r keeps the text independent of the zone under test, and it
// needs a time_t, hence the copy into a wider variable. The text takes 23 characters and a null,
// well inside the 40.
std::string shown(time_value value) {
  if (value == failed_time) return "failure";
  std::time_t host = value;
  std::tm tm;
  gmtime_r(&host, &tm);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &tm);
  return text;
}

struct date_case {
  std::string text;
  std::int64_t expected;  // seconds since 1970 UTC, or fails
  const char* shows;
};

// Runs each text against the same reference in whatever zone the caller has set, so a
// given_time_zone must be alive before the call. The reference is copied afresh for each row
// because get_date takes it by pointer. EXPECT rather than ASSERT lets the remaining rows run
// after a mismatch.
void check_dates(std::int64_t reference, const std::vector<date_case>& cases) {
  for (const auto& c : cases) {
    time_value now = static_cast<time_value>(reference);
    time_value expected = c.expected == fails ? failed_time : static_cast<time_value>(c.expected);
    time_value got = get_date(c.text.c_str(), &now);
    EXPECT_EQ(got, expected) << '"' << c.text << "\": " << c.shows << "\n  got " << shown(got)
                             << ", expected " << shown(expected);
  }
}

// Friday 2026-12-25 13:45:30.
constexpr std::int64_t christmas = u(2026, 12, 25, 13, 45, 30);

// The rule behind these rows: a text with no item at all means midnight, but a relative item or
// word keeps the reference's clock. Items add up field by field: "1 month 1 fortnight" goes from
// 25 December to 25 January and then 14 days on, to 8 February.
TEST(GetDate, EmptyTextsAndRelativeWordsAlone) {
  given_time_zone zone(utc_zone);
  check_dates(christmas, {
      {"", u(2026, 12, 25), "midnight at the start of the reference day"},
      {"  (only a comment) ", u(2026, 12, 25), "blanks and comments"},
      {"now", christmas, "the reference itself"},
      {"today", christmas, "likewise"},
      {"tomorrow", u(2026, 12, 26, 13, 45, 30), "the same clock time a day later"},
      {"yesterday", u(2026, 12, 24, 13, 45, 30), "a day earlier"},
      {"1 day 2 hours ago", u(2026, 12, 24, 11, 45, 30), "ago turns round both"},
      {"3 days ago", u(2026, 12, 22, 13, 45, 30), "days ago"},
      {"next week", u(2027, 1, 1, 13, 45, 30), "next week"},
      {"2 hours", u(2026, 12, 25, 15, 45, 30), "hours"},
      {"last year", u(2025, 12, 25, 13, 45, 30), "last year"},
      {"1 month 1 fortnight", u(2027, 2, 8, 13, 45, 30), "two relative items"},
      {"1 day 1 day", u(2026, 12, 27, 13, 45, 30), "relative items may repeat"},
      {"90 seconds", u(2026, 12, 25, 13, 47, 0), "seconds carry into minutes"},
  });
}

// Hours are checked but minutes are carried over: 24:00 fails, while 10:60 becomes 11:00. With a
// meridian the hour must be 1 to 12. A lone number of up to two digits is an hour; a longer one
// splits into hours and the last two digits as minutes, so 1030 is 10:30 and 10000 would be hour
// 100.
TEST(GetDate, TimesOfDayAndTheirMeridians) {
  given_time_zone zone(utc_zone);
  check_dates(christmas, {
      {"10am", u(2026, 12, 25, 10), "10am"},
      {"12am", u(2026, 12, 25, 0), "12am is midnight"},
      {"12pm", u(2026, 12, 25, 12), "12pm is noon"},
      {"13pm", fails, "13pm"},
      {"0am", fails, "0am"},
      {"10:30pm", u(2026, 12, 25, 22, 30), "10:30pm"},
      {"10:30:15 p.m.", u(2026, 12, 25, 22, 30, 15), "with seconds"},
      {"23:59:59", u(2026, 12, 25, 23, 59, 59), "the last second of the day"},
      {"24:00", fails, "hour 24"},
      {"10:60", u(2026, 12, 25, 11, 0), "minutes are normalised"},
      {"1030", u(2026, 12, 25, 10, 30), "a lone hhmm"},
      {"10", u(2026, 12, 25, 10), "a lone hh"},
      {"10000", fails, "hour 100"},
      {"10:30 tomorrow", u(2026, 12, 26, 10, 30), "a written time wins the clock"},
      {"tomorrow 10:30", u(2026, 12, 26, 10, 30), "in either order"},
  });
}

// A bare number after a month and day is a time unless a time came before it: "jan 2 1998" is 19
// hours and 98 minutes, or 20:38, in the reference year. Two-digit years up to 68 get 2000 added
// and 69 to 99 get 1900. A written date without a time means midnight, even beside a relative
// item, unlike "tomorrow", which keeps the clock.
TEST(GetDate, CalendarDatesAndYears) {
  given_time_zone zone(utc_zone);
  check_dates(christmas, {
      {"19980102", u(1998, 1, 2), "yyyymmdd"},
      {"jan 2 1998", u(2026, 1, 2, 20, 38), "1998 read as 19:98"},
      {"jan 2, 1998", u(1998, 1, 2), "with a comma it is the year"},
      {"10:30 jan 2 1998", u(1998, 1, 2, 10, 30), "after a time it is the year"},
      {"2024/3/31", u(2024, 3, 31), "year/month/day"},
      {"3/31/24", u(2024, 3, 31), "month/day/year"},
      {"3/31/68", u(2068, 3, 31), "68 is in the 2000s"},
      {"3/31/69", fails, "69 is 1969, before the range"},
      {"3/31/99", u(1999, 3, 31), "99 is 1999"},
      {"1/2/70", u(1970, 1, 2), "70 is 1970"},
      {"12/24", u(2026, 12, 24), "month/day in the reference year"},
      {"2024-03-31", u(2024, 3, 31), "year-month-day"},
      {"31-mar-2024", u(2024, 3, 31), "day-month-year"},
      {"March 31", u(2026, 3, 31), "month name and day"},
      {"31 mar 24", u(2024, 3, 31), "day, month, two-digit year"},
      {"2024-02-30", u(2024, 3, 1), "out-of-range dates are normalised"},
      {"2024-13-01", u(2025, 1, 1), "month 13"},
      {"dec 25 2 days", u(2026, 12, 27), "a date with a relative item is at midnight"},
  });
}

// The zone's offset is taken away from the written time: 10:30 +0200 is 08:30 UTC. For -9959, 99
// hours 59 minutes are added to 10:30, which makes 110:29, or four days and 14:29. For -99999999
// the offset is 999999 hours and 99 minutes, about 3.6 billion seconds and more than an int holds.
// Note the sign of military a: it lies an hour west, so it adds one.
TEST(GetDate, ZonesNameTheOffsetOfTheTimeWritten) {
  given_time_zone zone(berlin_zone);  // the local zone does not matter with a zone in the text
  check_dates(christmas, {
      {"2024-03-31 12:00:00 +0200", u(2024, 3, 31, 10), "a numeric zone east"},
      {"10:30 -0500", u(2026, 12, 25, 15, 30), "a numeric zone west"},
      {"10:30 +0200", u(2026, 12, 25, 8, 30, 0), "no seconds from the reference"},
      {"10:30 est", u(2026, 12, 25, 15, 30), "est"},
      {"10:30 EDT", u(2026, 12, 25, 14, 30), "edt"},
      {"10:30 est dst", u(2026, 12, 25, 14, 30), "est dst"},
      {"10:30 e.s.t.", u(2026, 12, 25, 15, 30), "dotted"},
      {"10:30 z", u(2026, 12, 25, 10, 30), "military z"},
      {"10:30 a", u(2026, 12, 25, 11, 30), "military a"},
      {"10:30 +0200 est", fails, "two zones"},
      {"utc", u(2026, 12, 25), "a zone alone: midnight in that zone"},
      {"10:30 -9959", u(2026, 12, 29, 14, 29), "numeric zones are not range-checked"},
      {"10:30 -99999999", fails, "a zone whose seconds leave the int range"},
  });
}

// The day is found by going forward to the named weekday, 0 to 6 days, then adding whole weeks.
// Ordinals 0 and 1 add none, a larger n adds n - 1, and "last" takes one off: "third friday" is 0
// + 2 * 7 = 14 days on. A weekday without a time means midnight.
TEST(GetDate, WeekdaysCountFromTheReferenceDay) {
  given_time_zone zone(utc_zone);
  check_dates(christmas, {
      {"friday", u(2026, 12, 25), "today on a Friday"},
      {"next friday", u(2026, 12, 25), "next is the same"},
      {"last friday", u(2026, 12, 18), "a week before"},
      {"third friday", u(2027, 1, 8), "fourteen days after"},
      {"monday", u(2026, 12, 28), "the coming Monday"},
      {"thursday", u(2026, 12, 31), "six days on"},
      {"next friday 10:30", u(2026, 12, 25, 10, 30), "with a time"},
      {"jan 1, 2027 monday", u(2027, 1, 1), "ignored beside a date"},
      {"2147483647 friday", fails, "an ordinal whose days leave the int range"},
  });
}

// The numeric rows guard against silent wrapping. 4294967297 is 2^32 + 1, which cut to 32 bits
// would pass as 1 day. 2147483647 fits an int by itself, but not once the reference's 45 minutes
// or day 25 is added to it. The row with byte 0xe9 would give 10:30 if that byte were taken for
// the end of the text.
TEST(GetDate, RejectsWhatItCannotUnderstand) {
  given_time_zone zone(utc_zone);
  check_dates(christmas, {
      {"foo", fails, "a word outside the tables"},
      {"10:30.", fails, "a stray period"},
      {"10:30 11:30", fails, "two times"},
      {"jan 1 feb 2", fails, "two dates"},
      {"friday monday", fails, "two weekdays"},
      {"est pst", fails, "two zones"},
      {"4294967297 days", fails, "a count beyond the int range, not 1 day"},
      {"2147483647 minutes", fails, "a clock sum beyond the int range"},
      {"2147483647 days", fails, "a day sum beyond the int range"},
      {"10:30\xe9 garbage", fails, "a byte of 0x80 or above does not end the text"},
  });
  time_value now = christmas;
  // A null text is a failure, unlike an empty one, which means midnight.
  EXPECT_EQ(get_date(nullptr, &now), failed_time);
}

// The top value, 4294967295 or 06:28:15 on 7 February 2106, is the failure value, so the last
// usable second is one before it. The zone rows show that the range is judged after the
// correction: 00:00 +0100 on the first day would be -3600, while 01:00 +0100 is exactly 0.
TEST(GetDate, FailsOutsideTheRangeOfTheTimeValue) {
  given_time_zone zone(utc_zone);
  check_dates(christmas, {
      {"1970-01-01", 0, "the first second"},
      {"2106-02-07 06:28:14", 4294967294, "the last second before the failure value"},
      {"1969-12-31 23:59:59", fails, "before 1970"},
      {"2106-02-08", fails, "after 2106"},
      {"1970-01-01 00:00 +0100", fails, "a zone correction below 0"},
      {"1970-01-01 01:00 +0100", 0, "a zone correction to 0"},
      {"2106-02-07 06:28:14 -0100", fails, "a zone correction beyond the range"},
  });
}

// A year count and a day count that cancel out name a date by their sum, which must lie in
// the range exactly: ten days past its end is refused however far back the years go.
TEST(GetDate, JudgesTheRangeExactlyWhenYearsAndDaysCancel) {
  given_time_zone zone(utc_zone);
  // The day number, counted from 1970-01-01, of the same date 50000 years earlier. It is negative:
  // 125 cycles of 400 years at 146097 days each make -18262125.
  const std::int64_t years_back = test_support::days_from_civil(1970 - 50000, 1, 1);
  // Builds a text whose sum lands on the given day number. days_to(0) is "50000 years ago 18262125
  // days": "ago" turns round only what stands before it, so the days count forward again.
  auto days_to = [&](std::int64_t day) {
    return "50000 years ago " + std::to_string(day - years_back) + " days";
  };
  const std::int64_t last_day = test_support::days_from_civil(2106, 2, 7);
  // The reference is 0 because relative items keep its date and clock: starting from midnight on 1
  // January makes the sums above come out at midnight of the intended day. The last day is itself
  // only partly in range, but its midnight is.
  check_dates(0, {
      {"50000 years ago 18311847 days", fails, "ten days past the range"},
      {days_to(last_day + 10), fails, "the same, worked out"},
      {days_to(last_day + 1), fails, "the day after the range"},
      {days_to(last_day), u(2106, 2, 7), "the last day of the range"},
      {days_to(0), 0, "the first day"},
  });
}

TEST(GetDate, RetriesADayAwayWhenTheLocalTimeIsOutOfReachButTheZoneIsGiven) {
  {
    // Berlin is an hour ahead of UTC, so local midnight on 1970-01-01 is -3600 and cannot be
    // represented, although 00:00 utc is 0. Taking the next local midnight, 82800, then going back
    // 86400 and correcting by the 3600 between the zones gives the 0 expected here.
    given_time_zone zone(berlin_zone);
    check_dates(christmas, {
        {"1970-01-01 00:00 utc", 0, "local 01:00 on the first day"},
        {"1970-01-01 00:00", fails, "without a zone the local time is before 1970"},
    });
    // The retry moved the day forward: a weekday still counts from the day the text means.
    check_dates(u(1970, 1, 1, 12), {
        {"thursday 00:00 utc", 0, "the first day itself, a Thursday"},
        {"friday 00:00 utc", u(1970, 1, 2), "the day after, not a week on"},
    });
  }
  // The same at the other end: five hours behind UTC, local time runs out at 01:28:14 on the last
  // day, so 06:28:14 is out of reach as a local time and the day has to move back instead of
  // forward. The inner block has ended the Berlin zone before this one begins.
  given_time_zone zone("EST5");
  check_dates(christmas, {
      {"2106-02-07 06:28:14 utc", 4294967294, "local 01:28 on the last day"},
      {"2106-02-07 06:28:14", fails, "without a zone the local time is beyond the range"},
  });
}

// Berlin 2024: 02:00 became 03:00 on Sunday 31 March; 03:00 became 02:00 on Sunday 27 October.
constexpr std::int64_t gap_sunday_noon = u(2024, 3, 31, 10);
// Noon in Berlin like the Sunday value, but still at one hour from UTC instead of two.
constexpr std::int64_t gap_saturday_noon = u(2024, 3, 30, 11);
constexpr std::int64_t first_half_past_two = u(2024, 10, 27, 0, 30);   // summer time
constexpr std::int64_t second_half_past_two = u(2024, 10, 27, 1, 30);  // standard time

// With a zone given, the local reading of 02:30 is only a step on the way, so get_date works from
// the day before and adds the day back. Relative to that Saturday a Monday is one day further than
// Sunday, yet the added day leads into the gap again and the text fails; Tuesday passes over it.
TEST(GetDate, ALocalTimeInADaylightSavingGapFailsUnlessAZoneIsGiven) {
  given_time_zone zone(berlin_zone);
  check_dates(gap_sunday_noon, {
      {"02:30", fails, "skipped"},
      {"2024-03-31 02:30", fails, "skipped, with the date"},
      {"01:59", u(2024, 3, 31, 0, 59), "just before the gap"},
      {"03:00", u(2024, 3, 31, 1, 0), "just after"},
      {"02:30 +0200", u(2024, 3, 31, 0, 30), "with a zone"},
      {"02:30 utc", u(2024, 3, 31, 2, 30), "with a zone name"},
      {"sunday 02:30 +0200", u(2024, 3, 31, 0, 30), "the weekday counts from the gap day"},
      {"tuesday 02:30 +0200", u(2024, 4, 2, 0, 30), "two days on, not Wednesday"},
      {"monday 02:30 +0200", fails, "a day on from the day moved to is the gap again"},
      {"now", gap_sunday_noon, "the reference in summer time"},
  });
  // From Saturday noon both "tomorrow" and "24 hours" give Sunday noon, which is only 23 real
  // hours later, because the fields are added before the conversion to an instant. For "sunday"
  // the first conversion, on Saturday, succeeds; the gap is met only when the weekday's day is
  // added, and that step has no second try.
  check_dates(gap_saturday_noon, {
      {"tomorrow", u(2024, 3, 31, 10), "the same clock time across the change"},
      {"24 hours", u(2024, 3, 31, 10), "hours are added to the clock, too"},
      {"sunday 02:30 +0200", fails, "a weekday's day in the gap is not retried"},
      {"sunday 02:30", fails, "without a zone either"},
  });
}

// 02:30 on 27 October names two instants an hour apart, so the clock fields alone cannot say which
// is meant. The daylight-saving flag of the broken-down reference has to be carried along to give
// back the same one.
TEST(GetDate, NowInARepeatedHourIsTheReferenceWhicheverCameBefore) {
  given_time_zone zone(berlin_zone);
  // Alternating, so that mktime's memory of the previous answer favours the other instant.
  for (int round = 0; round < 3; ++round) {
    check_dates(first_half_past_two, {{"now", first_half_past_two, "summer time"},
                                      {"today", first_half_past_two, "summer time"}});
    check_dates(second_half_past_two, {{"now", second_half_past_two, "standard time"},
                                       {"today", second_half_past_two, "standard time"}});
  }
  // The flag of the reference goes with its clock to another day.
  check_dates(u(2024, 10, 26, 0, 30), {{"tomorrow", first_half_past_two, "from summer time"}});
  // The reference is Monday 02:30 in standard time, so a day back must pick the later of Sunday's
  // two half past twos.
  check_dates(u(2024, 10, 28, 1, 30), {{"yesterday", second_half_past_two, "from standard"}});
}

// Works in pairs: a first call sets something, and a second, which leaves it out, must not see it.
// The ASSERTs make sure that the first call really took the item in; otherwise the second would
// prove nothing.
TEST(GetDate, EachCallStartsAfreshButForWhatTheTextSets) {
  given_time_zone zone(utc_zone);
  time_value now = christmas;
  ASSERT_EQ(get_date("wednesday", &now), u(2026, 12, 30));
  EXPECT_EQ(get_date("10:30", &now), u(2026, 12, 25, 10, 30)) << "no weekday from before";
  ASSERT_EQ(get_date("10:30 est", &now), u(2026, 12, 25, 15, 30));
  EXPECT_EQ(get_date("10:30", &now), u(2026, 12, 25, 10, 30)) << "no zone from before";
  // Fails only at the last word, after the days and the time have been read. If they were left
  // behind, the empty text below would give 28 December 10:30 instead of midnight.
  ASSERT_EQ(get_date("3 days 10:30 foo", &now), failed_time);
  EXPECT_EQ(get_date("", &now), u(2026, 12, 25)) << "nothing from a failed text";
  time_value other = u(2030, 6, 1, 8);
  EXPECT_EQ(get_date("10:30", &other), u(2030, 6, 1, 10, 30)) << "the reference of each call";
  // The parser reads the text that get_date prepared, and nothing after it.
  EXPECT_EQ(quillcore::gd_parse(), 0);
}

// A null reference means the clock, which is fixed here to the same instant the other tests pass
// in. A fully written date must not depend on it.
TEST(GetDate, WithoutAReferenceUsesTheCurrentTime) {
  given_time_zone zone(utc_zone);
  test_support::given_clock clock(christmas);
  EXPECT_EQ(get_date("1970-01-02 00:00", nullptr), u(1970, 1, 2));
  EXPECT_EQ(get_date("now", nullptr), christmas);
  EXPECT_EQ(get_date("tomorrow", nullptr), u(2026, 12, 26, 13, 45, 30));
  EXPECT_EQ(get_date("", nullptr), u(2026, 12, 25));
}

TEST(GetDate, FailsWhenTheReferenceCannotBeBrokenDown) {
  given_time_zone zone(utc_zone);
  test_support::given_clock clock(christmas, true);
  time_value now = christmas;
  // Even a text with a full date and time fails, because the reference has to be broken down
  // first, whether it was passed in or, as below, read from the clock.
  EXPECT_EQ(get_date("1970-01-02 00:00", &now), failed_time);
  EXPECT_EQ(get_date("now", nullptr), failed_time);
}

// ---- Generated texts -----------------------------------------------------------------------

std::vector<std::string> vocabulary() {
  // Beside ordinary items these are edge values and fragments: numbers on both sides of the int
  // limits, one above 2^32, lone signs and punctuation, unbalanced parentheses and a byte above
  // 0x7f.
  std::vector<std::string> words = {
      "am", "pm", "a.m.", "p.m.", "dst", "0", "1", "12", "59", "99", "100", "1000", "9999",
      "10000", "10001", "19980102", "2147483647", "2147483648", "-2147483648", "+2147483647",
      "4294967297", "-1", "+0200", "-0500", "+", "-", ":", ",", "/", ".", "(", ")", "\xe9",
      "jan.", "e.s.t.", "sept.", "x", "foo"};
  // Taken from the library's own tables, so words added there are generated here as well. It also
  // means that a change to a table changes which texts a given seed produces.
  const quillcore::date_word* tables[] = {quillcore::month_day_words, quillcore::zone_words,
                                          quillcore::unit_words, quillcore::other_words,
                                          quillcore::military_words};
  // Each table must end with an entry whose word is null; nothing else stops the inner loop.
  for (const auto* table : tables)
    for (const auto* entry = table; entry->word; ++entry) words.push_back(entry->word);
  return words;
}

std::string generated_text(std::mt19937& random, const std::vector<std::string>& words,
                           int items) {
  std::string text;
  for (int i = 0; i < items; ++i) {
    // The word and the blank are drawn in separate statements, which fixes the order of the draws
    // and so the text for a seed. About one word in three gets no blank after it, so neighbours
    // run together: "1" and "12" become the number 112.
    text += words[random() % words.size()];
    if (random() % 3 != 0) text += ' ';
  }
  return text;
}

TEST(GetDate, GeneratedTextsGiveATimeOrFailure) {
  const std::vector<std::string> words = vocabulary();
  // A fixed seed, and mt19937 is defined to give the same numbers on each platform, so a failing
  // text comes up again on the next run.
  std::mt19937 random(20261225);
  for (const char* rules : {utc_zone, berlin_zone}) {
    given_time_zone zone(rules);
    for (int i = 0; i < 4000; ++i) {
      std::string text = generated_text(random, words, 1 + static_cast<int>(random() % 8));
      // A full 32-bit draw, so references come from the whole range, its edges included.
      time_value now = static_cast<time_value>(random());
      time_value first = get_date(text.c_str(), &now);
      // Without daylight saving, which instant a local time is cannot depend on the past.
      if (rules == utc_zone) {
        // The second call must agree with the first, which shows that nothing of a random text,
        // understood or refused, stays behind. In Berlin a repeated hour may be resolved either
        // way, so there the call only has to return.
        EXPECT_EQ(get_date(text.c_str(), &now), first) << text;
      }
    }
  }
}

// Length must exhaust neither the parser's stack nor its buffers.
TEST(GetDate, LongTextsGiveATimeOrFailure) {
  given_time_zone zone(utc_zone);
  auto repeated = [](const std::string& part, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += part;
    return text;
  };
  // The open parentheses are never closed, so they swallow the 10:30 and the text counts as empty;
  // closed comments leave it standing. Of the 10,000 signs only the last counts: an even number of
  // them still means 5 days back. The repeated seconds fail because the sum is already too large
  // for an int when the first is added to the reference's 30.
  check_dates(christmas, {
      {repeated("1 day ", 10000), u(2054, 5, 12, 13, 45, 30), "10,000 relative items"},
      {repeated("(", 10000) + "10:30", u(2026, 12, 25), "10,000 open parentheses"},
      {repeated("(x)", 10000) + "10:30", u(2026, 12, 25, 10, 30), "10,000 comments"},
      {repeated("10:30 ", 10000), fails, "10,000 times"},
      {repeated("-", 10000) + "5 days", u(2026, 12, 20, 13, 45, 30), "10,000 signs"},
      {repeated("2147483647 seconds ", 10000), fails, "a sum that leaves the range"},
      {repeated("q", 10000), fails, "a word of 10,000 letters"},
  });
  const std::vector<std::string> words = vocabulary();
  std::mt19937 random(13);
  for (int i = 0; i < 20; ++i) {
    std::string text = generated_text(random, words, 10000);
    time_value now = christmas;
    // The result is not looked at: for these texts of 10,000 words it is enough that the call
    // returns.
    get_date(text.c_str(), &now);
  }
}

}  // namespace
