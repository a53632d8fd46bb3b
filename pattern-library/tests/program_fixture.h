// Compiling a pattern in a test and showing the program: bytes as hex for the comparison,
// the lister's text in the failure message.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "automaton.h"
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

// Turns the searcher's fast paths off for the scope of a test, to see the matcher alone: what a
// fast path must agree with, and the bounds that it may answer within.
struct fast_paths_off {
  unsigned saved = quillpat::disabled_fast_paths;
  explicit fast_paths_off(unsigned which = quillpat::FAST_PATH_ALL) {
    quillpat::disabled_fast_paths = which;
  }
  ~fast_paths_off() { quillpat::disabled_fast_paths = saved; }
  fast_paths_off(const fast_paths_off&) = delete;
  fast_paths_off& operator=(const fast_paths_off&) = delete;
};

// The searches of its scope use the automaton however short their subject.
struct automaton_always {
  std::int32_t saved = quillpat::automaton_stretch;
  automaton_always() { quillpat::automaton_stretch = 0; }
  ~automaton_always() { quillpat::automaton_stretch = saved; }
  automaton_always(const automaton_always&) = delete;
  automaton_always& operator=(const automaton_always&) = delete;
};

// A char_map folding upper case to lower case, as case-insensitive matching uses.
struct case_folding_map {
  unsigned char map[256];
  case_folding_map() {
    for (unsigned b = 0; b < 256; ++b)
      map[b] = static_cast<unsigned char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
  }
};

// A pattern compiled for matching and searching, released at the end of the scope: compiled by
// compile_program under syntax, with newline_anchors set as re_compile_pattern sets it, the
// caller's char_map, and a fastmap of its own when asked for.
struct search_pattern {
  quillpat::compiled_pattern record{};
  unsigned char fastmap[256] = {};
  int result;
  search_pattern(std::string_view pattern, std::uint32_t syntax, unsigned char* char_map = nullptr,
                 bool with_fastmap = false);
  ~search_pattern();
  search_pattern(const search_pattern&) = delete;
  search_pattern& operator=(const search_pattern&) = delete;
};

// A subject part in a block of exactly its size, so that a sanitizer sees any read past it.
struct subject_part {
  std::vector<char> bytes;
  explicit subject_part(std::string_view text) : bytes(text.begin(), text.end()) {}
  const char* data() const { return bytes.empty() ? nullptr : bytes.data(); }
  std::int32_t size() const { return static_cast<std::int32_t>(bytes.size()); }
};

// Registers as text: "0-3 1-2 _" for slots 0, 1, 2, "_" where a slot is unset (-1, -1).
std::string registers_text(const quillpat::match_registers& regs, std::uint32_t slots);

// The result of a match or search and the registers it filled (ARRAYS_NONE, then released).
struct outcome {
  std::int32_t value;
  std::string registers;  // slots 0 to re_nsub, empty when nothing matched
};
outcome match_2(search_pattern& pattern, std::string_view part1, std::string_view part2,
                std::int32_t pos, std::int32_t stop);
outcome search_2(search_pattern& pattern, std::string_view part1, std::string_view part2,
                 std::int32_t start, std::int32_t range, std::int32_t stop);

}  // namespace program_fixture
