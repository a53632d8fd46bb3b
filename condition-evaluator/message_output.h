// Writing a translated message that stands for a format. A translation comes from a catalogue
// file outside the program, so it is never handed to printf: only its "%s" conversions are
// replaced, in order, and "%%" gives "%"; anything else is written as it stands.
#pragma once

#include <cstdio>

namespace condition_evaluator {

void write_message(std::FILE* stream, const char* format, const char* const* arguments,
                   int argument_count);

}  // namespace condition_evaluator
