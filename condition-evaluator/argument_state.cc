// The process-wide operand state shared by the start-up and the evaluator.
#include "argument_state.h"

namespace condition_evaluator {

char** arg_vector = nullptr;
int arg_count = 0;
int arg_pos = 0;
const char* invocation_name = nullptr;

}  // namespace condition_evaluator
