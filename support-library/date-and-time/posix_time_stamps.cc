// posixtime: the fixed-layout time stamp of POSIX utilities, MMDDhhmm[[CC]YY][.ss], parsed into
// a local time and resolved with mktime. The grammar is small enough to parse by hand:
//   date      : digitpair digitpair digitpair digitpair year seconds
//   year      : digitpair | digitpair digitpair | (empty: the current year)
//   seconds   : (empty) | '.' digitpair
//   digitpair : DIGIT DIGIT
// Its depth is bounded, so the parser never exhausts a stack: pt_parse gives 0 or 1.
#include <ctime>

#include "calendar_internal.h"
#include "quillcore.h"
#include "time_conversion.h"

namespace quillcore {

const char* stamp_input = nullptr;
std::tm stamp_tm{};

namespace {

constexpr int parse_accepted = 0;
constexpr int parse_rejected = 1;

// Token codes of the lexer.
constexpr int end_token = 0;
constexpr int digit_token = 258;
constexpr int period_token = '.';
constexpr int other_token = '?';

// The next token, one character of stamp_input; *value receives a digit's value. The end of the
// text is read again and again rather than stepped over, and no text reads as the end.
int stamp_lex(int* value) {
  if (stamp_input == nullptr || *stamp_input == '\0') return end_token;
  char c = *stamp_input++;
  if (c >= '0' && c <= '9') {
    *value = c - '0';
    return digit_token;
  }
  return c == '.' ? period_token : other_token;
}

// Reads the tokens of a stamp with one token of look-ahead.
class stamp_reader {
 public:
  stamp_reader() { advance(); }

  int lookahead() const { return token_; }
  void advance() { token_ = stamp_lex(&value_); }

  // A digitpair: two DIGIT tokens, their value in *pair.
  bool digit_pair(int* pair) {
    if (token_ != digit_token) return false;
    int tens = value_;
    advance();
    if (token_ != digit_token) return false;
    *pair = tens * 10 + value_;
    advance();
    return true;
  }

 private:
  int token_ = end_token;
  int value_ = 0;
};

bool in_range(int value, int low, int high) { return value >= low && value <= high; }

// year: two digits (00-68 are 2000-2068, 69-99 are 1969-1999), four digits from 1900 on, or
// the current local year.
bool parse_year(stamp_reader& in) {
  int first;
  if (in.lookahead() != digit_token) {
    std::tm now;
    time_value clock = platform::current_time();
    if (localtime_copy(&clock, &now) == nullptr) return false;
    stamp_tm.tm_year = now.tm_year;
    return true;
  }
  if (!in.digit_pair(&first)) return false;
  if (in.lookahead() != digit_token) {
    stamp_tm.tm_year = first <= 68 ? first + 100 : first;
    return true;
  }
  int second;
  if (!in.digit_pair(&second)) return false;
  int year = first * 100 + second;
  if (year < 1900) return false;
  stamp_tm.tm_year = year - 1900;
  return true;
}

// seconds: nothing, or a period and 00 to 61 (leap seconds allowed).
bool parse_seconds(stamp_reader& in) {
  if (in.lookahead() != period_token) {
    stamp_tm.tm_sec = 0;
    return true;
  }
  in.advance();
  int seconds;
  if (!in.digit_pair(&seconds) || !in_range(seconds, 0, 61)) return false;
  stamp_tm.tm_sec = seconds;
  return true;
}

}  // namespace

// The fields are stored as their rules complete, so a rejected stamp may leave some of them
// changed. The day admits 31 in every month; mktime carries it into the next one.
int pt_parse() {
  stamp_reader in;
  int month, day, hour, minute;
  if (!in.digit_pair(&month) || !in.digit_pair(&day) || !in.digit_pair(&hour) ||
      !in.digit_pair(&minute))
    return parse_rejected;
  if (!parse_year(in) || !parse_seconds(in)) return parse_rejected;
  if (in.lookahead() != end_token) return parse_rejected;
  if (!in_range(month, 1, 12) || !in_range(day, 1, 31) || !in_range(hour, 0, 23) ||
      !in_range(minute, 0, 59))
    return parse_rejected;
  stamp_tm.tm_mon = month - 1;
  stamp_tm.tm_mday = day;
  stamp_tm.tm_hour = hour;
  stamp_tm.tm_min = minute;
  return parse_accepted;
}

time_value posixtime(const char* text) {
  stamp_input = text;
  stamp_tm.tm_isdst = -1;
  int result = pt_parse();
  // The caller's text may not outlive this call, so the parser keeps no pointer into it.
  stamp_input = nullptr;
  if (result != parse_accepted) return failed_time;
  return quillcore::mktime(&stamp_tm);
}

std::tm* posixtm(const char* text) {
  if (posixtime(text) == failed_time) return nullptr;
  return &stamp_tm;
}

}  // namespace quillcore
