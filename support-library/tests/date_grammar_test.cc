// The grammar of free-form dates: what each rule records, how a lone number is read, the
// conflicts that continuing an item wins, numbers and sums beyond the int range, syntax
// errors, and the parser's stacks.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "date-and-time/free_form_date.h"
#include "quillcore.h"

namespace {

using namespace quillcore;

// The state the parser writes, with the values a test starts it from: the fields that get_date
// takes from the reference time get recognisable values, and the three that are never reset
// get a marker that shows they were left alone.
struct field {
  // Matched by content against the names in a case's changes. A name there that matches none of
  // these is skipped without a failure, so a new case has to use these strings exactly.
  const char* name;
  // Points at one of the parser's global variables. Tests write the starting value and read the
  // result through it, so two parses cannot run in one process at the same time.
  int* variable;
  // Serves twice: it is written before a parse, and it is expected afterwards for a field the case
  // does not list.
  int initial;
};
// No case expects 7777 for a zone, an ordinal or a weekday, so finding it after a parse shows that
// the field kept its marker.
constexpr int kept = 7777;
// 1111 and 11 differ from the year, month, day and clock values the cases expect, so a field left
// alone cannot pass for one that was written. The amounts and counters start at 0 because the
// parser adds to them: "1 day 2 hours ago" brings have_relative to 2.
const field fields[] = {
    {"year", &date_year, 1111},        {"month", &date_month, 11},
    {"day", &date_day, 11},            {"hour", &time_hour, 11},
    {"minutes", &time_minutes, 11},    {"seconds", &time_seconds, 11},
    {"meridian", &meridian, MERIDIAN_24},
    {"rel_years", &rel_years, 0},      {"rel_months", &rel_months, 0},
    {"rel_days", &rel_days, 0},        {"rel_hours", &rel_hours, 0},
    {"rel_minutes", &rel_minutes, 0},  {"rel_seconds", &rel_seconds, 0},
    {"have_date", &have_date, 0},      {"have_weekday", &have_weekday, 0},
    {"have_relative", &have_relative, 0}, {"have_time", &have_time, 0},
    {"have_zone", &have_zone, 0},      {"zone", &zone_minutes, kept},
    {"ordinal", &weekday_ordinal, kept}, {"weekday", &weekday_number, kept},
};

// Resets the listed fields, hands the text over by pointer and runs the parser with its default
// stacks. The text has to stay alive for the whole call. An accepted text gives 0, a refused one
// 1.
int parse(const char* text) {
  // Without this reset the sums and counters of the previous case would carry over into the next
  // one.
  for (const field& f : fields) *f.variable = f.initial;
  date_input = text;
  return gd_parse();
}

using recorded = std::vector<std::pair<std::string, int>>;

// An accepted text and its complete effect: a field that ends up with a value neither listed in
// changes nor equal to its start fails the case.
struct parse_case {
  const char* text;
  recorded changes;  // every field not named keeps its initial value
  const char* shows;
};

void check_parses(const std::vector<parse_case>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\": " << c.shows);
    // The fatal form leaves the function at the first refused text, since the fields mean little
    // after a failed parse. The remaining cases of that call are then not run.
    ASSERT_EQ(parse(c.text), 0);
    for (const field& f : fields) {
      // For "10pm" the hour becomes 10 through changes, while the year, which the case does not
      // list, has to be 1111 still.
      int expected = f.initial;
      for (const auto& [name, value] : c.changes)
        if (name == f.name) expected = value;
      EXPECT_EQ(*f.variable, expected) << f.name;
    }
  }
}

// Only the result and the message are compared for these, since items in front of the error may
// already have been recorded.
struct rejected_case {
  const char* text;
  const char* message;  // what the error hook received, or null
  const char* shows;
};

// Separates two ways of failing with 1: a syntax error passes "parse error" to the hook, while a
// value that overflows inside a rule ends the parse without a message.
void check_rejections(const std::vector<rejected_case>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\": " << c.shows);
    EXPECT_EQ(parse(c.text), 1);
    // The null branch also needs the message to be cleared between parses: "2147483647 weeks" runs
    // right after a text that left "parse error" behind.
    if (c.message) EXPECT_STREQ(date_parse_message, c.message);
    else EXPECT_EQ(date_parse_message, nullptr);
  }
}

