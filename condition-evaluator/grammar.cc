// The recursive grammar for expressions the fixed forms do not cover. Both sides of "-a" and
// "-o" are always evaluated, so a malformed or file-querying right side acts whatever the left
// side gave.
#include <cstring>

#include "argument_state.h"
#include "evaluator.h"
#include "messages.h"
#include "syntax_error.h"

namespace condition_evaluator {

namespace {

bool current_is(const char* word) { return std::strcmp(arg_vector[arg_pos], word) == 0; }

int parse_term();

// The closing parenthesis is looked for even past the last counted operand: in the bracket
// form the entry there is the "]", otherwise there is none.
void expect_close_paren() {
  const char* found = arg_vector[arg_pos];
  if (found == nullptr) {
    static message_site site{messages::close_paren_expected, {}};
    syntax_error(translated(site), nullptr);
  }
  if (std::strcmp(found, ")") != 0) {
    static message_site site{messages::close_paren_expected_found, {}};
    syntax_error(translated(site), found);
  }
  ++arg_pos;
}

bool binary_test_follows() {
  if (arg_pos + 3 <= arg_count && is_binary_operator(arg_vector[arg_pos + 1])) return true;
  return arg_pos + 4 <= arg_count && current_is("-l") && is_binary_operator(arg_vector[arg_pos + 2]);
}

int parse_negations() {
  int negated = 0;
  do {
    ++arg_pos;
    if (arg_pos >= arg_count) missing_argument();
    negated ^= 1;
  } while (current_is("!"));
  return parse_term() ^ negated;
}

int parse_term() {
  if (arg_pos >= arg_count) missing_argument();
  if (current_is("!")) return parse_negations();
  if (current_is("(")) {
    ++arg_pos;
    if (arg_pos >= arg_count) missing_argument();
    int value = parse_expression();
    expect_close_paren();
    return value;
  }
  if (binary_test_follows()) return eval_binary_test();
  const char* current = arg_vector[arg_pos];
  if (is_operator_form(current)) {
    if (is_unary_operator(current[1])) return eval_unary_test();
    static message_site site{messages::unary_operator_expected, {}};
    syntax_error(translated(site), current);
  }
  ++arg_pos;
  return current[0] != '\0' ? 1 : 0;
}

int parse_and() {
  int value = parse_term();
  while (arg_pos < arg_count && current_is("-a")) {
    ++arg_pos;
    int right = parse_and();
    value = value && right;
  }
  return value;
}

int parse_or() {
  int value = parse_and();
  while (arg_pos < arg_count && current_is("-o")) {
    ++arg_pos;
    int right = parse_or();
    value = value || right;
  }
  return value;
}

}  // namespace

int parse_expression() {
  if (arg_pos >= arg_count) missing_argument();
  return parse_or();
}

}  // namespace condition_evaluator
