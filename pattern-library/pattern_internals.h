// Names that the stages of quillpat share and callers never see: the compiler's state and its
// buffer growth, which the bracket-set builder writes through, the word table, the message
// table and the program lister.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>

#include "quillpat.h"

namespace quillpat {

// The largest program; every jump offset inside it must still fit 16 bits signed.
inline constexpr std::int32_t max_program_size = 65536;

// 1 for a-z, A-Z, 0-9 and _, 0 for every other byte value.
extern const std::array<unsigned char, 256> word_table;

inline bool is_lead_byte(unsigned char byte) { return mbctab[byte] != 0; }

// Whether mbctab is the table of MB_KIND_NONE, where every byte is a character of its own and
// the searcher may scan for start bytes without stepping over pairs.
bool single_byte_kind();

// ---- Reading the program ---------------------------------------------------------------------

// A 16-bit two's-complement field, low byte first.
inline std::int32_t read_offset(const unsigned char* field) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(field[0] | (field[1] << 8)));
}
// A 16-bit count, low byte first.
inline std::uint32_t read_count(const unsigned char* field) {
  return static_cast<std::uint32_t>(field[0] | (field[1] << 8));
}
inline void write_count(unsigned char* field, std::uint32_t value) {
  field[0] = static_cast<unsigned char>(value & 0xFF);
  field[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}
// Where the jump, counted loop or count setter at `at` leads: its offset counts from the byte
// behind the offset field, which is at + 3 for all of them.
inline std::int32_t target_of(const unsigned char* code, std::int32_t at) {
  return at + 3 + read_offset(code + at + 1);
}
// The length of a set instruction at `at`, or 0 when it runs past `length` bytes of program.
inline std::int32_t set_instruction_size(const unsigned char* code, std::int32_t at,
                                         std::int32_t length) {
  if (at + 4 > length) return 0;
  std::int32_t bitmap = code[at + 1];
  if (at + 4 + bitmap > length) return 0;
  std::int32_t ranges = static_cast<std::int32_t>(read_count(code + at + 2 + bitmap));
  std::int32_t size = 4 + bitmap + 4 * ranges;
  return at + size > length ? 0 : size;
}

// The length of the instruction at `at`, or 0 for an opcode no compiler writes or one that runs
// past `length` bytes of program: an analysis that meets either gives up rather than guess.
inline std::int32_t instruction_size(const unsigned char* code, std::int32_t at,
                                     std::int32_t length) {
  std::int32_t size;
  switch (code[at]) {
    case OP_EXACT: size = at + 1 < length ? 2 + code[at + 1] : 0; break;
    case OP_SET:
    case OP_SET_NOT: return set_instruction_size(code, at, length);
    case OP_BACKREF: size = 2; break;
    case OP_GROUP_START:
    case OP_GROUP_END:
    case OP_JUMP:
    case OP_ALT_JUMP:
    case OP_FAIL_JUMP:
    case OP_FAIL_JUMP_KEEP:
    case OP_POP_JUMP:
    case OP_MAYBE_POP_JUMP:
    case OP_DUMMY_FAIL_JUMP: size = 3; break;
    case OP_COUNT_ENTER:
    case OP_COUNT_JUMP:
    case OP_COUNT_SET: size = 5; break;
    default: size = code[at] <= OP_NOT_WORD_BOUNDARY ? 1 : 0; break;
  }
  return size != 0 && at + size <= length ? size : 0;
}

// Whether the instruction at `at` consumes a character whenever it succeeds: a jump back may
// land on one, for each round then moves on. A jump back onto anything else but the failure jump
// that heads its loop comes only from a damaged program, whose rounds might never end.
inline bool always_consumes(const unsigned char* code, std::int32_t at, std::int32_t length) {
  switch (code[at]) {
    case OP_ANY:
    case OP_SET:
    case OP_SET_NOT:
    case OP_WORD_CHAR:
    case OP_NOT_WORD_CHAR: return true;
    case OP_EXACT: return at + 1 < length && code[at + 1] > 0;
    default: return false;
  }
}

// One open group: offsets into code, because code moves when it grows.
struct open_group {
  std::int32_t alt_start;
  std::int32_t pending_alt_jump_plus_1;  // 0 when there was none
  std::int32_t inner_count_at;           // the inner-count byte of its OP_GROUP_START
  std::int32_t first_code;               // where the group's code begins
  std::int32_t number;
};

inline constexpr std::int32_t none = -1;

struct compile_state {
  compiled_pattern* target;
  const unsigned char* pattern;
  std::int32_t length;
  std::int32_t position;  // next pattern byte
  std::uint32_t syntax;

  std::int32_t out = 0;
  std::int32_t alt_start = 0;
  std::int32_t pending_alt_jump = none;
  std::int32_t last_atom = none;
  std::int32_t pending_literal = none;
  std::int32_t group_counter = 0;
  // The pattern position just behind the last open-group or vertical-bar operator.
  std::int32_t context_start_at = none;

  open_group* group_stack = nullptr;
  std::int32_t groups_open = 0;
  std::int32_t group_stack_capacity = 0;

  bool has(std::uint32_t bit) const { return (syntax & bit) != 0; }
  bool exhausted() const { return position >= length; }
  // Look-ahead: false where the pattern has no such byte.
  bool next_is(unsigned char c) const { return position < length && pattern[position] == c; }
  bool next_two_are(unsigned char c1, unsigned char c2) const {
    return position + 1 < length && pattern[position] == c1 && pattern[position + 1] == c2;
  }
  unsigned char* code() const { return target->code; }

  // Through char_map when there is one, whatever the byte.
  unsigned char mapped(unsigned char c) const {
    return target->char_map != nullptr ? target->char_map[c] : c;
  }
  // A lead byte is never translated: its meaning depends on the byte after it.
  unsigned char translated(unsigned char c) const { return is_lead_byte(c) ? c : mapped(c); }

  // Callers test exhausted() first.
  unsigned char fetch_raw() { return pattern[position++]; }
  unsigned char fetch() { return translated(pattern[position++]); }
};

// Grows code until it holds end bytes: REG_OK, REG_ETOOBIG past max_program_size, or REG_ESPACE.
int ensure_capacity(compile_state& state, std::int32_t end);
inline int make_room(compile_state& state, std::int32_t bytes) {
  return ensure_capacity(state, state.out + bytes);
}

// Writes the 16-bit offset at `at` so that it reaches target (relative to at + 2); REG_ETOOBIG
// when the distance does not fit.
int store_offset(compile_state& state, std::int32_t at, std::int32_t target);

// Compiles a bracket expression whose [ has just been fetched into one OP_SET or OP_SET_NOT.
int compile_bracket(compile_state& state);

// The compiler behind every compile entry point.
int compile_program(const char* pattern, std::int32_t length, std::uint32_t syntax,
                    compiled_pattern* target);

// The message of an error code, null for REG_OK and for codes outside the table.
const char* error_message(int code);

// Whether code (a single byte's value or lead * 256 + trail) is a member of the set at `set`.
inline bool set_contains(const unsigned char* set, std::uint32_t code) {
  bool result = set[0] == OP_SET_NOT;
  std::uint32_t bitmap_length = set[1];
  if (code <= 0xFF) {
    if (code / 8 < bitmap_length && ((set[2 + code / 8] >> (code % 8)) & 1)) result = !result;
    return result;
  }
  std::uint32_t ranges = read_count(set + 2 + bitmap_length);
  const unsigned char* entries = set + 4 + bitmap_length;
  auto first_of = [&](std::uint32_t i) {
    return static_cast<std::uint32_t>((entries[4 * i] << 8) | entries[4 * i + 1]);
  };
  auto last_of = [&](std::uint32_t i) {
    return static_cast<std::uint32_t>((entries[4 * i + 2] << 8) | entries[4 * i + 3]);
  };
  std::uint32_t low = 0;
  std::uint32_t high = ranges;
  while (low < high) {
    std::uint32_t middle = low + (high - low) / 2;
    if (last_of(middle) < code)
      low = middle + 1;
    else
      high = middle;
  }
  unsigned char trail = static_cast<unsigned char>(code & 0xFF);
  if (low < ranges && first_of(low) <= code && trail != '\n' && trail != 0) result = !result;
  return result;
}

// ---- What a match keeps apart from the program ---------------------------------------------

// The instructions whose state a match keeps, in program order: each counted-loop instruction
// (its count; an OP_COUNT_ENTER has a second slot just after, where its round began when the
// round is one beyond the count, or -1) and each loop headed by an OP_FAIL_JUMP whose end jumps
// back to it (how its end behaves, and for a body that may consume nothing, where its round
// began).
enum class site_kind : unsigned char { counter, loop };

struct program_site {
  std::int32_t at;    // the instruction
  std::int32_t slot;  // the match's value slot for it (counters, loops whose rounds may be empty)
  site_kind kind;
  bool ends_by_popping;     // the loop's end drops its round's failure point
  bool body_may_be_empty;   // a round of the loop may consume nothing
  bool one_character_body;  // the body is one instruction that consumes one character
};

// Worked out from the program bytes alone (and newline_anchors), once per search when a match
// first needs it, and shared by all the starts of that search: the program is never written.
struct program_plan {
  static constexpr std::int32_t inline_sites = 16;
  bool built = false;
  bool failed = false;  // memory ran out for the sites
  std::int32_t count = 0;
  std::int32_t slots = 0;
  program_site* sites = inline_storage;
  program_site inline_storage[inline_sites];

  program_plan() = default;
  program_plan(const program_plan&) = delete;
  program_plan& operator=(const program_plan&) = delete;
  ~program_plan() {
    if (sites != inline_storage) std::free(sites);
  }

  // The site of the instruction at `at`, or null.
  const program_site* find(std::int32_t at) const;
};

// Fills plan (built is set even when it failed).
void build_program_plan(const compiled_pattern* pattern, program_plan* plan);

// The length of the instruction at `at` when it always consumes exactly one character, else 0.
std::int32_t one_character_size(const unsigned char* code, std::int32_t at, std::int32_t length);

// Whether the end of the loop whose body is the one-character instruction at body may drop the
// failure point of the round it ends: leaving the loop before the round could lead nowhere, as
// nothing that follows can begin with the character the round consumed, or nothing follows (a
// later end is then always longer).
bool end_may_pop(const compiled_pattern* pattern, std::int32_t body, std::int32_t end);

// How the end at `end` of a loop with a one-character body behaves: an OP_POP_JUMP always pops,
// an OP_MAYBE_POP_JUMP when end_may_pop says so.
inline bool loop_end_pops(const compiled_pattern* pattern, std::int32_t body, std::int32_t end) {
  const unsigned char op = pattern->code[end];
  return op == OP_POP_JUMP || (op == OP_MAYBE_POP_JUMP && end_may_pop(pattern, body, end));
}

// How many more failure points a match, or all the matches of one search, may resume at.
// re_max_failures bounds only how many are pending at once, and a pattern such as \(a*\)*b can
// resume at exponentially many of them within that depth; past this budget the answer is -2.
struct backtrack_budget {
  std::uint64_t left;
};

// re_max_failures as the library loads it.
inline constexpr std::int32_t default_max_failures = 2000000;

// The budget of a match or a search over a subject of subject_length bytes: 16 resumptions per
// re_max_failures for each byte, and never fewer than 2^20. While re_max_failures holds its
// value at load, the budget is the one of a limit of 2000 (32,000 per byte): the larger stack
// serves long subjects, not deeper backtracking on short ones.
backtrack_budget budget_for(std::int64_t subject_length);

// re_match_2 for the library's own callers, which need not go through the exported symbol; a
// search passes the one budget of all its starts, and the one plan of its program (null: the
// match makes its own).
std::int32_t match_at(compiled_pattern* pattern, const char* string1, std::int32_t size1,
                      const char* string2, std::int32_t size2, std::int32_t pos,
                      match_registers* regs, std::int32_t stop, backtrack_budget* budget,
                      program_plan* plan = nullptr);

// A subject in two parts read as one text of total bytes, where a match reads no further than
// stop: the matcher's and the automaton's view of what re_search_2 is given.
struct subject_text {
  const unsigned char* part1;
  std::int32_t size1;
  const unsigned char* part2;
  std::int32_t total;
  std::int32_t stop;

  unsigned char at(std::int32_t d) const { return d < size1 ? part1[d] : part2[d - size1]; }
  const unsigned char* pointer(std::int32_t d) const {
    return d < size1 ? part1 + d : part2 + (d - size1);
  }
  // Where the part that holds the byte at d ends for this match (clipped at stop).
  std::int32_t part_end(std::int32_t d) const {
    return d < size1 ? (size1 < stop ? size1 : stop) : stop;
  }
};

// The bytes that can begin a match as the subject shows them: byte b passes when accept[b] is
// 1, its fastmap entry through char_map. For the single-byte kind, where no byte is a lead byte.
struct start_byte_scan {
  unsigned char accept[256];
  int count;                 // how many bytes pass
  unsigned char values[4];   // the first four that pass
  bool one_ascii_run;        // more than four pass, and they are low to high, all below 128
  unsigned char low;
  unsigned char high;
};

// The scan for this fastmap and char_map (null for none); computed again only when their bytes
// differ from the last call's in this thread.
const start_byte_scan& start_bytes_for(const unsigned char* fastmap, const unsigned char* map);

// The scan for the bytes b whose accept[b] is not 0.
void describe_byte_set(const unsigned char* accept, start_byte_scan* scan);

// The first position in [from, end) whose byte passes, or end.
const unsigned char* skip_to_start_byte(const start_byte_scan& scan, const unsigned char* from,
                                        const unsigned char* end);

// ---- Fast paths -------------------------------------------------------------------------------

// The searcher's fast paths, each of which gives the answer the matcher gives without it (-2
// excepted: a fast path may answer where the matcher would give up). Tests and the fuzz target
// turn them off through disabled_fast_paths to compare; nothing else writes it.
enum fast_path : unsigned {
  FAST_PATH_REQUIRED_LITERALS = 1u << 0,
  FAST_PATH_START_BYTES = 1u << 1,       // the fastmap's skip, with its literal scans
  FAST_PATH_LINE_STARTS = 1u << 2,       // a program that begins with ^ tried at line starts
  FAST_PATH_ALTERNATIVES = 1u << 3,      // alternatives that each begin with a literal
  FAST_PATH_AUTOMATON = 1u << 4,         // one pass of every start at once (automaton.h)
  FAST_PATH_ALL = (1u << 5) - 1,
};
extern unsigned disabled_fast_paths;

// The literals that every match of the program must contain, looked for in order in the
// subject's bytes [from, stop) (a subject in two parts, as the searcher sees it): -1 when they
// are not all there, so that no start at or after from can match; otherwise the lowest start
// that may match (from, or further when the program begins with a literal). From also when the
// program is not analysed.
std::int32_t required_literals_start(const compiled_pattern* pattern,
                                     const unsigned char* part1, std::int32_t size1,
                                     const unsigned char* part2, std::int32_t from,
                                     std::int32_t stop);

// The literals that begin the alternatives of a program made of alternatives that all begin
// with one (pointers into a per-thread copy of the program).
struct alternative_literals {
  static constexpr int most = 16;
  const unsigned char* literal[most];
  std::int32_t length[most];
  int count = 0;
};

// The alternatives' literals of the program when there are at least two, else null (then, or
// for a program too long to analyse, every place may begin a match).
const alternative_literals* alternatives_of(const compiled_pattern* pattern);

// The first position in [from, last] of the one-part text where one of the literals (from the
// last alternatives_of call of this thread) stands wholly before stop, or -1.
std::int32_t next_alternative_start(const alternative_literals* literals,
                                    const unsigned char* text, std::int32_t from,
                                    std::int32_t last, std::int32_t stop);

// The program as text, one instruction a line ("   3  exact 1 \"a\""); malloc'd, the caller
// frees it. Null when memory runs out.
char* list_program(const unsigned char* code, std::uint32_t length);

}  // namespace quillpat
