// quill-catalogue: compiles one translation text into one binary message catalogue. Reports
// every error of the text with its line, and writes the catalogue only when there is none.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue_image.h"
#include "replace_file.h"
#include "translation_text.h"

namespace {

using namespace quill_catalogue;

// main parses the arguments, then prints the help or version, or hands the command line to
// compile. That reads the whole input, parses it, turns its entries into pairs, builds the image
// in memory and writes it out last, each stage running only if the one before succeeded. Failures
// travel back as values, an optional or an error text that is empty on success, and become a line
// on standard error and an exit status: 2 for bad arguments, 1 for whatever fails later.
constexpr char program[] = "quill-catalogue";
constexpr std::size_t error_limit = 20;
constexpr int status_bad_input = 1;
constexpr int status_bad_usage = 2;

constexpr char help_text[] =
    "Usage: quill-catalogue [OPTION]... -o OUTPUT INPUT\n"
    "Compile the translation text INPUT into the binary message catalogue OUTPUT.\n"
    "\n"
    "  -o, --output=FILE     write the catalogue to FILE (\"-\": standard output)\n"
    "      --opposite-order  write the words in the byte order opposite to this machine's\n"
    "      --no-hash         write no hash table, so that readers search by bisection\n"
    "      --help            show this help and exit\n"
    "      --version         show the version and exit\n";

struct command_line {
  image_options image;
  std::string output;
  // Holds every operand so that a surplus one can be named in the error; after a successful parse
  // for compiling there is exactly one, which compile takes with front().
  std::vector<std::string> inputs;
};

struct usage_error {
  std::string message;
};

enum class request { compile, help, version };

// When error is set, the other members may be half filled and must not be used; what still says
// compile by default, so error has to be tested first.
struct parsed_command_line {
  request what = request::compile;
  command_line line;
  std::optional<usage_error> error;
};

// Options and operands may come in any order, and the last output given wins. The first error ends
// parsing, and so does --help or --version, so what follows these is not looked at and a missing
// output or input does not matter.
parsed_command_line parse_command_line(int argc, char** argv) {
  parsed_command_line parsed;
  command_line& line = parsed.line;
  bool output_given = false;
  auto fail = [&](std::string message) {
    parsed.error = usage_error{std::move(message)};
    return parsed;
  };
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // A lone "-" or an empty argument is too short to be an option and counts as an operand, as
    // does everything after "--".
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      line.inputs.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    if (arg.substr(0, 2) == "--") {
      std::string_view name = arg.substr(2);
      // Kept apart from an empty text: "--output=" has an empty value, refused at the end, while
      // "--output" takes the next argument. The split is at the first "=", so "--output=a=b" names
      // "a=b".
      std::optional<std::string_view> value;
      if (std::size_t equals = name.find('='); equals != std::string_view::npos) {
        value = name.substr(equals + 1);
        name = name.substr(0, equals);
      }
      if (name == "output") {
        if (!value) {
          if (i + 1 >= argc) return fail("option '--output' needs an argument");
          value = argv[++i];
        }
        line.output = std::string(*value);
        output_given = true;
        continue;
      }
      bool known =
          name == "help" || name == "version" || name == "opposite-order" || name == "no-hash";
      if (!known) return fail("unknown option '--" + std::string(name) + "'");
      if (value) return fail("option '--" + std::string(name) + "' takes no argument");
      if (name == "help") {
        parsed.what = request::help;
        return parsed;
      }
      if (name == "version") {
        parsed.what = request::version;
        return parsed;
      }
      if (name == "opposite-order") line.image.opposite_order = true;
      if (name == "no-hash") line.image.hash_table = false;
      continue;
    }
    if (arg[1] != 'o') return fail("unknown option '-" + std::string(1, arg[1]) + "'");
    // "-oout.mo" names out.mo; a bare "-o" takes the next argument whatever it looks like, even
    // "--".
    if (arg.size() > 2) {
      line.output = std::string(arg.substr(2));
    } else {
      if (i + 1 >= argc) return fail("option '-o' needs an argument");
      line.output = argv[++i];
    }
    output_given = true;
  }
  if (!output_given) return fail("no output file given (-o OUTPUT)");
  if (line.output.empty()) return fail("the output file name is empty");
  if (line.inputs.empty()) return fail("no input file given");
  if (line.inputs.size() > 1) return fail("extra operand '" + line.inputs[1] + "'");
  return parsed;
}

