// Answers --version through quillcore's standard options.
#include <cstdio>
#include <cstdlib>

#include "quillcore.h"

[[noreturn]] static void usage(int status) {
  std::puts("Usage: uses_quillcore [--help|--version]");
  std::exit(status);
}

int main(int argc, char** argv) {
  quillcore::set_program_name(argv[0]);
  quillcore::parse_long_options(argc, argv, "uses_quillcore", "quillkit", "1.0", usage);
  // Status 3 is reached only when parse_long_options returns, so it marks a run that no standard
  // option ended.
  return 3;
}
