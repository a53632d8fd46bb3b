// Recognising and converting integer operands.
#include "integers.h"

namespace condition_evaluator {

namespace {

// Only the space and the tab count as blanks here, whatever the locale says.
bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int parse_integer(const char* text, std::int32_t* value_out) {
  if (value_out != nullptr) *value_out = 0;
  const char* cursor = text;
  while (is_blank(*cursor)) ++cursor;
  if (*cursor == '\0') return 0;
  bool negative = false;
  if (*cursor == '+' || *cursor == '-') {
    if (!is_digit(cursor[1])) return 0;
    negative = *cursor == '-';
    ++cursor;
  }
  // Unsigned, so that a value too large for 32 bits wraps instead of overflowing.
  std::uint32_t magnitude = 0;
  while (is_digit(*cursor)) magnitude = magnitude * 10u + static_cast<std::uint32_t>(*cursor++ - '0');
  while (is_blank(*cursor)) ++cursor;
  if (*cursor != '\0') return 0;
  if (value_out != nullptr)
    *value_out = static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
  return 1;
}

}  // namespace condition_evaluator
