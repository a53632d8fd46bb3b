// Writing a translated message that stands for a format. A translation comes from a catalogue
// file outside the program, so it is never handed to printf: only its "%s" conversions are
// replaced, in order, and "%%" gives "%"; anything else is written as it stands.
#pragma once

#include "whole_line.h"

namespace condition_evaluator {

void write_message(platform::whole_line& line, const char* format, const char* const* arguments,
                   int argument_count);

}  // namespace condition_evaluator
