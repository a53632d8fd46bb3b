// Names that the free-form date reader shares between its files and with its tests: the token
// kinds of the lexer, the word tables, the state that the grammar actions record and get_date
// resolves, and the parser engine with its stack limits.
#pragma once

#include <cstdint>
#include <ctime>
#include <limits>

namespace quillcore {

// ---- Tokens ----------------------------------------------------------------------------------

// Token kinds delivered by date_lex; ':', ',' and '/' come as their own codes, 0 is the end.
enum date_token : int {
  WORD_AGO = 258,
  WORD_WEEKDAY = 259,
  UNIT_DAYS = 260,
  ZONE_SUMMER = 261,
  WORD_DST = 262,
  UNIT_HOURS = 263,
  WORD_UNLISTED = 264,
  WORD_MERIDIAN = 265,
  UNIT_MINUTES = 266,
  WORD_MONTH = 267,
  UNIT_MONTHS = 268,
  UNIT_SECONDS = 269,
  NUM_SIGNED = 270,
  NUM_UNSIGNED = 271,
  UNIT_YEARS = 272,
  ZONE_STANDARD = 273,
};

// A number beyond the 32-bit int range: no rule accepts the code, so the text fails instead of
// being read with a wrapped value.
inline constexpr int NUM_OUT_OF_RANGE = 256;

enum meridian_kind : int { MERIDIAN_AM = 0, MERIDIAN_PM = 1, MERIDIAN_24 = 2 };

// One record of a word table; a table ends with a record whose word is null.
struct date_word {
  const char* word;  // lower case
  int kind;          // a date_token
  int word_value;
};

extern const date_word month_day_words[];
extern const date_word zone_words[];
extern const date_word unit_words[];
extern const date_word other_words[];
extern const date_word military_words[];

// The read position of the lexer (null reads as an empty text) and the value of the token it
// delivered last.
extern const char* date_input;
extern int token_value;

// The next token of date_input: a date_token, a character code (a byte of 0x80 or above as its
// unsigned value, which no rule accepts) or 0 at the end, where date_input stays. Sets
// token_value for numbers and words.
int date_lex();

// The token kind of the word in buffer (at most 19 characters and a terminator), with
// token_value set when a table or special word matches. Lower-cases the buffer, and may cut a
// trailing period of a three-letter abbreviation or remove the dots of a dotted zone name.
int lookup_word(char* buffer);

// ---- What the grammar actions record ---------------------------------------------------------

extern int date_year;
extern int date_month;
extern int date_day;
extern int time_hour;
extern int time_minutes;
extern int time_seconds;
extern int meridian;
extern int rel_years;
extern int rel_months;
extern int rel_days;
extern int rel_hours;
extern int rel_minutes;
extern int rel_seconds;
extern int have_date;
extern int have_weekday;
extern int have_relative;
extern int have_time;
extern int have_zone;
// Minutes west of UTC; set by every item counted in have_zone, and kept between parses.
extern int zone_minutes;
// Set by every weekday item, and kept between parses.
extern int weekday_ordinal;
extern int weekday_number;

// ---- The parser ------------------------------------------------------------------------------

// How many entries the state and value stacks start with, and how far they may double.
struct date_stack_limits {
  int initial;  // 1 to 200
  int maximum;
};
inline constexpr date_stack_limits date_parser_stacks = {200, 10000};

// gd_parse with other stack limits: 0 accepted, 1 rejected, 2 the stacks would need more than
// limits.maximum entries (or could not be allocated).
int run_date_parser(date_stack_limits limits);

// The number of entries the stacks of the last parse had room for at its end.
extern int date_stack_capacity;

// The error hook of the parser: receives "parse error" or "parser stack overflow" and prints
// nothing. It keeps the last message (null at the start of each parse) for the tests.
void date_parse_error(const char* message);
extern const char* date_parse_message;

// ---- Checked arithmetic ----------------------------------------------------------------------

// Numbers and sums are worked out in 64 bits and kept only when they fit an int; otherwise the
// text fails rather than wrapping.
inline bool in_int_range(std::int64_t value) {
  return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

// Stores value in field when it fits; false otherwise, leaving field alone.
inline bool set_checked(int& field, std::int64_t value) {
  if (!in_int_range(value)) return false;
  field = static_cast<int>(value);
  return true;
}

// ---- Resolution ------------------------------------------------------------------------------

// hour as written with its meridian to 0-23, or -1 when out of range for the meridian.
int to_hour(int hour, int meridian);

// A year as written to a full year: the absolute value, 2000 added below 69 and 1900 from 69
// to 99. year must not be INT_MIN.
int to_year(int year);

// Seconds from the broken-down time b to a, from their years, days of the year and clocks.
int tm_difference(const std::tm* a, const std::tm* b);

}  // namespace quillcore
