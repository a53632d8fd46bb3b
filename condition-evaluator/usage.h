// The help text of the program.
#pragma once

namespace condition_evaluator {

// Writes the banner line on standard error and the translated help on standard output, then
// exits with status. The option handler calls it by address.
[[noreturn]] void show_usage(int status);

}  // namespace condition_evaluator
