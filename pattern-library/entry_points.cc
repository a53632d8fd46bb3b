// The library-wide settings and the entry points over the compiler and the searcher: the syntax
// word, re_compile_pattern with its flag settings, the one-pattern interface re_comp/re_exec,
// and the POSIX interface regcomp/regexec/regfree.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "pattern_internals.h"

namespace quillpat {

std::uint32_t re_syntax_options = 0;
std::int32_t re_max_failures = default_max_failures;

// Hands back the old word so that a caller can restore it after compiling.
std::uint32_t re_set_syntax(std::uint32_t syntax) {
  std::uint32_t previous = re_syntax_options;
  re_syntax_options = syntax;
  return previous;
}

// The record must come initialised: the compiler passes its code pointer to realloc and trusts
// code_capacity. Fastmap and char_map stay as the caller set them.
const char* re_compile_pattern(const char* pattern, std::int32_t length,
                               compiled_pattern* target) {
  target->register_mode = ARRAYS_NONE;
  target->no_groups = 0;
  target->newline_anchors = 1;
  return error_message(compile_program(pattern, length, re_syntax_options, target));
}

namespace {

// The pattern of re_comp and re_exec, for the life of the process.
compiled_pattern saved_pattern{};

// Only a starting size; ensure_capacity doubles it when a program needs more.
constexpr std::uint32_t saved_pattern_capacity = 200;

}  // namespace

// A null string compiles nothing and only reports whether the buffer exists. The buffer is
// allocated once and reused, so each new pattern overwrites the one before.
const char* re_comp(const char* string) {
  if (string == nullptr)
    return saved_pattern.code != nullptr ? nullptr : "No previous regular expression";
  if (saved_pattern.code == nullptr) {
    saved_pattern.code = static_cast<unsigned char*>(std::malloc(saved_pattern_capacity));
    if (saved_pattern.code == nullptr) return error_message(REG_ESPACE);
    saved_pattern.code_capacity = saved_pattern_capacity;
    // Without a fastmap the pattern still works; the searcher then tries every position.
    saved_pattern.fastmap = static_cast<unsigned char*>(std::malloc(256));
    if (saved_pattern.fastmap == nullptr) return error_message(REG_ESPACE);
  }
  saved_pattern.newline_anchors = 1;
  std::size_t length = std::strlen(string);
  // Lengths and positions are 32-bit signed, so a longer string must be refused before the cast.
  if (length > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    return error_message(REG_ETOOBIG);
  return error_message(compile_program(string, static_cast<std::int32_t>(length),
                                       re_syntax_options, &saved_pattern));
}

int re_exec(const char* string) {
  std::size_t length = std::strlen(string);
  if (length > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return 0;
  auto size = static_cast<std::int32_t>(length);
  // A match at the very start gives 0, hence the test for >= 0; any negative result counts as no
  // match.
  return re_search(&saved_pattern, string, size, 0, size, nullptr) >= 0 ? 1 : 0;
}

namespace {

// The fastmap of a compiled pattern, worked out now so that searches only read the record and
// threads may share it. Where it cannot be had (memory, or more branches than re_max_failures
// allows), every position is tried instead, with the same results.
void give_fastmap(regex_t* preg) {
  preg->fastmap = static_cast<unsigned char*>(std::malloc(256));
  if (preg->fastmap == nullptr) return;
  if (re_compile_fastmap(preg) != 0) {
    std::free(preg->fastmap);
    preg->fastmap = nullptr;
    preg->fastmap_valid = 0;
    preg->may_match_empty = 0;
  }
}

}  // namespace

int regcomp(regex_t* preg, const char* pattern, int cflags) {
  // The record may come uninitialised; every field is given a value here or by the compiler.
  *preg = compiled_pattern{};
  std::uint32_t syntax = (cflags & REG_EXTENDED) ? SYNTAX_POSIX_EXTENDED : SYNTAX_POSIX_BASIC;
  if (cflags & REG_ICASE) {
    preg->char_map = static_cast<unsigned char*>(std::malloc(256));
    if (preg->char_map == nullptr) return REG_ESPACE;
    for (unsigned b = 0; b < 256; ++b)
      preg->char_map[b] =
          static_cast<unsigned char>(b < 128 && std::isupper(static_cast<int>(b)) ? b + 32 : b);
  }
  if (cflags & REG_NEWLINE) {
    syntax &= ~SYNTAX_DOT_MATCHES_NEWLINE;
    syntax |= SYNTAX_NOT_LIST_EXCLUDES_NEWLINE;
    preg->newline_anchors = 1;
  } else {
    preg->newline_anchors = 0;
  }
  preg->no_groups = (cflags & REG_NOSUB) ? 1 : 0;
  std::size_t length = std::strlen(pattern);
  int code = length > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())
                 ? REG_ETOOBIG
                 : compile_program(pattern, static_cast<std::int32_t>(length), syntax, preg);
  if (code == REG_OK) give_fastmap(preg);
  return code == REG_ECLOSE ? REG_EPAREN : code;
}

int regexec(const regex_t* preg, const char* string, std::uint32_t nmatch, regmatch_t* pmatch,
            int eflags) {
  std::size_t length = std::strlen(string);
  if (length > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    return REG_NOMATCH;
  auto size = static_cast<std::int32_t>(length);
  bool positions_wanted = !preg->no_groups && nmatch > 0;
  compiled_pattern copy = *preg;
  copy.not_line_start = (eflags & REG_NOTBOL) ? 1 : 0;
  copy.not_line_end = (eflags & REG_NOTEOL) ? 1 : 0;
  copy.register_mode = ARRAYS_FIXED;
  match_registers regs{0, nullptr, nullptr};
  if (positions_wanted) {
    regs.slot_count = nmatch;
    regs.starts = static_cast<regoff_t*>(std::malloc(sizeof(regoff_t) * nmatch));
    regs.ends = static_cast<regoff_t*>(std::malloc(sizeof(regoff_t) * nmatch));
    if (regs.starts == nullptr || regs.ends == nullptr) {
      std::free(regs.starts);
      std::free(regs.ends);
      return REG_ESPACE;
    }
  }
  std::int32_t r = re_search(&copy, string, size, 0, size, positions_wanted ? &regs : nullptr);
  if (positions_wanted) {
    if (r >= 0)
      for (std::uint32_t i = 0; i < nmatch; ++i) pmatch[i] = {regs.starts[i], regs.ends[i]};
    std::free(regs.starts);
    std::free(regs.ends);
  }
  // -2 is the search giving up (its stack or budget spent, memory short): no answer at all.
  if (r == -2) return REG_ESPACE;
  return r >= 0 ? 0 : REG_NOMATCH;
}

// Frees what the record owns, not the record itself. Null pointers and zero capacity let it be
// freed again or compiled into anew.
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
