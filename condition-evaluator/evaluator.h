// The evaluator's stages. Each works on the operand state of argument_state.h from arg_pos on,
// yields 0 or 1 and leaves arg_pos just past what it consumed; a malformed expression ends the
// process through syntax_error.
#pragma once

#include <ctime>

namespace condition_evaluator {

// The entry: gives one to four operands their fixed meanings, the full grammar to the rest.
int evaluate_by_count();
int eval_two_operands();
int eval_three_operands();

// The full grammar: "-o" binds loosest, then "-a", then "!", then parentheses and primaries.
int parse_expression();

// A binary test at arg_pos: [-l] TEXT OPERATOR [-l] TEXT.
int eval_binary_test();
// 1 when text is one of the binary operator words.
int is_binary_operator(const char* text);

// A unary test: the operator form at arg_pos and its operand.
int eval_unary_test();
// 1 when c is the letter of a unary test (never the terminating zero).
int is_unary_operator(char c);
// 1 when text is exactly two characters and the first is "-".
int is_operator_form(const char* text);

// 1 with the modification time of name, seconds and nanoseconds, stored through time_out
// (when given); 0 when the status of name cannot be obtained.
int file_mtime(const char* name, struct timespec* time_out);

}  // namespace condition_evaluator