// Zones are recorded in minutes west of UTC, so the written sign turns round: +0200 gives -(2 *
// 60) = -120 and -0130 gives 60 + 30 = 90. The last two digits are minutes and the rest hours,
// without a limit, so 99999 splits into 999 hours and 99 minutes.
TEST(DateGrammar, TimesOfDay) {
  check_parses({
      {"10pm", {{"have_time", 1}, {"hour", 10}, {"minutes", 0}, {"seconds", 0},
                {"meridian", MERIDIAN_PM}}, "hour and meridian"},
      {"10:30", {{"have_time", 1}, {"hour", 10}, {"minutes", 30}, {"seconds", 0}}, "hh:mm"},
      {"10:30 a.m.", {{"have_time", 1}, {"hour", 10}, {"minutes", 30}, {"seconds", 0},
                      {"meridian", MERIDIAN_AM}}, "hh:mm with a meridian"},
      {"10:30:45", {{"have_time", 1}, {"hour", 10}, {"minutes", 30}, {"seconds", 45}},
       "hh:mm:ss"},
      {"10:30:45PM", {{"have_time", 1}, {"hour", 10}, {"minutes", 30}, {"seconds", 45},
                      {"meridian", MERIDIAN_PM}}, "hh:mm:ss with a meridian"},
      {"10:30 +0200", {{"have_time", 1}, {"hour", 10}, {"minutes", 30}, {"seconds", 0},
                       {"have_zone", 1}, {"zone", -120}},
       "a numeric zone east of UTC; seconds are 0, not the reference's"},
      {"10:30 -0500", {{"have_time", 1}, {"hour", 10}, {"minutes", 30}, {"seconds", 0},
                       {"have_zone", 1}, {"zone", 300}}, "a numeric zone west of UTC"},
      {"10:30:45 -0130", {{"have_time", 1}, {"hour", 10}, {"minutes", 30}, {"seconds", 45},
                          {"have_zone", 1}, {"zone", 90}}, "hh:mm:ss with a zone"},
      {"10:30 -99999", {{"have_time", 1}, {"hour", 10}, {"minutes", 30}, {"seconds", 0},
                        {"have_zone", 1}, {"zone", 99 + 999 * 60}},
       "numeric zones are not range-checked"},
      {"99:99", {{"have_time", 1}, {"hour", 99}, {"minutes", 99}, {"seconds", 0}},
       "the hour is checked later, not here"},
  });
}

// A summer zone and a standard zone followed by dst both end at 240: the standard 300 minutes less
// an hour. A weekday without a number gets the ordinal 1, the same as next, so the two cannot be
// told apart afterwards.
TEST(DateGrammar, ZonesAndWeekdays) {
  check_parses({
      {"est", {{"have_zone", 1}, {"zone", 300}}, "a standard zone"},
      {"EDT", {{"have_zone", 1}, {"zone", 240}}, "a summer zone, an hour off"},
      {"est dst", {{"have_zone", 1}, {"zone", 240}}, "a standard zone and dst"},
      {"z", {{"have_zone", 1}, {"zone", 0}}, "a military letter"},
      {"friday", {{"have_weekday", 1}, {"ordinal", 1}, {"weekday", 5}}, "a weekday"},
      {"Friday,", {{"have_weekday", 1}, {"ordinal", 1}, {"weekday", 5}}, "with a comma"},
      {"third tue", {{"have_weekday", 1}, {"ordinal", 3}, {"weekday", 2}}, "an ordinal"},
      {"last monday", {{"have_weekday", 1}, {"ordinal", -1}, {"weekday", 1}}, "last"},
      {"next friday 10:30", {{"have_weekday", 1}, {"ordinal", 1}, {"weekday", 5},
                             {"have_time", 1}, {"hour", 10}, {"minutes", 30}, {"seconds", 0}},
       "next, then a time"},
  });
}

