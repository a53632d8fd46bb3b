// qgrep: prints the lines that match a regular expression. An example of quillpat's POSIX
// interface (regcomp, regexec, regerror, regfree).
//
//   qgrep [-E] [-i] [-c] [-n] [-v] PATTERN [FILE]...
//
// The status is grep's: 0 when a line was selected, 1 when none was, 2 on an error.
#include <fcntl.h>
#include <unistd.h>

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

[[noreturn]] void out_of_memory() {
  std::fprintf(stderr, "qgrep: out of memory\n");
  std::exit(2);
}

// The lines of one input, read in large blocks: each line is handed out NUL-terminated in
// place of its line end, so that regexec sees it without a copy. A line longer than the
// buffer grows it. Blocks come from read(), which gives what a pipe holds without waiting for
// a whole block, so lines from a slow writer are answered as they come.
class line_reader {
 public:
  explicit line_reader(int descriptor) : descriptor_(descriptor) {}
  line_reader(const line_reader&) = delete;
  line_reader& operator=(const line_reader&) = delete;
  ~line_reader() { std::free(buffer_); }

  // The next line and its length (without its line end), or false at the end or on an error.
  bool next(char** line, std::size_t* length) {
    for (;;) {
      if (taken_ < filled_) {
        char* begin = buffer_ + taken_;
        auto* end = static_cast<char*>(std::memchr(begin, '\n', filled_ - taken_));
        if (end != nullptr || at_end_) {
          if (end == nullptr) end = buffer_ + filled_;  // a last line without a line end
          *end = '\0';
          *line = begin;
          *length = static_cast<std::size_t>(end - begin);
          taken_ = end == buffer_ + filled_ ? filled_ : static_cast<std::size_t>(end - buffer_) + 1;
          return true;
        }
      } else if (at_end_) {
        return false;
      }
      fill();
    }
  }

  bool failed() const { return failed_; }

 private:
  static constexpr std::size_t block = 1 << 17;

  // Moves the unfinished line to the front and reads a block behind it, growing the buffer
  // when the line fills it; one byte stays free for the NUL of a last line without a line end.
  void fill() {
    std::size_t kept = filled_ - taken_;
    if (taken_ > 0) std::memmove(buffer_, buffer_ + taken_, kept);
    taken_ = 0;
    filled_ = kept;
    if (capacity_ - filled_ < block + 1) {
      std::size_t grown = capacity_ == 0 ? 2 * block : 2 * capacity_;
      auto* bigger = static_cast<char*>(std::realloc(buffer_, grown));
      if (bigger == nullptr) out_of_memory();
      buffer_ = bigger;
      capacity_ = grown;
    }
    ssize_t got;
    do {
      got = ::read(descriptor_, buffer_ + filled_, capacity_ - filled_ - 1);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
      at_end_ = true;
      failed_ = got < 0;
      return;
    }
    filled_ += static_cast<std::size_t>(got);
  }

  int descriptor_;
  char* buffer_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t filled_ = 0;
  std::size_t taken_ = 0;
  bool at_end_ = false;
  bool failed_ = false;
};

enum class outcome { searched, unreadable, search_failed };

// Searches one input; *selected counts the lines selected. A search that cannot be answered
// (regexec gives up, REG_ESPACE) is reported with its message and ends the input: a count or a
// list that left the line out would be wrong.
outcome search(const quillpat::regex_t* pattern, const settings& options, int input,
               const char* name, const char* label, long* selected) {
  line_reader reader(input);
  char* line;
  std::size_t length;
  *selected = 0;
  for (long number = 1; reader.next(&line, &length); ++number) {
    int code = quillpat::regexec(pattern, line, 0, nullptr, 0);
    if (code != 0 && code != quillpat::REG_NOMATCH) {
      char message[128];
      quillpat::regerror(code, pattern, message, sizeof message);
      std::fprintf(stderr, "qgrep: %s:%ld: %s\n", name, number, message);
      return outcome::search_failed;
    }
    bool matches = code == 0;
    if (matches == options.invert) continue;
    ++*selected;
    if (options.count_only) continue;
    if (label != nullptr) std::printf("%s:", label);
    if (options.line_numbers) std::printf("%ld:", number);
    line[length] = '\n';
    std::fwrite(line, 1, length + 1, stdout);
  }
  if (reader.failed()) return outcome::unreadable;
  if (options.count_only) {
    if (label != nullptr) std::printf("%s:", label);
    std::printf("%ld\n", *selected);
  }
  return outcome::searched;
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
    long found = 0;
    outcome result = search(&pattern, options, 0, "(standard input)", nullptr, &found);
    if (result == outcome::unreadable) std::fprintf(stderr, "qgrep: read error\n");
    failed = result != outcome::searched;
    selected = found;
  }
  for (; arg < argc; ++arg) {
    int input = ::open(argv[arg], O_RDONLY);
    if (input < 0) {
      std::fprintf(stderr, "qgrep: %s: %s\n", argv[arg], std::strerror(errno));
      failed = true;
      continue;
    }
    long found = 0;
    outcome result =
        search(&pattern, options, input, argv[arg], files > 1 ? argv[arg] : nullptr, &found);
    if (result == outcome::unreadable) std::fprintf(stderr, "qgrep: %s: read error\n", argv[arg]);
    if (result != outcome::searched) failed = true;
    selected += found;
    ::close(input);
  }
  quillpat::regfree(&pattern);
  // Lines that never reached the output are an error too, not a success.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "qgrep: write error: %s\n", std::strerror(errno));
    return 2;
  }
  if (failed) return 2;
  return selected > 0 ? 0 : 1;
}
