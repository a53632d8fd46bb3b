// The plural rule: a recursive-descent parser of C's precedence levels for the operators that
// plural expressions use, emitting a stack program with jumps for "&&", "||" and "?:", and the
// loop that runs it. Arithmetic is that of unsigned long, wrapping as C's does.
#include "plural_rule.h"

#include <cstdlib>
#include <cstring>

namespace quillmsg {

// The steps form a postfix program: operands push their value, operators replace the values on
// top, and each jump leaves the stack as its target expects. "n != 1" becomes push_n, push_number
// 1, not_equal, which gives 0 for n = 1 and 1 for n = 5.
enum class plural_op : unsigned char {
  push_n,
  push_number,
  logical_not,
  multiply,
  divide,
  remainder,
  add,
  subtract,
  less,
  greater,
  less_equal,
  greater_equal,
  equal,
  not_equal,
  and_test,      // a zero on top decides "&&": jump, keeping it; else drop it
  or_test,       // a nonzero on top decides "||": make it 1 and jump; else drop it
  truth,         // the top becomes 0 or 1
  jump_if_zero,  // drops the top and jumps when it was zero
  jump,
};

// A jump target is an index into the step array, not a pointer, so it stays right when the array
// is reallocated while parsing.
struct plural_step {
  plural_op op;
  unsigned long operand;  // the number, or the target of a jump
};

namespace {

// Values an evaluation may hold at once; a rule that would need more is refused.
constexpr std::size_t value_stack_size = 128;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Each grammar method parses one precedence level and emits its steps as it goes, so there is no
// syntax tree. A method that returns false ends the whole parse; the steps emitted so far are
// freed by the destructor.
class rule_parser {
 public:
  explicit rule_parser(const char* text) : p_(text) {}
  ~rule_parser() { std::free(steps_); }

  // The expression up to ";", the end of the line or of the text.
  bool parse() {
    if (!conditional(0)) return false;
    skip_blanks();
    // Anything left over fails the parse: "n 1" stops at the 1 and is refused.
    return *p_ == ';' || *p_ == '\n' || *p_ == '\0';
  }

  // Tells a failed allocation from a malformed expression, since parse() returns false for both.
  bool storage_exhausted() const { return storage_exhausted_; }

  // Ownership of the malloc'ed array passes to the caller; clearing steps_ keeps the destructor
  // from freeing it.
  plural_step* take_steps(std::size_t* count) {
    *count = count_;
    plural_step* steps = steps_;
    steps_ = nullptr;
    return steps;
  }

 private:
  void skip_blanks() {
    while (is_blank(*p_)) ++p_;
  }

  // Takes the operator text when it comes next (and, for "<" or "!", is not the start of a
  // longer operator).
  bool take(const char* op) {
    // Blanks are consumed even when the operator does not match, which is harmless because they
    // mean nothing between tokens.
    skip_blanks();
    const std::size_t length = std::strlen(op);
    if (std::strncmp(p_, op, length) != 0) return false;
    // Without this test "!" would match the start of "!=". No operator here is a lone "=", so a
    // single "=" never parses.
    if (length == 1 && (op[0] == '<' || op[0] == '>' || op[0] == '!' || op[0] == '=') &&
        p_[1] == '=') {
      return false;
    }
    p_ += length;
    return true;
  }

  bool emit(plural_op op, unsigned long operand = 0) {
    if (count_ == room_) {
      const std::size_t room = room_ == 0 ? 32 : 2 * room_;
      auto* grown = static_cast<plural_step*>(std::realloc(steps_, room * sizeof(plural_step)));
      if (grown == nullptr) {
        storage_exhausted_ = true;
        return false;
      }
      steps_ = grown;
      room_ = room;
    }
    steps_[count_++] = {op, operand};
    return true;
  }

