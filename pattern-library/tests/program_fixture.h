// Compiling a pattern in a test and showing the program: bytes as hex for the comparison,
// the lister's text in the failure message.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pattern_internals.h"

namespace program_fixture {

struct compiled {
  int result;
  std::string code;  // the program bytes, code_length of them
  std::uint32_t re_nsub;
};

// Compiles pattern under syntax into a fresh record (released again), with char_map when given.
compiled compile(std::string_view pattern, std::uint32_t syntax,
                 unsigned char* char_map = nullptr);

// "0E 06 00 01 01 61" as bytes; blanks and commas are separators.
std::string from_hex(std::string_view hex);
std::string to_hex(std::string_view bytes);

// The lister's text for a program.
std::string listing(std::string_view code);

// Shows expected and actual programs, as listings and hex, for a failure message.
std::string describe_mismatch(std::string_view expected, std::string_view actual);

// Chooses a multibyte kind for the scope of a test and goes back to single bytes after it.
struct multibyte_kind {
  explicit multibyte_kind(std::int32_t kind) { quillpat::mbcinit(kind); }
  ~multibyte_kind() { quillpat::mbcinit(quillpat::MB_KIND_NONE); }
  multibyte_kind(const multibyte_kind&) = delete;
  multibyte_kind& operator=(const multibyte_kind&) = delete;
};

// A char_map folding upper case to lower case, as case-insensitive matching uses.
struct case_folding_map {
  unsigned char map[256];
  case_folding_map() {
    for (unsigned b = 0; b < 256; ++b)
      map[b] = static_cast<unsigned char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
  }
};

}  // namespace program_fixture