// Hyphens reach the parser as signs, so 2024-03-31 arrives as 2024, -3, -31 and the rule turns the
// last two round. Nothing is checked or completed at this stage: month 999 is stored as it is, and
// the year 24 gets its century only after the parse.
TEST(DateGrammar, CalendarDates) {
  check_parses({
      {"3/31", {{"have_date", 1}, {"month", 3}, {"day", 31}}, "month/day"},
      {"3/31/24", {{"have_date", 1}, {"month", 3}, {"day", 31}, {"year", 24}},
       "month/day/year"},
      {"2024/3/31", {{"have_date", 1}, {"year", 2024}, {"month", 3}, {"day", 31}},
       "year/month/day from 1000 on"},
      {"999/3/31", {{"have_date", 1}, {"month", 999}, {"day", 3}, {"year", 31}},
       "month/day/year below 1000"},
      {"2024-03-31", {{"have_date", 1}, {"year", 2024}, {"month", 3}, {"day", 31}},
       "year-month-day"},
      {"31-mar-2024", {{"have_date", 1}, {"day", 31}, {"month", 3}, {"year", 2024}},
       "day-month-year"},
      {"mar 31", {{"have_date", 1}, {"month", 3}, {"day", 31}}, "month day"},
      {"March 31, 2024", {{"have_date", 1}, {"month", 3}, {"day", 31}, {"year", 2024}},
       "month day, year"},
      {"31 mar", {{"have_date", 1}, {"month", 3}, {"day", 31}}, "day month"},
      {"31 mar 2024", {{"have_date", 1}, {"month", 3}, {"day", 31}, {"year", 2024}},
       "day month year"},
  });
}

// Up to 10000 the number is a clock time, where 1030 splits into 1030 / 100 = 10 and 1030 % 100 =
// 30. Above that it splits into year, month and day. It is a year only when a date and a time came
// before it and no relative item did. A second time overwrites the first and raises have_time to
// 2; the parser accepts that and get_date refuses it.
TEST(DateGrammar, ALoneNumberIsAYearADateOrATimeByTheItemsBeforeIt) {
  check_parses({
      {"1030", {{"have_time", 1}, {"hour", 10}, {"minutes", 30}, {"seconds", 0}}, "hhmm"},
      {"10", {{"have_time", 1}, {"hour", 10}, {"minutes", 0}, {"seconds", 0}}, "hh"},
      {"10000", {{"have_time", 1}, {"hour", 100}, {"minutes", 0}, {"seconds", 0}},
       "10000 is still a time"},
      {"19980102", {{"have_date", 1}, {"year", 1998}, {"month", 1}, {"day", 2}}, "yyyymmdd"},
      {"jan 2 1998", {{"have_date", 1}, {"month", 1}, {"day", 2}, {"have_time", 1},
                      {"hour", 19}, {"minutes", 98}, {"seconds", 0}},
       "a year after a date alone is a time of day"},
      {"10:30 jan 2 1998", {{"have_time", 1}, {"hour", 10}, {"minutes", 30}, {"seconds", 0},
                            {"have_date", 1}, {"month", 1}, {"day", 2}, {"year", 1998}},
       "after a time and a date it is the year"},
      {"10:30 jan 2 tomorrow 1998",
       {{"have_time", 2}, {"hour", 19}, {"minutes", 98}, {"seconds", 0}, {"have_date", 1},
        {"month", 1}, {"day", 2}, {"have_relative", 1}, {"rel_minutes", 1440}},
       "not after a relative item"},
      {"jan 2 1998 10:30", {{"have_date", 1}, {"month", 1}, {"day", 2}, {"have_time", 2},
                            {"hour", 10}, {"minutes", 30}, {"seconds", 0}},
       "counters as they stand when it is reduced"},
  });
}

// The word ago negates the running sums, not just the nearest item, and is not counted as an item
// itself. Weeks and fortnights are kept as 7 and 14 days, and tomorrow as 24 * 60 = 1440 minutes.
TEST(DateGrammar, RelativeItemsAndAgo) {
  check_parses({
      {"3 days", {{"have_relative", 1}, {"rel_days", 3}}, "a count"},
      {"-3 days", {{"have_relative", 1}, {"rel_days", -3}}, "a signed count"},
      {"fortnight", {{"have_relative", 1}, {"rel_days", 14}}, "a unit alone"},
      {"2 weeks", {{"have_relative", 1}, {"rel_days", 14}}, "count times the unit"},
      {"next week", {{"have_relative", 1}, {"rel_days", 7}}, "next"},
      {"last year", {{"have_relative", 1}, {"rel_years", -1}}, "last"},
      {"tomorrow", {{"have_relative", 1}, {"rel_minutes", 1440}}, "tomorrow"},
      {"yesterday", {{"have_relative", 1}, {"rel_minutes", -1440}}, "yesterday"},
      {"now", {{"have_relative", 1}}, "now adds nothing"},
      {"2 years 3 months 4 days 5 hours 6 minutes 7 seconds",
       {{"have_relative", 6}, {"rel_years", 2}, {"rel_months", 3}, {"rel_days", 4},
        {"rel_hours", 5}, {"rel_minutes", 6}, {"rel_seconds", 7}}, "every unit"},
      {"+1 year -1 month", {{"have_relative", 2}, {"rel_years", 1}, {"rel_months", -1}},
       "signed counts"},
      {"1 day 2 hours ago", {{"have_relative", 2}, {"rel_days", -1}, {"rel_hours", -2}},
       "ago turns round all accumulated so far"},
      {"1 day ago 2 hours", {{"have_relative", 2}, {"rel_days", -1}, {"rel_hours", 2}},
       "but nothing after it"},
  });
}