  // Follows how many values the program holds at this point of a run. Refusing a rule here is what
  // lets evaluate_plural_rule push without a bounds check.
  bool adjust_depth(int change) {
    depth_ += change;
    return depth_ <= static_cast<long>(value_stack_size);
  }

  // For "n==1 ? 0 : 1" the steps are 0 push_n, 1 push_number 1, 2 equal, 3 jump_if_zero to 6, 4
  // push_number 0, 5 jump to 7, 6 push_number 1. Both jumps are emitted before their targets are
  // known and filled in once count_ has reached them. The else branch recurses, so "?:" groups to
  // the right and each further "?:" in a chain uses up one nesting level.
  bool conditional(int nesting) {
    if (nesting > plural_nesting_limit) return false;
    if (!logical_or(nesting)) return false;
    if (!take("?")) return true;
    const std::size_t to_else = count_;
    if (!emit(plural_op::jump_if_zero) || !adjust_depth(-1)) return false;
    if (!conditional(nesting + 1)) return false;
    if (!take(":")) return false;
    const std::size_t to_end = count_;
    if (!emit(plural_op::jump)) return false;
    // Only one branch runs: the other's value is not on the stack.
    adjust_depth(-1);
    // The else branch starts after the jump that closes the first branch, so this must follow that
    // emit.
    steps_[to_else].operand = count_;
    if (!conditional(nesting + 1)) return false;
    steps_[to_end].operand = count_;
    return true;
  }

  // The jump lands behind the truth step, which is right because or_test has already made the
  // value 1. In "a || b || c" the first test lands on the second, which sees the 1 and jumps on.
  bool logical_or(int nesting) {
    if (!logical_and(nesting)) return false;
    while (take("||")) {
      const std::size_t test = count_;
      if (!emit(plural_op::or_test) || !adjust_depth(-1) || !logical_and(nesting) ||
          !emit(plural_op::truth)) {
        return false;
      }
      steps_[test].operand = count_;
    }
    return true;
  }

  // Built like logical_or; and_test need not normalize what it keeps, as a deciding value is
  // already 0. Skipping the right side also protects it: in "n && 10 / n" no division happens for
  // n = 0.
  bool logical_and(int nesting) {
    if (!equality(nesting)) return false;
    while (take("&&")) {
      const std::size_t test = count_;
      if (!emit(plural_op::and_test) || !adjust_depth(-1) || !equality(nesting) ||
          !emit(plural_op::truth)) {
        return false;
      }
      steps_[test].operand = count_;
    }
    return true;
  }

  struct binary_operator {
    const char* text;
    plural_op op;
  };

  // The loop makes operators of one level group to the left: "7 - 2 - 1" emits 7, 2, subtract, 1,
  // subtract and gives 4. Two operands become one result, hence the depth change of -1. Long
  // chains loop rather than recurse, so they use no nesting.
  template <std::size_t count, typename Operand>
  bool binary_level(const binary_operator (&operators)[count], int nesting, Operand operand) {
    if (!(this->*operand)(nesting)) return false;
    for (;;) {
      const binary_operator* found = nullptr;
      for (const binary_operator& candidate : operators) {
        if (take(candidate.text)) {
          found = &candidate;
          break;
        }
      }
      if (found == nullptr) return true;
      if (!(this->*operand)(nesting) || !emit(found->op) || !adjust_depth(-1)) return false;
    }
  }

  bool equality(int nesting) {
    static constexpr binary_operator operators[] = {{"==", plural_op::equal},
                                                    {"!=", plural_op::not_equal}};
    return binary_level(operators, nesting, &rule_parser::relation);
  }

  bool relation(int nesting) {
    static constexpr binary_operator operators[] = {{"<=", plural_op::less_equal},
                                                    {">=", plural_op::greater_equal},
                                                    {"<", plural_op::less},
                                                    {">", plural_op::greater}};
    return binary_level(operators, nesting, &rule_parser::additive);
  }

