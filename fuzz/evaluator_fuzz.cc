// The test program's evaluator, run in process over an argument vector from the input: it must
// give 0 or 1 or end in a syntax error, and never consume more operands than it was given. A
// syntax error jumps back here instead of ending the process.
//
// Input: a settings byte (bit 0: the bracket form, entry 0 "[" with a closing "]" after the
// operands), then the operands, NUL-ended.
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
#include "stack_room.h"
#include "syntax_error.h"

namespace {

constexpr std::size_t most_operands = 2048;

std::jmp_buf evaluation_start;

[[noreturn]] void back_to_start() { std::longjmp(evaluation_start, 1); }

// Evaluates as the program's main body does after its start-up; 1 for a syntax error.
int evaluate(std::vector<char*>& vector, int count) {
  namespace ce = condition_evaluator;
  ce::arg_vector = vector.data();
  ce::invocation_name = vector[0];
  ce::arg_count = count;
  ce::arg_pos = 1;
  if (setjmp(evaluation_start) != 0) return 1;
  const int value = ce::evaluate_by_count();
  if (value != 0 && value != 1) std::abort();
  if (ce::arg_pos > ce::arg_count) std::abort();
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::reserve_stack_room();
  quillcore::get_dbcs_lead();
  quillcore::set_program_name("test");
  fuzzing::silence_standard_error();
  condition_evaluator::syntax_error_exit = back_to_start;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::input_fields input(data, size);
  const bool bracket_form = (input.byte() & 1) != 0;
  std::vector<std::string> texts = {bracket_form ? "[" : "test"};
  while (!input.at_end() && texts.size() <= most_operands) texts.push_back(input.field());
  if (texts.size() < 2) return 0;  // the help text
  const int count = static_cast<int>(texts.size());
  if (bracket_form) texts.push_back("]");

  std::vector<char*> vector;
  for (auto& text : texts) vector.push_back(text.data());
  vector.push_back(nullptr);
  evaluate(vector, count);
  return 0;
}
