// The option scanner: each call takes the next option from argv (single letters, clusters,
// long options, the -W form), reorders argv so that options come first when permuting, and
// keeps its position between calls in process-wide state.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "option_scanner_internal.h"
#include "quillcore.h"

namespace quillcore {

char* optarg = nullptr;
int optind = 1;
int opterr = 1;
int optopt = '?';
int __getopt_initialized = 0;

namespace {

using option_scanning::match_long_option;
using option_scanning::rotate_operands;

enum scan_order_kind { stop_at_operand = 0, permute_operands = 1, operands_in_place = 2 };

// Where the scan is inside a cluster of letters (or a long option text), or null between
// elements.
char* cluster_rest = nullptr;
scan_order_kind scan_order = permute_operands;
bool posix_mode = false;
// Operands skipped by a permuting scan and not yet moved behind the options: [first, last).
int first_operand = 1;
int last_operand = 1;

struct call {
  int argc;
  char** argv;
  const char* letters;  // the option string after its scan-order prefix
  const long_option* long_options;
  int* long_index;
  bool long_only;
};

void scanner_initialise(const char* optstring) {
  first_operand = last_operand = optind;
  cluster_rest = nullptr;
  posix_mode = std::getenv("POSIXLY_CORRECT") != nullptr;
  if (optstring[0] == '-')
    scan_order = operands_in_place;
  else if (optstring[0] == '+' || posix_mode)
    scan_order = stop_at_operand;
  else
    scan_order = permute_operands;
}

const char* skip_scan_order_prefix(const char* optstring) {
  return optstring[0] == '-' || optstring[0] == '+' ? optstring + 1 : optstring;
}

// The first occurrence of c in the option letters; the terminating NUL is never found.
const char* find_option_letter(const char* letters, char c) {
  if (c == '\0') return nullptr;
  return std::strchr(letters, c);
}

bool is_operand(const char* element) { return element[0] != '-' || element[1] == '\0'; }

// A missing argument is told apart from other errors only when the caller asked for it.
int missing_argument_result(const call& scan) { return scan.letters[0] == ':' ? ':' : '?'; }

void skip_to_end_of_element() { cluster_rest += std::strlen(cluster_rest); }

// The caller may report through the record's flag instead of the result.
int long_option_found(const call& scan, int index) {
  const long_option& record = scan.long_options[index];
  skip_to_end_of_element();
  if (scan.long_index != nullptr) *scan.long_index = index;
  if (record.flag_ptr != nullptr) {
    *record.flag_ptr = record.value;
    return 0;
  }
  return record.value;
}

// Steps to the next element that holds options, moving skipped operands when permuting.
// Returns true with the call's result (-1 at the end, 1 for an operand kept in place), or
// false with cluster_rest inside the new option element.
bool move_to_next_element(const call& scan, int& result) {
  if (last_operand > optind) last_operand = optind;
  if (first_operand > optind) first_operand = optind;

  if (scan_order == permute_operands) {
    if (first_operand != last_operand && last_operand != optind)
      rotate_operands(scan.argv, first_operand, last_operand, optind);
    else if (last_operand != optind)
      first_operand = optind;
    while (optind < scan.argc && is_operand(scan.argv[optind])) ++optind;
    last_operand = optind;
  }

  // An optind past argc (a caller's, or 1 when argc is 0) ends the scan: what lies beyond
  // argv's last entry is not the program's arguments, and may be its environment.
  if (optind < scan.argc && std::strcmp(scan.argv[optind], "--") == 0) {
    ++optind;
    if (first_operand != last_operand && last_operand != optind)
      rotate_operands(scan.argv, first_operand, last_operand, optind);
    else if (first_operand == last_operand)
      first_operand = optind;
    last_operand = scan.argc;
    optind = scan.argc;
  }

  if (optind >= scan.argc) {
    if (first_operand != last_operand) optind = first_operand;
    result = -1;
    return true;
  }

  char* element = scan.argv[optind];
  if (is_operand(element)) {
    if (scan_order == stop_at_operand) {
      result = -1;
      return true;
    }
    optarg = element;
    ++optind;
    result = 1;
    return true;
  }

  cluster_rest = element + 1;
  if (scan.long_options != nullptr && element[1] == '-') ++cluster_rest;
  return false;
}

bool scans_as_long_option(const call& scan, const char* element) {
  if (scan.long_options == nullptr) return false;
  if (element[1] == '-') return true;
  return scan.long_only &&
         (element[2] != '\0' || find_option_letter(scan.letters, element[1]) == nullptr);
}

// Returns true with the call's result, or false when a long-only scan finds no long name and
// the element should be read as letters instead.
bool scan_long_option(const call& scan, int& result) {
  const char* element = scan.argv[optind];
  const bool two_dashes = element[1] == '-';
  char* text_end = cluster_rest;
  while (*text_end != '\0' && *text_end != '=') ++text_end;
  auto match = match_long_option(scan.long_options, cluster_rest,
                                 static_cast<std::size_t>(text_end - cluster_rest));

  if (match.ambiguous) {
    if (opterr) std::fprintf(stderr, "%s: option `%s' is ambiguous\n", scan.argv[0], element);
    skip_to_end_of_element();
    ++optind;
    optopt = 0;
    result = '?';
    return true;
  }

  if (match.index >= 0) {
    const long_option& record = scan.long_options[match.index];
    ++optind;
    if (*text_end == '=') {
      if (record.arg_mode != arg_none) {
        optarg = text_end + 1;
      } else {
        if (opterr) {
          if (two_dashes)
            std::fprintf(stderr, "%s: option `--%s' doesn't allow an argument\n", scan.argv[0],
                         record.name);
          else
            std::fprintf(stderr, "%s: option `%c%s' doesn't allow an argument\n", scan.argv[0],
                         element[0], record.name);
        }
        skip_to_end_of_element();
        optopt = record.value;
        result = '?';
        return true;
      }
    } else if (record.arg_mode == arg_required) {
      if (optind < scan.argc) {
        optarg = scan.argv[optind++];
      } else {
        if (opterr)
          std::fprintf(stderr, "%s: option `%s' requires an argument\n", scan.argv[0], element);
        skip_to_end_of_element();
        optopt = record.value;
        result = missing_argument_result(scan);
        return true;
      }
    }
    result = long_option_found(scan, match.index);
    return true;
  }

  if (!scan.long_only || two_dashes || find_option_letter(scan.letters, *cluster_rest) == nullptr) {
    if (opterr) {
      if (two_dashes)
        std::fprintf(stderr, "%s: unrecognized option `--%s'\n", scan.argv[0], cluster_rest);
      else
        std::fprintf(stderr, "%s: unrecognized option `%c%s'\n", scan.argv[0], element[0],
                     cluster_rest);
    }
    skip_to_end_of_element();
    ++optind;
    optopt = 0;
    result = '?';
    return true;
  }
  return false;
}

// -W WORD (or -WWORD) stands for --WORD; a word that names no long option is handed back.
int scan_w_form(const call& scan) {
  char* word;
  if (*cluster_rest != '\0') {
    word = cluster_rest;
    ++optind;
  } else if (optind >= scan.argc) {
    if (opterr)
      std::fprintf(stderr, "%s: option requires an argument -- %c\n", scan.argv[0], 'W');
    optopt = 'W';
    return missing_argument_result(scan);
  } else {
    word = scan.argv[optind++];
  }
  optarg = word;

  cluster_rest = word;
  char* text_end = word;
  while (*text_end != '\0' && *text_end != '=') ++text_end;
  auto match =
      match_long_option(scan.long_options, word, static_cast<std::size_t>(text_end - word));

  if (match.ambiguous) {
    if (opterr) std::fprintf(stderr, "%s: option `-W %s' is ambiguous\n", scan.argv[0], word);
    skip_to_end_of_element();
    return '?';
  }
  if (match.index < 0) {
    cluster_rest = nullptr;
    return 'W';
  }

  const long_option& record = scan.long_options[match.index];
  if (*text_end == '=') {
    if (record.arg_mode != arg_none) {
      optarg = text_end + 1;
    } else {
      if (opterr)
        std::fprintf(stderr, "%s: option `-W %s' doesn't allow an argument\n", scan.argv[0],
                     record.name);
      skip_to_end_of_element();
      return '?';
    }
  } else if (record.arg_mode == arg_required) {
    if (optind < scan.argc) {
      optarg = scan.argv[optind++];
    } else {
      if (opterr)
        std::fprintf(stderr, "%s: option `%s' requires an argument\n", scan.argv[0],
                     scan.argv[optind - 1]);
      skip_to_end_of_element();
      return missing_argument_result(scan);
    }
  }
  return long_option_found(scan, match.index);
}

int scan_short_option(const call& scan) {
  // Letters are bytes: one of 0x80-0xFF comes back as its unsigned value, never as a negative
  // number that a caller would take for the end of the options.
  const int c = static_cast<unsigned char>(*cluster_rest++);
  const char* letter = find_option_letter(scan.letters, static_cast<char>(c));
  if (*cluster_rest == '\0') ++optind;

  if (letter == nullptr || c == ':') {
    if (opterr)
      std::fprintf(stderr, posix_mode ? "%s: illegal option -- %c\n" : "%s: invalid option -- %c\n",
                   scan.argv[0], c);
    optopt = c;
    return '?';
  }
  if (letter[0] == 'W' && letter[1] == ';') return scan_w_form(scan);
  if (letter[1] != ':') return c;

  if (letter[2] == ':') {
    if (*cluster_rest != '\0') {
      optarg = cluster_rest;
      ++optind;
    }
    cluster_rest = nullptr;
    return c;
  }
  if (*cluster_rest != '\0') {
    optarg = cluster_rest;
    ++optind;
  } else if (optind >= scan.argc) {
    if (opterr)
      std::fprintf(stderr, "%s: option requires an argument -- %c\n", scan.argv[0], c);
    optopt = c;
    cluster_rest = nullptr;
    return missing_argument_result(scan);
  } else {
    optarg = scan.argv[optind++];
  }
  cluster_rest = nullptr;
  return c;
}

}  // namespace

int _getopt_internal(int argc, char** argv, const char* optstring,
                     const long_option* long_options, int* long_index, int long_only) {
  optarg = nullptr;
  if (optind == 0 || __getopt_initialized == 0) {
    if (optind == 0) optind = 1;
    scanner_initialise(optstring);
    __getopt_initialized = 1;
  }
  const call scan{argc,         argv,       skip_scan_order_prefix(optstring),
                  long_options, long_index, long_only != 0};

  if (cluster_rest == nullptr || *cluster_rest == '\0') {
    int result;
    if (move_to_next_element(scan, result)) return result;
    // The choice between a long option and letters is made once per element: the rest of a
    // cluster is always letters.
    if (scans_as_long_option(scan, argv[optind]) && scan_long_option(scan, result))
      return result;
  }
  return scan_short_option(scan);
}

int getopt(int argc, char** argv, const char* optstring) {
  return _getopt_internal(argc, argv, optstring, nullptr, nullptr, 0);
}

int getopt_long(int argc, char** argv, const char* optstring, const long_option* long_options,
                int* long_index) {
  return _getopt_internal(argc, argv, optstring, long_options, long_index, 0);
}

int getopt_long_only(int argc, char** argv, const char* optstring,
                     const long_option* long_options, int* long_index) {
  return _getopt_internal(argc, argv, optstring, long_options, long_index, 1);
}

}  // namespace quillcore
