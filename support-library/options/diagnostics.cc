// The recorded program name and the diagnostic printers that begin every message with it.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "program_name.h"
#include "whole_line.h"
#include "quillcore.h"

namespace quillcore {

namespace {

const char* recorded_program_name = nullptr;

const char* program_name_for_diagnostics() {
  return recorded_program_name != nullptr ? recorded_program_name
                                          : platform::running_program_name();
}

// Steps shared by both printers once the prefix is collected: message, error text, line end,
// then the whole line in one write, and the exit.
void finish_diagnostic(platform::whole_line& line, int status, int errnum, const char* format,
                       va_list args) {
  line.add_formatted(format, args);
  if (errnum != 0) {
    line.add(": ");
    line.add(std::strerror(errnum));
  }
  line.add("\n", 1);
  line.finish();
  std::fflush(stderr);
  if (status != 0) std::exit(status);
}

}  // namespace

void set_program_name(const char* name) { recorded_program_name = name; }

void error(int status, int errnum, const char* format, ...) {
  std::fflush(stdout);
  platform::whole_line line(stderr);
  line.add(program_name_for_diagnostics());
  line.add(": ", 2);
  va_list args;
  va_start(args, format);
  finish_diagnostic(line, status, errnum, format, args);
  va_end(args);
}

void error_at_line(int status, int errnum, const char* file_name, int line_number,
                   const char* format, ...) {
  std::fflush(stdout);
  platform::whole_line line(stderr);
  line.add(program_name_for_diagnostics());
  line.add(":", 1);
  if (file_name != nullptr) line.add_printf("%s:%d: ", file_name, line_number);
  va_list args;
  va_start(args, format);
  finish_diagnostic(line, status, errnum, format, args);
  va_end(args);
}

}  // namespace quillcore