// Where the next token could extend the current item or begin a new one, the parser extends. In
// "10:30 -5 days" the -5 becomes a zone 5 minutes west, and the unit left behind counts as one
// day.
TEST(DateGrammar, ContinuingAnItemWinsOverEndingIt) {
  check_parses({
      {"2024 -3 -4", {{"have_date", 1}, {"year", 2024}, {"month", 3}, {"day", 4}},
       "a signed number after a number is the month"},
      {"10:30 -5 days", {{"have_time", 1}, {"hour", 10}, {"minutes", 30}, {"seconds", 0},
                         {"have_zone", 1}, {"zone", 5}, {"have_relative", 1}, {"rel_days", 1}},
       "a signed number after hh:mm is the zone, not a count"},
      {"10:30:15 +1 day", {{"have_time", 1}, {"hour", 10}, {"minutes", 30}, {"seconds", 15},
                           {"have_zone", 1}, {"zone", -1}, {"have_relative", 1},
                           {"rel_days", 1}}, "likewise after hh:mm:ss"},
      {"3 jan 10", {{"have_date", 1}, {"day", 3}, {"month", 1}, {"year", 10}},
       "a number after a number and a month is the year, not an hour"},
      {"3 jan -10", {{"have_date", 1}, {"day", 3}, {"month", 1}, {"year", 10}},
       "a signed one too"},
      {"2 friday", {{"have_weekday", 1}, {"ordinal", 2}, {"weekday", 5}},
       "a number before a weekday is its ordinal"},
      {"2 jan", {{"have_date", 1}, {"day", 2}, {"month", 1}}, "before a month, its day"},
      {"2 hours", {{"have_relative", 1}, {"rel_hours", 2}}, "before a unit, its count"},
  });
  // The same preference makes these fail, because the parser does not go back: in "3 jan 10:30"
  // the 10 is used up as the year, and a colon cannot begin an item.
  check_rejections({
      {"2024 -3 days", "parse error", "a year and a signed count of days"},
      {"3 jan 10:30", "parse error", "the hour was taken as the year"},
      {"-3", "parse error", "a signed number must be followed by a unit"},
      {"-3 friday", "parse error", "not by a weekday"},
      {"jan", "parse error", "a month name must be followed by a number"},
      {"jan -3", "parse error", "an unsigned one"},
      {"jan friday", "parse error", "not a weekday"},
  });
}

// One bad token refuses the whole text, even when complete items precede it. A byte such as 0xe9
// must not be taken for the end, or the 10:30 in front of it would be accepted.
TEST(DateGrammar, RejectsUnknownWordsStrayCharactersAndHighBytes) {
  check_rejections({
      {"10:30 foo", "parse error", "a word outside the tables"},
      {"10:30.", "parse error", "a stray period"},
      {"1.5 days", "parse error", "a decimal number"},
      {"10:30\xe9 garbage", "parse error", "a byte of 0x80 or above does not end the text"},
      {"\xff", "parse error", "even alone"},
      {"3 days ago ago", "parse error", "ago twice"},
      {"dst", "parse error", "dst without a zone"},
      {"10::30", "parse error", "two colons"},
      {"1/2/3/4", "parse error", "three slashes"},
      {"friday,,", "parse error", "two commas"},
  });
}

