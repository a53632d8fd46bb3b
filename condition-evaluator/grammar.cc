// The full grammar for expressions the fixed forms do not cover. Both sides of "-a" and "-o"
// are always evaluated, so a malformed or file-querying right side acts whatever the left side
// gave.
#include <cstring>

#include "argument_state.h"
#include "evaluator.h"
#include "messages.h"
#include "quillcore.h"
#include "syntax_error.h"

namespace condition_evaluator {

namespace {

bool current_is(const char* word) { return std::strcmp(arg_vector[arg_pos], word) == 0; }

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

// The state of one expression level while a parenthesised one inside it is read: what its
// "-o" chain and its current "-a" chain gave so far, and whether the term being read is negated.
struct level {
  unsigned char or_value;
  unsigned char and_value;
  unsigned char negated;
};

// The open levels, outermost first. Parentheses may nest as deep as the operands go, so the
// levels live in memory of their own, never on the call stack. The store is kept from one
// evaluation to the next: a syntax error leaves an evaluation without unwinding it.
class level_stack {
 public:
  level_stack() { push(); }

  void push() {
    if (size_ == capacity) grow();
    store[size_++] = level{0, 1, 0};
  }
  level& top() { return store[size_ - 1]; }
  void pop() { --size_; }
  std::size_t size() const { return size_; }

 private:
  static constexpr std::size_t fixed_capacity = 64;
  static inline level fixed[fixed_capacity];
  static inline level* store = fixed;
  static inline std::size_t capacity = fixed_capacity;

  static void grow() {
    const std::size_t grown_capacity = capacity * 2;
    void* block = store == fixed ? nullptr : store;
    level* grown = static_cast<level*>(quillcore::xrealloc(block, grown_capacity * sizeof(level)));
    if (store == fixed) std::memcpy(grown, fixed, sizeof fixed);
    store = grown;
    capacity = grown_capacity;
  }

  std::size_t size_ = 0;
};

// A term that is no parenthesised expression: a binary test, a unary test or a lone string.
int evaluate_primary() {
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

// The "!" words before a term: each one negates it again.
int read_negations() {
  int negated = 0;
  while (current_is("!")) {
    ++arg_pos;
    if (arg_pos >= arg_count) missing_argument();
    negated ^= 1;
  }
  return negated;
}

}  // namespace

// "-o" binds loosest, then "-a", then "!", then parentheses and primaries. Both sides of "-a"
// and "-o" are evaluated, left to right, so a chain is read as a loop; a parenthesis opens a
// new level and its value goes back into the term of the level around it.
int parse_expression() {
  if (arg_pos >= arg_count) missing_argument();
  level_stack levels;
  for (;;) {
    // A term of the innermost open level.
    if (arg_pos >= arg_count) missing_argument();
    levels.top().negated = static_cast<unsigned char>(read_negations());
    if (current_is("(")) {
      ++arg_pos;
      if (arg_pos >= arg_count) missing_argument();
      levels.push();
      continue;
    }
    int value = evaluate_primary();
    // The term is complete: add it to its level's chains, and close every level it completes.
    for (;;) {
      level& innermost = levels.top();
      value ^= innermost.negated;
      innermost.and_value = static_cast<unsigned char>(innermost.and_value && value);
      if (arg_pos < arg_count && current_is("-a")) {
        ++arg_pos;
        break;
      }
      innermost.or_value = static_cast<unsigned char>(innermost.or_value || innermost.and_value);
      innermost.and_value = 1;
      if (arg_pos < arg_count && current_is("-o")) {
        ++arg_pos;
        break;
      }
      value = innermost.or_value;
      if (levels.size() == 1) return value;
      levels.pop();
      expect_close_paren();
    }
  }
}

}  // namespace condition_evaluator
