// The automaton of a program: the same program read as a set of states that all advance
// together over the subject, one byte at a time, so that a search costs one pass however the
// matcher would have backtracked. Built only for programs whose every instruction it can
// express exactly (no back-references, no counted loops, single-byte characters).
#pragma once

#include <cstdint>

#include "pattern_internals.h"

namespace quillpat {

// Below this many bytes from the first start to stop, the matcher's quadratic worst case costs
// less than the automaton's work on ordinary searches; tests and the fuzz target lower it to 0.
extern std::int32_t automaton_stretch;

// One state: an instruction, or a byte inside a literal; state 0 is the end of the program.
struct automaton_node {
  enum kind_t : unsigned char { consume, pass, branch, assertion, accept };
  kind_t kind;
  unsigned char opcode;     // of an assertion
  std::int32_t next;        // the state behind it
  std::int32_t other;       // a branch's second way
  std::uint64_t bytes[4];   // a consuming state's bytes as the subject holds them
};

// A state reached at some position, with the start of the match attempt that reached it.
struct automaton_thread {
  std::int32_t node;
  std::int32_t start;
};

struct automaton {
  automaton_node* nodes;
  std::int32_t node_count;  // a state per program byte of each copy, most never used
  std::int32_t start;       // where every match attempt begins
  // The most bytes from the first start to stop for which it is exact: an interval without an
  // upper bound stands for 32767 rounds, which no match over fewer bytes can need.
  std::int32_t longest_stretch;
  // Room for a run, node_count entries each: the states at this position and the next, the
  // states still to follow, and which states this position has seen.
  automaton_thread* current;
  automaton_thread* following;
  std::int32_t* pending;
  std::uint32_t* seen;
  std::uint32_t generation;
};

// The automaton for this program, syntax and char_map, kept per thread while they stay the same;
// null when the program holds something it cannot express, or memory runs out.
automaton* automaton_for(const compiled_pattern* pattern);

// What a run over the subject found: the start of the match a search would find (the first
// start in [low, high] forward, the last backward), -1 for none; and where the longest match
// from it ends, when asked for.
struct automaton_match {
  std::int32_t start;
  std::int32_t end;
};

// Runs the automaton of pattern over the starts low to high (both at most stop). The fastmap,
// when valid, only skips starts that cannot begin a match.
void run_automaton(automaton& machine, const compiled_pattern* pattern,
                   const subject_text& subject, std::int32_t low, std::int32_t high,
                   bool backward, bool want_end, automaton_match* found);

// The searcher's use of it: true when it answered the search in *result (a start, -1 or -2),
// false when the search must run as it always has. Over a short stretch of subject the matcher
// is faster, and the automaton answers only once the matcher has given up.
bool search_by_automaton(compiled_pattern* pattern, const char* string1, std::int32_t size1,
                         const char* string2, std::int32_t size2, std::int32_t start,
                         std::int32_t range, match_registers* regs, std::int32_t stop,
                         bool matcher_gave_up, std::int32_t* result);

// match_at that takes its first way to the end `known_end` as the longest match: the automaton
// has shown that no match from pos ends beyond it.
std::int32_t match_to_known_end(compiled_pattern* pattern, const char* string1, std::int32_t size1,
                                const char* string2, std::int32_t size2, std::int32_t pos,
                                match_registers* regs, std::int32_t stop, std::int32_t known_end,
                                backtrack_budget* budget);

}  // namespace quillpat
