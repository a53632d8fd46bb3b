// The end of every malformed expression: a message after the invocation name, status 1.
#pragma once

#include "translation_slot.h"

namespace condition_evaluator {

// Writes entry 0 of arg_vector, ": " and format with argument (null when the message has no
// conversion) on standard error, and exits with status 1, the status of a false expression.
[[noreturn]] void syntax_error(const char* format, const char* argument);

// Null: a syntax error exits the process. Otherwise syntax_error calls it after the message
// instead, and it must leave the evaluation without returning (a harness that runs the
// evaluator in process jumps back to where it started it).
extern void (*syntax_error_exit)();

// An operand or operator is needed and the operands are exhausted.
[[noreturn]] void missing_argument();

// An integer operand is not an integer; context tells which side of which operator.
[[noreturn]] void integer_expected(message_site& context);

}  // namespace condition_evaluator
