// The fixed forms of one to four operands, which take their meaning from the operand count
// before the grammar is tried: "test ! -f" or "test -n =" mean what they say.
#include <cstring>

#include "argument_state.h"
#include "evaluator.h"
#include "messages.h"
#include "syntax_error.h"

namespace condition_evaluator {

namespace {

bool is_exactly(const char* text, const char* word) { return std::strcmp(text, word) == 0; }

}  // namespace

int eval_two_operands() {
  const char* first = arg_vector[arg_pos];
  // The callers account for both operands of "! STRING".
  if (is_exactly(first, "!")) return arg_vector[arg_pos + 1][0] == '\0' ? 1 : 0;
  if (is_operator_form(first)) {
    if (is_unary_operator(first[1])) return eval_unary_test();
    static message_site site{messages::unary_operator_expected, {}};
    syntax_error(translated(site), first);
  }
  missing_argument();
}

int eval_three_operands() {
  const char* first = arg_vector[arg_pos];
  const char* middle = arg_vector[arg_pos + 1];
  if (is_exactly(first, "!")) {
    ++arg_pos;
    if (arg_pos >= arg_count) missing_argument();
    int value = eval_two_operands() ? 0 : 1;
    arg_pos = arg_count;
    return value;
  }
  if (is_binary_operator(middle)) {
    int value = eval_binary_test();
    arg_pos = arg_count;
    return value;
  }
  if (is_exactly(middle, "-a") || is_exactly(middle, "-o") || first[0] == '(')
    return parse_expression();
  static message_site site{messages::binary_operator_expected, {}};
  syntax_error(translated(site), middle);
}

int evaluate_by_count() {
  switch (arg_count - 1) {
    case 1: {
      int value = arg_vector[arg_pos][0] != '\0' ? 1 : 0;
      arg_pos = arg_count;
      return value;
    }
    case 2: {
      int value = eval_two_operands();
      arg_pos = arg_count;
      return value;
    }
    case 3:
      return eval_three_operands();
    case 4:
      // "!" negates the whole three-operand form after it, not just the next term.
      if (is_exactly(arg_vector[arg_pos], "!")) {
        ++arg_pos;
        return eval_three_operands() ? 0 : 1;
      }
      return parse_expression();
    default:
      return parse_expression();
  }
}

}  // namespace condition_evaluator
