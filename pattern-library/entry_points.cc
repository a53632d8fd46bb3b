// The library-wide settings and the compile-side entry points over compile_program: the syntax
// word, re_compile_pattern with its flag settings, and regfree.
#include <cstdlib>

#include "pattern_internals.h"

namespace quillpat {

std::uint32_t re_syntax_options = 0;
std::int32_t re_max_failures = 2000;

std::uint32_t re_set_syntax(std::uint32_t syntax) {
  std::uint32_t previous = re_syntax_options;
  re_syntax_options = syntax;
  return previous;
}

const char* re_compile_pattern(const char* pattern, std::int32_t length,
                               compiled_pattern* target) {
  target->register_mode = ARRAYS_NONE;
  target->no_groups = 0;
  target->newline_anchors = 1;
  return error_message(compile_program(pattern, length, re_syntax_options, target));
}

void regfree(regex_t* preg) {
  std::free(preg->code);
  preg->code = nullptr;
  preg->code_capacity = 0;
  preg->code_length = 0;
  std::free(preg->fastmap);
  preg->fastmap = nullptr;
  preg->fastmap_valid = 0;
  std::free(preg->char_map);
  preg->char_map = nullptr;
}

}  // namespace quillpat
