// Integer operands: optional blanks, an optional sign directly before the digits, decimal
// digits, optional blanks; the value must lie in the signed 32-bit range.
#pragma once

#include <cstdint>

namespace condition_evaluator {

// What a text is when read as an integer operand: not one by its syntax, one whose value fits
// the signed 32-bit range, or one written correctly whose value lies outside it.
enum class integer_reading { not_an_integer, in_range, out_of_range };

// Reads text as an integer operand; value_out, when given, gets the value when it is in range
// and 0 otherwise. The value decides, not the number of digits: leading zeros do not count.
integer_reading read_integer(const char* text, std::int32_t* value_out);

// 1 when text is an integer in range, with its value stored through value_out when that is
// given; 0 otherwise (an out-of-range value is not an integer). value_out is set to 0 first.
int parse_integer(const char* text, std::int32_t* value_out);

}  // namespace condition_evaluator
