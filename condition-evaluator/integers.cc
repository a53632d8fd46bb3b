// Recognising and converting integer operands.
#include "integers.h"

namespace condition_evaluator {

namespace {

// Only the space and the tab count as blanks here, whatever the locale says.
bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The magnitude of the most negative value; one more than the largest positive one.
constexpr std::uint64_t negative_limit = 2147483648u;

}  // namespace

integer_reading read_integer(const char* text, std::int32_t* value_out) {
  if (value_out != nullptr) *value_out = 0;
  const char* cursor = text;
  while (is_blank(*cursor)) ++cursor;
  if (*cursor == '\0') return integer_reading::not_an_integer;
  bool negative = false;
  if (*cursor == '+' || *cursor == '-') {
    if (!is_digit(cursor[1])) return integer_reading::not_an_integer;
    negative = *cursor == '-';
    ++cursor;
  }
  // Once past the limit the magnitude stops growing, so any number of digits is read safely.
  std::uint64_t magnitude = 0;
  for (; is_digit(*cursor); ++cursor)
    if (magnitude <= negative_limit)
      magnitude = magnitude * 10u + static_cast<std::uint64_t>(*cursor - '0');
  while (is_blank(*cursor)) ++cursor;
  if (*cursor != '\0') return integer_reading::not_an_integer;
  if (magnitude > (negative ? negative_limit : negative_limit - 1u))
    return integer_reading::out_of_range;
  if (value_out != nullptr)
    *value_out = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                          : static_cast<std::int32_t>(magnitude);
  return integer_reading::in_range;
}

int parse_integer(const char* text, std::int32_t* value_out) {
  return read_integer(text, value_out) == integer_reading::in_range ? 1 : 0;
}

}  // namespace condition_evaluator
