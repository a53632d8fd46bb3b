// The operands of the one evaluation a process makes: the start-up fills them, the evaluator
// reads them and moves arg_pos forward.
#pragma once

namespace condition_evaluator {

// The vector as the process received it. The entry after the last counted one can be read:
// the closing "]" in the bracket form, the terminating null entry otherwise.
extern char** arg_vector;
// Counted entries, entry 0 included; the closing "]" of the bracket form is not counted.
extern int arg_count;
// Index of the next entry to examine.
extern int arg_pos;
// Entry 0 exactly as received, for the help text.
extern const char* invocation_name;

}  // namespace condition_evaluator
