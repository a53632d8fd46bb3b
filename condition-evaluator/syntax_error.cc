// Reporting a malformed expression and ending the process.
#include "syntax_error.h"

#include <cstdio>
#include <cstdlib>

#include "argument_state.h"
#include "message_output.h"
#include "messages.h"

namespace condition_evaluator {

void (*syntax_error_exit)() = nullptr;

void syntax_error(const char* format, const char* argument) {
  const char* name = arg_vector != nullptr && arg_vector[0] != nullptr ? arg_vector[0] : "";
  // The whole diagnostic in one write, so that it never interleaves with another process's.
  platform::whole_line line(stderr);
  line.add(name);
  line.add(": ", 2);
  write_message(line, format, &argument, argument != nullptr ? 1 : 0);
  line.finish();
  std::fflush(stderr);
  if (syntax_error_exit != nullptr) syntax_error_exit();
  std::exit(1);
}

void missing_argument() {
  static message_site site{messages::argument_expected, {}};
  syntax_error(translated(site), nullptr);
}

void integer_expected(message_site& context) {
  static message_site site{messages::integer_expected, {}};
  // The sentence comes from site and its one conversion is filled by the translated context.
  const char* format = translated(site);
  syntax_error(format, translated(context));
}

}  // namespace condition_evaluator
