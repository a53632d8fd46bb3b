// The standard options "--help" and "--version" for programs that have no options of their
// own, answered only when they stand alone on the command line.
#include <cstdio>
#include <cstdlib>

#include "quillcore.h"

namespace quillcore {

const long_option standard_long_options[] = {
    {"help", arg_none, nullptr, 'h'},
    {"version", arg_none, nullptr, 'v'},
    {nullptr, 0, nullptr, 0},
};

void parse_long_options(int argc, char** argv, const char* command_name, const char* package,
                        const char* version, void (*usage_func)(int)) {
  // The program's own scan, if any, reports the arguments; this one stays silent.
  const int saved_opterr = opterr;
  opterr = 0;
  if (argc == 2) {
    // "?" is an option of its own so that "-?" asks for help like a rejected option does.
    switch (getopt_long(argc, argv, "+?", standard_long_options, nullptr)) {
      case 'h':
      case '?':
        usage_func(0);
        break;
      case 'v':
        std::printf("%s (%s) %s\n", command_name, package, version);
        std::exit(0);
      default:
        break;
    }
  }
  opterr = saved_opterr;
  // The next scan, by whatever caller, starts afresh.
  optind = 0;
}

}  // namespace quillcore
