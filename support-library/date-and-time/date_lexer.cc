// The lexer of free-form dates: reads date_input one token at a time, skipping blanks and
// parenthesised comments, and gives numbers with or without a sign, punctuation and words
// (classified by lookup_word), each with its value in token_value.
#include <cctype>
#include <cstdint>

#include "free_form_date.h"

namespace quillcore {

const char* date_input = nullptr;
int token_value = 0;

namespace {

bool is_space(unsigned char c) { return c < 0x80 && std::isspace(c); }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_letter(unsigned char c) { return c < 0x80 && (std::isupper(c) || std::islower(c)); }

unsigned char current() { return static_cast<unsigned char>(*date_input); }

// The digits at date_input with sign (0 for none, -1 or +1). A value outside the 32-bit int
// range consumes all its digits and gives a code that no rule accepts.
int lex_number(int sign) {
  constexpr std::int64_t limit = std::int64_t{1} << 31;
  std::int64_t magnitude = 0;
  bool too_large = false;
  for (unsigned char c = current(); is_digit(c); c = current()) {
    if (!too_large) {
      magnitude = magnitude * 10 + (c - '0');
      too_large = magnitude > limit;
    }
    ++date_input;
  }
  std::int64_t value = sign < 0 ? -magnitude : magnitude;
  if (too_large || value >= limit) return NUM_OUT_OF_RANGE;
  token_value = static_cast<int>(value);
  return sign != 0 ? NUM_SIGNED : NUM_UNSIGNED;
}

// A word of letters and periods, of which the first 19 are kept.
int lex_word() {
  char buffer[20];
  int length = 0;
  for (unsigned char c = current(); is_letter(c) || c == '.'; c = current()) {
    if (length < 19) buffer[length++] = static_cast<char>(c);
    ++date_input;
  }
  buffer[length] = '\0';
  return lookup_word(buffer);
}

// Skips a comment that begins at date_input, nested parentheses included. False when the text
// ends inside it; date_input then stays at the terminator.
bool skip_comment() {
  int depth = 0;
  do {
    unsigned char c = current();
    if (c == '\0') return false;
    ++date_input;
    if (c == '(') ++depth;
    else if (c == ')') --depth;
  } while (depth > 0);
  return true;
}

}  // namespace

int date_lex() {
  if (!date_input) return 0;
  for (;;) {
    while (is_space(current())) ++date_input;
    unsigned char c = current();

    if (is_digit(c) || c == '+' || c == '-') {
      int sign = 0;
      if (c == '+' || c == '-') {
        sign = c == '-' ? -1 : 1;
        ++date_input;
        // A sign that no digit follows is dropped.
        if (!is_digit(current())) continue;
      }
      return lex_number(sign);
    }
    if (is_letter(c)) return lex_word();
    if (c == '(') {
      if (!skip_comment()) return 0;
      continue;
    }
    if (c == '\0') return 0;
    ++date_input;
    return c;
  }
}

}  // namespace quillcore
