// repeat: prints its words joined by a separator, a given number of times. An example of
// quillcore's option scanner with long options, --help and --version, and its diagnostics.
//
//   repeat [-n COUNT] [-s SEPARATOR] [-u] WORD...
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "quillcore.h"

namespace {

// Scanning settles the count, the separator and the case flag before a word is printed, so a
// mistake in the options never leaves half an output behind. Words may stand between options: the
// scanner gathers them behind the options, and once it returns -1 they run from optind to argc.
// Mistakes end with status 2, either through usage or through the error call.
constexpr int usage_error_status = 2;

// Values for the options that have no short letter.
enum : int { option_help = 256, option_version };

// With a null flag pointer the scanner returns the fourth member, so --count and -n reach the same
// case below. Help and version start at 256, above any character code. The null row ends the
// table.
constexpr quillcore::long_option long_options[] = {
    {"count", quillcore::arg_required, nullptr, 'n'},
    {"separator", quillcore::arg_required, nullptr, 's'},
    {"upper", quillcore::arg_none, nullptr, 'u'},
    {"help", quillcore::arg_none, nullptr, option_help},
    {"version", quillcore::arg_none, nullptr, option_version},
    {nullptr, 0, nullptr, 0},
};

[[noreturn]] void usage(int status) {
  if (status != 0) {
    std::fprintf(stderr, "Try `repeat --help' for more information.\n");
  } else {
    std::printf(
        "Usage: repeat [OPTION]... WORD...\n"
        "Print the WORDs joined by a separator, COUNT times.\n"
        "\n"
        "  -n, --count=COUNT        print COUNT lines (default 1)\n"
        "  -s, --separator=TEXT     join the words with TEXT (default a blank)\n"
        "  -u, --upper              print the words in upper case\n"
        "      --help               display this help and exit\n"
        "      --version            output version information and exit\n");
  }
  std::exit(status);
}

}  // namespace

int main(int argc, char** argv) {
  quillcore::set_program_name("repeat");
  std::int32_t count = 1;
  const char* separator = " ";
  bool upper = false;

  int option;
  while ((option = quillcore::getopt_long(argc, argv, "n:s:u", long_options, nullptr)) != -1) {
    switch (option) {
      case 'n': {
        char* end;
        // Each test stops a different mistake: `x' is no number, text left after the digits fails
        // the *end test, and -1 parses but is negative. A nonzero status makes error exit, so a
        // bad count never reaches the loop.
        if (quillcore::xstrtol(quillcore::optarg, &end, 10, &count, nullptr) !=
                quillcore::number_ok ||
            *end != '\0' || count < 0)
          quillcore::error(usage_error_status, 0, "invalid count `%s'", quillcore::optarg);
        break;
      }
      case 's':
        separator = quillcore::optarg;
        break;
      case 'u':
        upper = true;
        break;
      case option_help:
        usage(0);
      case option_version:
        std::printf("repeat (quillkit examples) 1.0\n");
        return 0;
      default:  // the scanner has said what is wrong
        usage(usage_error_status);
    }
  }
  if (quillcore::optind == argc) {
    // Status 0 lets error return, so that usage can add its hint and exit.
    quillcore::error(0, 0, "missing operand");
    usage(usage_error_status);
  }

  for (std::int32_t line = 0; line < count; ++line) {
    for (int i = quillcore::optind; i < argc; ++i) {
      if (i > quillcore::optind) std::fputs(separator, stdout);
      // The cast matters for bytes above 127: toupper is undefined for negative values other than
      // EOF.
      for (const char* c = argv[i]; *c != '\0'; ++c)
        std::putchar(upper ? std::toupper(static_cast<unsigned char>(*c)) : *c);
    }
    std::putchar('\n');
  }
  return 0;
}
