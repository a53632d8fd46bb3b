// The recorded program name and the diagnostic printers that begin every message with it.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "program_name.h"
#include "quillcore.h"

namespace quillcore {

namespace {

const char* recorded_program_name = nullptr;

const char* program_name_for_diagnostics() {
  return recorded_program_name != nullptr ? recorded_program_name
                                          : platform::running_program_name();
}

// Steps shared by both printers once the prefix is out: message, error text, line end, exit.
void finish_diagnostic(int status, int errnum, const char* format, va_list args) {
  std::vfprintf(stderr, format, args);
  if (errnum != 0) std::fprintf(stderr, ": %s", std::strerror(errnum));
  std::fputc('\n', stderr);
  std::fflush(stderr);
  if (status != 0) std::exit(status);
}

}  // namespace

void set_program_name(const char* name) { recorded_program_name = name; }

void error(int status, int errnum, const char* format, ...) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s: ", program_name_for_diagnostics());
  va_list args;
  va_start(args, format);
  finish_diagnostic(status, errnum, format, args);
  va_end(args);
}

void error_at_line(int status, int errnum, const char* file_name, int line_number,
                   const char* format, ...) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s:", program_name_for_diagnostics());
  if (file_name != nullptr) std::fprintf(stderr, "%s:%d: ", file_name, line_number);
  va_list args;
  va_start(args, format);
  finish_diagnostic(status, errnum, format, args);
  va_end(args);
}

}  // namespace quillcore
