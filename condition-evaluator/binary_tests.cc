// The binary tests: string equality, integer comparisons (an operand may be "-l TEXT", the
// length of TEXT), and the file comparisons by modification time and by identity.
#include <sys/stat.h>

#include <cstdint>
#include <cstring>

#include "argument_state.h"
#include "evaluator.h"
#include "integers.h"
#include "messages.h"
#include "syntax_error.h"

namespace condition_evaluator {

namespace {

// The six integer operators share one kind; compare_integers tells them apart later by looking the
// word up again in integer_comparisons.
enum class binary_kind { strings_equal, strings_differ, newer, older, same_file, integers };

struct binary_operator {
  const char* word;
  binary_kind kind;
};

// Every word of kind integers here needs a row in integer_comparisons, or its lookup falls back to
// the "-eq" row.
constexpr binary_operator binary_operators[] = {
    {"=", binary_kind::strings_equal}, {"!=", binary_kind::strings_differ},
    {"-nt", binary_kind::newer},       {"-ot", binary_kind::older},
    {"-ef", binary_kind::same_file},   {"-eq", binary_kind::integers},
    {"-ne", binary_kind::integers},    {"-lt", binary_kind::integers},
    {"-le", binary_kind::integers},    {"-gt", binary_kind::integers},
    {"-ge", binary_kind::integers},
};

enum class relation { equal, unequal, less, less_or_equal, greater, greater_or_equal };

// Each side of each comparison names itself when its operand is not an integer.
struct integer_comparison {
  const char* word;
  relation holds;
  message_site before;
  message_site after;
};

// Not const, because the message sites inside are handed on by non-const reference.
integer_comparison integer_comparisons[] = {
    {"-eq", relation::equal, {messages::before_eq, {}}, {messages::after_eq, {}}},
    {"-ne", relation::unequal, {messages::before_ne, {}}, {messages::after_ne, {}}},
    {"-lt", relation::less, {messages::before_lt, {}}, {messages::after_lt, {}}},
    {"-le", relation::less_or_equal, {messages::before_le, {}}, {messages::after_le, {}}},
    {"-gt", relation::greater, {messages::before_gt, {}}, {messages::after_gt, {}}},
    {"-ge", relation::greater_or_equal, {messages::before_ge, {}}, {messages::after_ge, {}}},
};

bool is_exactly(const char* text, const char* word) { return std::strcmp(text, word) == 0; }

const binary_operator* find_binary_operator(const char* text) {
  for (const binary_operator& entry : binary_operators)
    if (is_exactly(text, entry.word)) return &entry;
  return nullptr;
}

integer_comparison& find_integer_comparison(const char* word) {
  for (integer_comparison& entry : integer_comparisons)
    if (is_exactly(word, entry.word)) return entry;
  return integer_comparisons[0];  // not reached: the word was found among the operators
}

bool relation_holds(relation holds, std::int32_t left, std::int32_t right) {
  switch (holds) {
    case relation::equal: return left == right;
    case relation::unequal: return left != right;
    case relation::less: return left < right;
    case relation::less_or_equal: return left <= right;
    case relation::greater: return left > right;
    case relation::greater_or_equal: return left >= right;
  }
  return false;
}

// A length operand is counted in bytes and never parsed, so it cannot fail as a non-integer;
// context is used only when parsing fails.
std::int32_t integer_operand(const char* text, bool is_length, message_site& context) {
  if (is_length) return static_cast<std::int32_t>(std::strlen(text));
  std::int32_t value = 0;
  if (!parse_integer(text, &value)) integer_expected(context);
  return value;
}

// The texts point into arg_vector and are not copied.
struct binary_operands {
  const char* left;
  const char* word;
  const char* right;
  bool has_length;  // on either side
  bool left_is_length;
  bool right_is_length;
};

int compare_integers(const binary_operands& operands) {
  integer_comparison& comparison = find_integer_comparison(operands.word);
  // The left operand is converted first, so when both are bad the left one is reported first.
  std::int32_t left = integer_operand(operands.left, operands.left_is_length, comparison.before);
  std::int32_t right = integer_operand(operands.right, operands.right_is_length, comparison.after);
  return relation_holds(comparison.holds, left, right) ? 1 : 0;
}

[[noreturn]] void refuse_length(message_site& site) { syntax_error(translated(site), nullptr); }

// The seconds first, then the nanoseconds: files written within one second still differ.
int compare_timestamps(const struct timespec& left, const struct timespec& right) {
  // For example, 10 s 900 ns is older than 11 s 100 ns, because the nanoseconds count only when
  // the seconds are equal.
  if (left.tv_sec != right.tv_sec) return left.tv_sec < right.tv_sec ? -1 : 1;
  if (left.tv_nsec != right.tv_nsec) return left.tv_nsec < right.tv_nsec ? -1 : 1;
  return 0;
}

// Gives 0 when either time cannot be read, whichever order was asked for. Equal times also give 0
// both ways, so "-nt" and "-ot" can both be false for one pair of files.
int compare_mtimes(const binary_operands& operands, bool want_newer) {
  struct timespec left {};
  struct timespec right {};
  if (!file_mtime(operands.left, &left) || !file_mtime(operands.right, &right)) return 0;
  const int order = compare_timestamps(left, right);
  return (want_newer ? order > 0 : order < 0) ? 1 : 0;
}

// Asked of the platform directly, so an empty name reaches the query as it is.
int same_file(const binary_operands& operands) {
  struct stat left;
  struct stat right;
  // stat follows symbolic links, so a link and its target count as the same file. If either name
  // cannot be queried the answer is false, even when both names are equal.
  if (stat(operands.left, &left) != 0 || stat(operands.right, &right) != 0) return 0;
  // Inode numbers are unique only within one file system, so the device must match as well.
  return left.st_dev == right.st_dev && left.st_ino == right.st_ino ? 1 : 0;
}

int apply(const binary_operator& op, const binary_operands& operands) {
  switch (op.kind) {
    case binary_kind::strings_equal: return is_exactly(operands.left, operands.right) ? 1 : 0;
    case binary_kind::strings_differ: return is_exactly(operands.left, operands.right) ? 0 : 1;
    case binary_kind::integers: return compare_integers(operands);
    case binary_kind::newer:
      // The file tests take names, not numbers, so a length on either side ends in a syntax error
      // before any file is queried.
      if (operands.has_length) {
        static message_site site{messages::newer_refuses_length, {}};
        refuse_length(site);
      }
      return compare_mtimes(operands, true);
    case binary_kind::older:
      if (operands.has_length) {
        static message_site site{messages::older_refuses_length, {}};
        refuse_length(site);
      }
      return compare_mtimes(operands, false);
    case binary_kind::same_file:
      if (operands.has_length) {
        static message_site site{messages::same_file_refuses_length, {}};
        refuse_length(site);
      }
      return same_file(operands);
  }
  return 0;
}

}  // namespace

int is_binary_operator(const char* text) { return find_binary_operator(text) != nullptr ? 1 : 0; }

// Evaluates the test whose left operand starts at arg_pos and moves arg_pos past all of it before
// applying the operator. For "-l abc -lt -l abcd", with arg_count 6 and arg_pos 1, the operator is
// at 3, the texts are at 2 and 5, arg_pos ends at 6, and 3 < 4 gives 1.
int eval_binary_test() {
  const int start = arg_pos;
  int operator_index = start + 1;
  binary_operands operands{};
  if (is_exactly(arg_vector[start], "-l")) {
    operands.left_is_length = true;
    operator_index = start + 2;
    // The bound leaves room for at least one entry after the operator, which becomes the right
    // operand.
    if (!(operator_index < arg_count - 1 && is_binary_operator(arg_vector[operator_index]))) {
      static message_site site{messages::binary_operator_expected, {}};
      syntax_error(translated(site), arg_vector[operator_index]);
    }
    ++arg_pos;
  }
  // "-l" marks a length only when another counted entry follows it. In "x = -l", arg_count is 4
  // and the operator is at 2, so 2 < 2 fails and "-l" itself is the right text.
  if (operator_index < arg_count - 2 && is_exactly(arg_vector[operator_index + 1], "-l")) {
    operands.right_is_length = true;
    ++arg_pos;
  }
  operands.has_length = operands.left_is_length || operands.right_is_length;
  // The left text sits just before the operator in both forms, since operator_index has already
  // been shifted past a leading "-l".
  operands.left = arg_vector[operator_index - 1];
  operands.word = arg_vector[operator_index];
  operands.right = arg_vector[operator_index + (operands.right_is_length ? 2 : 1)];
  // The left text, the operator and the right text.
  arg_pos += 3;
  // The lookup result is dereferenced unchecked. After a leading "-l" the operator was verified
  // above; otherwise the caller must already know that the entry after arg_pos is a binary
  // operator.
  return apply(*find_binary_operator(operands.word), operands);
}

}  // namespace condition_evaluator
