// The searcher's use of the automaton: one run over the subject finds the start that trying the
// starts one by one with the matcher would find, or that none has a match; the matcher then
// runs only at that start, for the registers, and stops at its first way of reaching the end of
// the longest match there — the way whose registers it would have reported after trying all the
// others, since a later way to the same end never replaces the first. The answer is the
// matcher's own, except where the matcher would have given up (-2) on the starts before.
#include "automaton.h"

namespace quillpat {

std::int32_t automaton_stretch = 1024;

bool search_by_automaton(compiled_pattern* pattern, const char* string1, std::int32_t size1,
                         const char* string2, std::int32_t size2, std::int32_t start,
                         std::int32_t range, match_registers* regs, std::int32_t stop,
                         bool matcher_gave_up, std::int32_t* result) {
  const bool backward = range < 0;
  std::int32_t low = backward ? start + range : start;
  if (low < 0) low = 0;
  const std::int32_t high = backward ? start : start + range;
  if (!matcher_gave_up && stop - low < automaton_stretch) return false;
  automaton* machine = automaton_for(pattern);
  if (machine == nullptr || stop - low >= machine->longest_stretch) return false;
  const subject_text subject{reinterpret_cast<const unsigned char*>(string1), size1,
                                  reinterpret_cast<const unsigned char*>(string2), size1 + size2,
                                  stop};
  const bool want_registers = regs != nullptr && !pattern->no_groups;
  automaton_match found;
  run_automaton(*machine, pattern, subject, low, high, backward, want_registers, &found);
  if (found.start < 0 || !want_registers) {
    *result = found.start;
    return true;
  }
  backtrack_budget budget = budget_for(static_cast<std::int64_t>(size1) + size2);
  std::int32_t length = match_to_known_end(pattern, string1, size1, string2, size2, found.start,
                                           regs, stop, found.end, &budget);
  if (length == -1) return false;  // never: the automaton and the matcher disagree
  *result = length >= 0 ? found.start : length;
  return true;
}

}  // namespace quillpat
