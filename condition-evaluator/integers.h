// Integer operands: optional blanks, an optional sign directly before the digits, decimal
// digits, optional blanks; the value wraps at 32 bits.
#pragma once

#include <cstdint>

namespace condition_evaluator {

// 1 when text is an integer, with its value stored through value_out when that is given;
// 0 otherwise. value_out is set to 0 first, whatever the outcome.
int parse_integer(const char* text, std::int32_t* value_out);

}  // namespace condition_evaluator