// A number too large for the lexer becomes a token that the grammar refuses, hence the message.
// The others fit as tokens and overflow in a rule: 2147483647 * 7, 2147483647 + 1, or the negation
// of -2147483648, which is one above the largest int.
TEST(DateGrammar, NumbersAndSumsBeyondTheIntRangeMakeTheTextFail) {
  check_rejections({
      {"4294967297 days", "parse error", "a number the lexer cannot hold"},
      {"2147483647 weeks", nullptr, "a product"},
      {"2147483647 days 1 day", nullptr, "a sum"},
      {"-2147483648 days -1 day", nullptr, "a sum below the range"},
      {"-2147483648 seconds ago", nullptr, "ago of the smallest int"},
      {"2024 -2147483648 -1", nullptr, "a month written with a hyphen"},
      {"1 jan -2147483648", nullptr, "a year written with a hyphen"},
  });
  // The accepted side of the same limits. The zone 2147483648 splits into 21474836 hours and 48
  // minutes, and 21474836 * 60 + 48 = 1288490208 still fits.
  check_parses({
      {"2147483647 days", {{"have_relative", 1}, {"rel_days", INT_MAX}}, "the largest int"},
      {"-2147483648 years", {{"have_relative", 1}, {"rel_years", INT_MIN}}, "the smallest"},
      {"-2147483647 seconds ago", {{"have_relative", 1}, {"rel_seconds", INT_MAX}},
       "ago within the range"},
      {"10:30 -2147483648", {{"have_time", 1}, {"hour", 10}, {"minutes", 30}, {"seconds", 0},
                             {"have_zone", 1}, {"zone", 48 + 21474836 * 60}},
       "the smallest zone, whose minutes are still an int"},
  });
}

TEST(DateGrammar, EmptyTextsAreAccepted) {
  check_parses({
      {"", {}, "nothing"},
      {"  (a comment) (and another (nested)) ", {}, "blanks and comments"},
      {"(unclosed 10:30", {}, "an unclosed comment ends the text"},
  });
  // Without a prepared text the parser reads an empty one.
  date_input = nullptr;
  // Only the result is checked, because the fields were not reset for this call.
  EXPECT_EQ(gd_parse(), 0);
}

// ---- Stacks --------------------------------------------------------------------------------

// "10:30:15 +0100" is the deepest item: the start, the list and six symbols.
constexpr const char* deepest = "10:30:15 +0100";

// The deepest item needs 8 entries, far below 200, so the capacity seen after the parse is still
// the starting one.
TEST(DateParserStacks, StartWith200EntriesAndDoNotGrowForOrdinaryTexts) {
  ASSERT_EQ(parse(deepest), 0);
  EXPECT_EQ(date_stack_capacity, 200);
  EXPECT_EQ(date_parse_message, nullptr);
  EXPECT_EQ(date_parser_stacks.initial, 200);
  EXPECT_EQ(date_parser_stacks.maximum, 10000);
}

// From 1 the capacity goes 1, 2, 4, 8. From 3 with a maximum of 10 it goes 3, 6 and then 10
// instead of 12. A maximum of 7 stops one entry short of the 8 needed, and the result is 2,
// distinct from the 1 of a refused text.
TEST(DateParserStacks, DoubleUpToTheirMaximumAndReportExhaustionAs2) {
  struct stack_case {
    date_stack_limits limits;
    int result;
    // Read after the parse, also after a failed one, where it equals the maximum.
    int capacity;
    const char* shows;
  };
  const stack_case cases[] = {
      {{1, 8}, 0, 8, "doubled from 1 to 8, just enough"},
      {{3, 10}, 0, 10, "doubled from 3 to 6, then capped at 10"},
      {{8, 8}, 0, 8, "no growth needed"},
      {{1, 7}, 2, 7, "one entry short"},
      {{3, 7}, 2, 7, "capped short of what is needed"},
      {{2, 2}, 2, 2, "no room to grow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shows);
    // Called for its reset of the fields. It also points date_input at the empty text, so the real
    // input has to be set after it. The parser is then run directly because parse takes no limits.
    parse("");
    date_input = deepest;
    EXPECT_EQ(run_date_parser(c.limits), c.result);
    EXPECT_EQ(date_stack_capacity, c.capacity);
    if (c.result == 2) EXPECT_STREQ(date_parse_message, "parser stack overflow");
    else EXPECT_EQ(date_parse_message, nullptr);
  }
  // The stacks are only as deep as one item, however long the text.
  std::string long_text;
  for (int i = 0; i < 10000; ++i) long_text += "1 day ";
  parse("");
  date_input = long_text.c_str();
  // An item is folded into the list before the next one is stacked, so 10000 items fit into the
  // same 8 entries. A stack that grew with the text would give 2 here.
  EXPECT_EQ(run_date_parser({1, 8}), 0);
  // Shows that all 10000 items were added up and the parse did not stop early.
  EXPECT_EQ(rel_days, 10000);
}

}  // namespace