  bool additive(int nesting) {
    static constexpr binary_operator operators[] = {{"+", plural_op::add},
                                                    {"-", plural_op::subtract}};
    return binary_level(operators, nesting, &rule_parser::multiplicative);
  }

  // The tightest binary level: in "n%10==1" the remainder is emitted before the 1 and the
  // comparison.
  bool multiplicative(int nesting) {
    static constexpr binary_operator operators[] = {{"*", plural_op::multiply},
                                                    {"/", plural_op::divide},
                                                    {"%", plural_op::remainder}};
    return binary_level(operators, nesting, &rule_parser::unary);
  }

  bool unary(int nesting) {
    if (take("!")) {
      // A run of "!" recurses without passing through conditional, so the limit is checked here as
      // well.
      if (nesting + 1 > plural_nesting_limit) return false;
      return unary(nesting + 1) && emit(plural_op::logical_not);
    }
    return primary(nesting);
  }

  bool primary(int nesting) {
    skip_blanks();
    if (*p_ == 'n') {
      ++p_;
      // "n" must stand alone: "nn" or "n2" is no name of this language.
      if ((*p_ >= 'a' && *p_ <= 'z') || (*p_ >= 'A' && *p_ <= 'Z') ||
          (*p_ >= '0' && *p_ <= '9') || *p_ == '_') {
        return false;
      }
      return emit(plural_op::push_n) && adjust_depth(1);
    }
    if (*p_ >= '0' && *p_ <= '9') {
      unsigned long value = 0;
      for (; *p_ >= '0' && *p_ <= '9'; ++p_) {
        const unsigned long digit = static_cast<unsigned long>(*p_ - '0');
        // Tests for overflow before it happens. With a 32-bit unsigned long, 429496729 may still
        // take the digit 5 (4294967295), but 6 is refused.
        if (value > (~0ul - digit) / 10) return false;
        value = value * 10 + digit;
      }
      return emit(plural_op::push_number, value) && adjust_depth(1);
    }
    if (take("(")) {
      // The parenthesis restarts at the lowest precedence; conditional checks the raised nesting.
      return conditional(nesting + 1) && take(")");
    }
    return false;
  }

