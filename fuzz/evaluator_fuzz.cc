// The test program's evaluator, run in process over an argument vector from the input: it must
// give 0 or 1 or end in a syntax error, and never consume more operands than it was given. A
// syntax error jumps back here instead of ending the process.
//
// Each vector is evaluated in both forms, as test and as [ with a closing "]", which must agree.
// Input: the operands, NUL-ended.
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "argument_state.h"
#include "evaluator.h"
#include "fuzz_input.h"
#include "quiet_diagnostics.h"
#include "quillcore.h"
#include "syntax_error.h"

namespace {

constexpr std::size_t most_operands = 2048;

std::jmp_buf evaluation_start;

[[noreturn]] void back_to_start() { std::longjmp(evaluation_start, 1); }

// Evaluates as the program's main body does after its start-up: 0 or 1, or 2 for a syntax
// error.
int evaluate(std::vector<char*>& vector, int count) {
  namespace ce = condition_evaluator;
  ce::arg_vector = vector.data();
  ce::invocation_name = vector[0];
  ce::arg_count = count;
  ce::arg_pos = 1;
  if (setjmp(evaluation_start) != 0) return 2;
  const int value = ce::evaluate_by_count();
  if (value != 0 && value != 1) std::abort();
  if (ce::arg_pos > ce::arg_count) std::abort();
  return value;
}

// The operands with entry 0 before them, and the closing "]" after them in the bracket form.
std::vector<char*> vector_of(std::vector<std::string>& texts) {
  std::vector<char*> vector;
  for (auto& text : texts) vector.push_back(text.data());
  vector.push_back(nullptr);
  return vector;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quillcore::get_dbcs_lead();
  quillcore::set_program_name("test");
  fuzzing::silence_standard_error();
  condition_evaluator::syntax_error_exit = back_to_start;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::input_fields input(data, size);
  std::vector<std::string> operands;
  while (!input.at_end() && operands.size() < most_operands) operands.push_back(input.field());
  if (operands.empty()) return 0;  // the help text
  const int count = static_cast<int>(operands.size()) + 1;

  // The bracket form differs only in its name and the closing "]", which the evaluator never
  // counts: both forms must come to the same outcome.
  std::vector<std::string> plain = {"test"}, bracket = {"["};
  plain.insert(plain.end(), operands.begin(), operands.end());
  bracket.insert(bracket.end(), operands.begin(), operands.end());
  bracket.push_back("]");
  std::vector<char*> plain_vector = vector_of(plain), bracket_vector = vector_of(bracket);
  if (evaluate(plain_vector, count) != evaluate(bracket_vector, count)) std::abort();
  return 0;
}
