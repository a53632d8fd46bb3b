// qgrep: prints the lines that match a regular expression. An example of quillpat's POSIX
// interface (regcomp, regexec, regerror, regfree).
//
//   qgrep [-E] [-i] [-c] [-n] [-v] PATTERN [FILE]...
//
// The status is grep's: 0 when a line was selected, 1 when none was, 2 on an error.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "quillpat.h"

namespace {

struct settings {
  int compile_flags = quillpat::REG_NOSUB;
  bool count_only = false;
  bool line_numbers = false;
  bool invert = false;
};

[[noreturn]] void usage() {
  std::fprintf(stderr, "Usage: qgrep [-E] [-i] [-c] [-n] [-v] PATTERN [FILE]...\n");
  std::exit(2);
}

// Reads one line of any length into *line (without its line end). Returns false at the end.
bool read_line(std::FILE* input, char** line, std::size_t* capacity, bool* had_text) {
  std::size_t length = 0;
  int c;
  *had_text = false;
  while ((c = std::getc(input)) != EOF && c != '\n') {
    if (length + 1 >= *capacity) {
      std::size_t grown = *capacity == 0 ? 128 : *capacity * 2;
      char* bigger = static_cast<char*>(std::realloc(*line, grown));
      if (bigger == nullptr) {
        std::fprintf(stderr, "qgrep: out of memory\n");
        std::exit(2);
      }
      *line = bigger;
      *capacity = grown;
    }
    (*line)[length++] = static_cast<char>(c);
    *had_text = true;
  }
  if (c == EOF && !*had_text) return false;
  if (*line == nullptr) {  // an empty first line
    *line = static_cast<char*>(std::malloc(1));
    if (*line == nullptr) std::exit(2);
    *capacity = 1;
  }
  (*line)[length] = '\0';
  return true;
}

// Searches one input; returns the number of lines selected, or -1 when it cannot be read.
long search(const quillpat::regex_t* pattern, const settings& options, std::FILE* input,
            const char* label) {
  char* line = nullptr;
  std::size_t capacity = 0;
  bool had_text;
  long selected = 0;
  for (long number = 1; read_line(input, &line, &capacity, &had_text); ++number) {
    bool matches = quillpat::regexec(pattern, line, 0, nullptr, 0) == 0;
    if (matches == options.invert) continue;
    ++selected;
    if (options.count_only) continue;
    if (label != nullptr) std::printf("%s:", label);
    if (options.line_numbers) std::printf("%ld:", number);
    std::printf("%s\n", line);
  }
  std::free(line);
  if (std::ferror(input)) return -1;
  if (options.count_only) {
    if (label != nullptr) std::printf("%s:", label);
    std::printf("%ld\n", selected);
  }
  return selected;
}

}  // namespace

int main(int argc, char** argv) {
  settings options;
  int arg = 1;
  for (; arg < argc && argv[arg][0] == '-' && argv[arg][1] != '\0'; ++arg) {
    if (std::strcmp(argv[arg], "--") == 0) {
      ++arg;
      break;
    }
    for (const char* letter = argv[arg] + 1; *letter != '\0'; ++letter) {
      switch (*letter) {
        case 'E': options.compile_flags |= quillpat::REG_EXTENDED; break;
        case 'i': options.compile_flags |= quillpat::REG_ICASE; break;
        case 'c': options.count_only = true; break;
        case 'n': options.line_numbers = true; break;
        case 'v': options.invert = true; break;
        default:
          std::fprintf(stderr, "qgrep: invalid option -- %c\n", *letter);
          usage();
      }
    }
  }
  if (arg == argc) usage();

  quillpat::regex_t pattern{};
  int code = quillpat::regcomp(&pattern, argv[arg++], options.compile_flags);
  if (code != 0) {
    char message[128];
    quillpat::regerror(code, &pattern, message, sizeof message);
    std::fprintf(stderr, "qgrep: %s\n", message);
    quillpat::regfree(&pattern);
    return 2;
  }

  int files = argc - arg;
  long selected = 0;
  bool failed = false;
  if (files == 0) {
    long found = search(&pattern, options, stdin, nullptr);
    failed = found < 0;
    selected = found < 0 ? 0 : found;
  }
  for (; arg < argc; ++arg) {
    std::FILE* input = std::fopen(argv[arg], "r");
    if (input == nullptr) {
      std::fprintf(stderr, "qgrep: %s: %s\n", argv[arg], std::strerror(errno));
      failed = true;
      continue;
    }
    long found = search(&pattern, options, input, files > 1 ? argv[arg] : nullptr);
    if (found < 0) {
      std::fprintf(stderr, "qgrep: %s: read error\n", argv[arg]);
      failed = true;
    } else {
      selected += found;
    }
    std::fclose(input);
  }
  quillpat::regfree(&pattern);
  if (failed) return 2;
  return selected > 0 ? 0 : 1;
}