  // Points into the caller's text, which is not copied and has to outlive the parser.
  const char* p_;
  plural_step* steps_ = nullptr;
  std::size_t count_ = 0;
  std::size_t room_ = 0;
  long depth_ = 0;
  bool storage_exhausted_ = false;
};

// The value after "NAME=" in a ';'-separated field list that ends with its line, or null.
const char* field_value(const char* fields, const char* name) {
  const std::size_t length = std::strlen(name);
  const char* p = fields;
  for (;;) {
    while (is_blank(*p) || *p == ';') ++p;
    if (*p == '\0' || *p == '\n') return nullptr;
    if (std::strncmp(p, name, length) == 0) {
      const char* q = p + length;
      while (is_blank(*q)) ++q;
      // A longer name that merely begins with this one, such as "plurals" for "plural", has no "="
      // here and is passed over.
      if (*q == '=') return q + 1;
    }
    while (*p != ';' && *p != '\n' && *p != '\0') ++p;
  }
}

}  // namespace

// Matches only at the start of a line and with this exact case. The result points into header,
// just after the colon, and its value ends at the line end rather than at a NUL.
const char* find_plural_forms(const char* header) {
  static constexpr char field[] = "Plural-Forms:";
  for (const char* line = header; line != nullptr && *line != '\0';) {
    if (std::strncmp(line, field, sizeof field - 1) == 0) return line + sizeof field - 1;
    line = std::strchr(line, '\n');
    if (line != nullptr) ++line;
  }
  return nullptr;
}

// On failure the rule has no steps, so evaluating it yields false and releasing it does nothing.
// The rule's former contents are overwritten without being freed; storage_exhausted may be null.
bool parse_plural_forms(const char* value, plural_rule* rule, bool* storage_exhausted) {
  if (storage_exhausted != nullptr) *storage_exhausted = false;
  rule->nplurals = 0;
  rule->steps = nullptr;
  rule->step_count = 0;
  // Each search starts from the beginning of the value, so the two fields may come in either
  // order.
  const char* count = field_value(value, "nplurals");
  const char* expression = field_value(value, "plural");
  if (count == nullptr || expression == nullptr) return false;
  while (is_blank(*count)) ++count;
  unsigned long nplurals = 0;
  const char* digits = count;
  for (; *count >= '0' && *count <= '9'; ++count) {
    const unsigned long digit = static_cast<unsigned long>(*count - '0');
    if (nplurals > (~0ul - digit) / 10) return false;
    nplurals = nplurals * 10 + digit;
  }
  while (is_blank(*count)) ++count;
  // Refuses a missing number, zero, and trailing text as in "2x".
  if (count == digits || nplurals == 0 || (*count != ';' && *count != '\n' && *count != '\0')) {
    return false;
  }
  rule_parser parser(expression);
  if (!parser.parse()) {
    if (storage_exhausted != nullptr) *storage_exhausted = parser.storage_exhausted();
    return false;
  }
  rule->nplurals = nplurals;
  rule->steps = parser.take_steps(&rule->step_count);
  return rule->steps != nullptr;
}

// Returns false for division or remainder by zero, leaving *index untouched. The result is not
// compared with nplurals. The loop ends because the parser points every jump forward.
bool evaluate_plural_rule(const plural_rule& rule, unsigned long n, unsigned long* index) {
  unsigned long values[value_stack_size + 1];
  std::size_t top = 0;  // values[top - 1] is the top
  for (std::size_t at = 0; at < rule.step_count;) {
    const plural_step& step = rule.steps[at++];
    switch (step.op) {
      case plural_op::push_n:
        values[top++] = n;
        break;
      case plural_op::push_number:
        values[top++] = step.operand;
        break;
      case plural_op::logical_not:
        values[top - 1] = values[top - 1] == 0;
        break;
      case plural_op::truth:
        values[top - 1] = values[top - 1] != 0;
        break;
      case plural_op::and_test:
        if (values[top - 1] == 0) {
          at = step.operand;
        } else {
          --top;
        }
        break;
      case plural_op::or_test:
        if (values[top - 1] != 0) {
          values[top - 1] = 1;
          at = step.operand;
        } else {
          --top;
        }
        break;
      case plural_op::jump_if_zero:
        // The condition is popped whether or not the jump is taken, since neither branch uses it.
        if (values[--top] == 0) at = step.operand;
        break;
      case plural_op::jump:
        at = step.operand;
        break;
      default: {
        // The right operand was pushed last, so it comes off first; the result then overwrites the
        // left one in place.
        const unsigned long right = values[--top];
        unsigned long& left = values[top - 1];
        switch (step.op) {
          case plural_op::multiply: left = left * right; break;
          case plural_op::divide:
            if (right == 0) return false;
            left = left / right;
            break;
          case plural_op::remainder:
            if (right == 0) return false;
            left = left % right;
            break;
          case plural_op::add: left = left + right; break;
          case plural_op::subtract: left = left - right; break;
          case plural_op::less: left = left < right; break;
          case plural_op::greater: left = left > right; break;
          case plural_op::less_equal: left = left <= right; break;
          case plural_op::greater_equal: left = left >= right; break;
          case plural_op::equal: left = left == right; break;
          case plural_op::not_equal: left = left != right; break;
          default: return false;
        }
      }
    }
  }
  // A complete expression leaves exactly one value; a rule without steps leaves none and fails
  // here.
  if (top != 1) return false;
  *index = values[0];
  return true;
}

// Clearing the fields makes a second release harmless and later evaluations fail; nplurals keeps
// its value.
void release_plural_rule(plural_rule* rule) {
  std::free(rule->steps);
  rule->steps = nullptr;
  rule->step_count = 0;
}

}  // namespace quillmsg