// Gives the file's bytes, or nothing with the reason in error; an empty file is a success with an
// empty text.
std::optional<std::string> read_file(const std::string& path, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  std::string text;
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  // fread gives 0 both at the end of the file and on failure, and only ferror tells them apart.
  // errno is saved at once because fclose may change it.
  bool failed = std::ferror(file) != 0;
  int read_errno = errno;
  std::fclose(file);
  if (failed) {
    error = std::strerror(read_errno);
    return std::nullopt;
  }
  return text;
}

// The catalogue goes out only once it is complete, as with a file, and a failed write is told.
std::string write_standard_output(const std::string& image) {
  // Cleared so that an old value is not reported as the cause; if the failure sets none, EIO
  // stands in.
  errno = 0;
  bool written = std::fwrite(image.data(), 1, image.size(), stdout) == image.size();
  // A short image may still sit in the stdio buffer after fwrite succeeds, so a full device may
  // show only at this flush.
  if (std::fflush(stdout) != 0) written = false;
  if (written) return {};
  return std::strerror(errno != 0 ? errno : EIO);
}

int compile(const command_line& line) {
  const std::string& input = line.inputs.front();
  std::string error;
  std::optional<std::string> text = read_file(input, error);
  if (!text) {
    std::fprintf(stderr, "%s: %s: %s\n", program, input.c_str(), error.c_str());
    return status_bad_input;
  }
  // One error more than is printed is asked for, so that a 21st tells compile the list was cut
  // short.
  translation_text read = read_translation_text(*text, error_limit + 1);
  if (!read.errors.empty()) {
    for (std::size_t i = 0; i < read.errors.size() && i < error_limit; ++i)
      std::fprintf(stderr, "%s:%d: %s\n", input.c_str(), read.errors[i].line,
                   read.errors[i].message.c_str());
    if (read.errors.size() > error_limit)
      std::fprintf(stderr, "%s: too many errors; stopped reading\n", input.c_str());
    return status_bad_input;
  }
  std::vector<message_pair> pairs;
  // The braces evaluate left to right, so the identifier is made from the whole entry before its
  // translation is moved out.
  for (translation_entry& entry : catalogue_entries(read.entries))
    pairs.push_back({catalogue_identifier(entry), std::move(entry.translation)});
  std::optional<std::string> image = build_catalogue_image(std::move(pairs), line.image);
  if (!image) {
    std::fprintf(stderr, "%s: %s: the catalogue would not fit 32-bit offsets\n", program,
                 line.output.c_str());
    return status_bad_input;
  }
  // Only the exact text "-" means standard output; "./-" goes to replace_file and names a file.
  if (line.output == "-") {
    error = write_standard_output(*image);
    if (!error.empty()) {
      std::fprintf(stderr, "%s: standard output: %s\n", program, error.c_str());
      return status_bad_input;
    }
    return 0;
  }
  error = replace_file(line.output, *image);
  if (!error.empty()) {
    std::fprintf(stderr, "%s: %s: %s\n", program, line.output.c_str(), error.c_str());
    return status_bad_input;
  }
  return 0;
}

// The help and the version are the whole output of their runs: a failed write of them is told,
// and the run fails, rather than exiting 0 with nothing shown.
int finish_standard_output() {
  errno = 0;
  // ferror catches a write that already failed in fputs or printf, which a later successful flush
  // would not show.
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return 0;
  std::fprintf(stderr, "%s: write error: %s\n", program, std::strerror(errno != 0 ? errno : EIO));
  return status_bad_input;
}

}  // namespace

int main(int argc, char** argv) {
  parsed_command_line parsed = parse_command_line(argc, argv);
  if (parsed.error) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program,
                 parsed.error->message.c_str(), program);
    return status_bad_usage;
  }
  switch (parsed.what) {
    case request::help:
      std::fputs(help_text, stdout);
      return finish_standard_output();
    case request::version:
      std::printf("%s (quillkit) %s\n", program, QUILL_VERSION);
      return finish_standard_output();
    case request::compile:
      break;
  }
  return compile(parsed.line);
}
