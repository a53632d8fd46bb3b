// The searcher: tries start positions of a subject in one or two parts, forward or backward,
// skipping with the fastmap those that cannot begin a match and never trying the trail byte of
// a double-byte character, and runs the matcher at the others. Also the one-part forms and the
// register setting.
#include <cstring>
#include <limits>

#include "automaton.h"
#include "pattern_internals.h"

namespace quillpat {

namespace {

struct search_subject {
  const unsigned char* part1;
  std::int32_t size1;
  const unsigned char* part2;
  std::int32_t total;

  unsigned char at(std::int32_t d) const {
    return size1 > 0 && d < size1 ? part1[d] : part2[d - size1];
  }
};

// The first place in haystack[0, size) where the n bytes of literal stand, or null: its first
// byte by memchr, then the rest compared.
const void* find_literal(const unsigned char* haystack, std::int32_t size,
                         const unsigned char* literal, std::int32_t n) {
  if (size < n) return nullptr;
  const unsigned char* from = haystack;
  const unsigned char* last = haystack + (size - n);  // the last place the literal fits
  while (from <= last) {
    const void* hit = std::memchr(from, literal[0], static_cast<std::size_t>(last - from) + 1);
    if (hit == nullptr) return nullptr;
    auto at = static_cast<const unsigned char*>(hit);
    if (std::memcmp(at + 1, literal + 1, static_cast<std::size_t>(n - 1)) == 0) return at;
    from = at + 1;
  }
  return nullptr;
}

// Bytes of subject that the required-literal scan may read for each start it may spare.
constexpr std::int64_t most_bytes_scanned_per_start = 64;

}  // namespace

std::int32_t re_search_2(compiled_pattern* pattern, const char* string1, std::int32_t size1,
                         const char* string2, std::int32_t size2, std::int32_t start,
                         std::int32_t range, match_registers* regs, std::int32_t stop) {
  if (size1 < 0 || size2 < 0) return -1;
  const std::int64_t total64 = static_cast<std::int64_t>(size1) + size2;
  if (total64 > std::numeric_limits<std::int32_t>::max()) return -1;
  const auto total = static_cast<std::int32_t>(total64);
  if (stop > total) stop = total;
  if (start < 0 || start > total) return -1;
  // Every start lies beyond a negative stop.
  if (stop < 0) return -1;
  std::int64_t last = static_cast<std::int64_t>(start) + range;
  if (last < -1) range = -1 - start;
  if (last > total) range = total - start;

  // The matcher cannot match from a start beyond stop, and the skip would read past it.
  if (range >= 0) {
    if (start > stop) return -1;
    if (start + range > stop) range = stop - start;
  } else if (start > stop) {
    if (start + range > stop) return -1;
    range += start - stop;
    start = stop;
  }

  if (pattern->code_length > 0 && pattern->code[0] == OP_TEXT_START && range > 0) {
    if (start > 0) return -1;
    range = 1;
  }

  unsigned char* fastmap = pattern->fastmap;
  if (fastmap != nullptr && !pattern->fastmap_valid)
    if (re_compile_fastmap(pattern) == -2) return -2;

  const search_subject subject{reinterpret_cast<const unsigned char*>(string1), size1,
                               reinterpret_cast<const unsigned char*>(string2), total};
  const unsigned fast = ~disabled_fast_paths;
  const unsigned char* map = pattern->char_map;
  const bool single_byte = single_byte_kind();
  const start_byte_scan* starts = nullptr;
  // A program that begins with a literal, in one part, byte for byte: the skip can look for the
  // literal itself, where the fastmap lets its first byte through.
  const unsigned char* leading_literal = nullptr;
  std::int32_t leading_literal_length = 0;
  if (fastmap != nullptr && single_byte && map == nullptr && size1 == 0 &&
      (fast & FAST_PATH_START_BYTES) != 0 && pattern->code_length >= 3 &&
      pattern->code[0] == OP_EXACT && pattern->code[1] > 0 &&
      pattern->code_length >= 2u + pattern->code[1] && fastmap[pattern->code[2]] != 0) {
    leading_literal = pattern->code + 2;
    leading_literal_length = pattern->code[1];
  }
  std::int32_t lowest = range >= 0 ? start : start + range;
  if (lowest < 0) lowest = 0;
  // The literals' scan may read every byte up to stop, whatever the range: over a long subject
  // tried at few starts (a caller stepping through a buffer a start at a time) it would cost the
  // rest of the buffer at each step, where the matcher fails at once.
  const std::int64_t starts_to_try = (range >= 0 ? std::int64_t{range} : -std::int64_t{range}) + 1;
  const bool worth_scanning = stop - lowest <= most_bytes_scanned_per_start * starts_to_try;
  // A program that is one literal is looked for by the leading-literal skip alone.
  if (worth_scanning && (leading_literal == nullptr ||
                         pattern->code_length !=
                             2u + static_cast<std::uint32_t>(leading_literal_length))) {
    // A match that begins at or after the lowest start contains the program's required
    // literals there. Moving a forward start onto a literal is safe only where every byte
    // begins a character.
    std::int32_t earliest =
        required_literals_start(pattern, subject.part1, size1, subject.part2, lowest, stop);
    if (earliest < 0) return -1;
    if (range > 0 && earliest > start && single_byte) {
      if (earliest - start > range) return -1;
      range -= earliest - start;
      start = earliest;
    }
  }
  const std::int32_t first_start = start;
  const std::int32_t first_range = range;
  std::int32_t answer;
  if (search_by_automaton(pattern, string1, size1, string2, size2, start, range, regs, stop,
                          false, &answer))
    return answer;
  backtrack_budget budget = budget_for(total);
  program_plan plan;
  // Only a program that begins with a failure jump is made of alternatives.
  const alternative_literals* alternatives =
      single_byte && map == nullptr && leading_literal == nullptr &&
              pattern->code_length > 0 && pattern->code[0] == OP_FAIL_JUMP
          ? alternatives_of(pattern)
          : nullptr;
  auto some_alternative_at = [&](std::int32_t position) {
    for (int i = 0; i < alternatives->count; ++i) {
      std::int32_t n = alternatives->length[i];
      if (position + n > stop) continue;
      std::int32_t k = 0;
      while (k < n && subject.at(position + k) == alternatives->literal[i][k]) ++k;
      if (k == n) return true;
    }
    return false;
  };
  // A program that begins with a line anchor gets past it only at a line start.
  // Neither this nor the alternatives' literals need the fastmap: they look at the program.
  const bool at_line_starts_only = single_byte && size1 == 0 &&
                                   (fast & FAST_PATH_LINE_STARTS) != 0 &&
                                   pattern->code_length > 0 && pattern->code[0] == OP_LINE_START;

  for (;;) {
    bool try_here = true;
    if (at_line_starts_only && range > 0 && start > 0 && subject.part2[start - 1] != '\n') {
      if (!pattern->newline_anchors) return -1;
      const void* newline =
          std::memchr(subject.part2 + start, '\n', static_cast<std::size_t>(range));
      if (newline == nullptr) return -1;
      std::int32_t line_start =
          static_cast<std::int32_t>(static_cast<const unsigned char*>(newline) - subject.part2) + 1;
      range -= line_start - start;
      start = line_start;
    }
    if (alternatives != nullptr && range > 0 && size1 == 0 && start < total) {
      std::int32_t next =
          next_alternative_start(alternatives, subject.part2, start, start + range, stop);
      if (next < 0) return -1;
      range -= next - start;
      start = next;
    }
    if (fastmap != nullptr && start < total && !pattern->may_match_empty) {
      // A program that begins with ^ has its starts found at the line starts above: the
      // fastmap only decides each of them.
      if (range > 0 && !at_line_starts_only) {
        std::int32_t lim = 0;
        if (start < size1 && size1 <= start + range) lim = range - (size1 - start);
        const unsigned char* base = start < size1 ? subject.part1 + start
                                                  : subject.part2 + (start - size1);
        std::int32_t left = range;
        if (leading_literal_length > 0) {
          // Only where the leading literal stands can the match get past its first instruction,
          // and a match that fails there leaves nothing behind.
          std::int32_t end = start + range + leading_literal_length;
          if (end > stop) end = stop;
          const void* found = find_literal(base, end - start, leading_literal,
                                           leading_literal_length);
          if (found == nullptr) return -1;
          auto at = static_cast<const unsigned char*>(found);
          left = range - static_cast<std::int32_t>(at - base);
        } else if (single_byte && (fast & FAST_PATH_START_BYTES) != 0) {
          if (starts == nullptr) starts = &start_bytes_for(fastmap, map);
          const unsigned char* found = skip_to_start_byte(*starts, base, base + (range - lim));
          left = range - static_cast<std::int32_t>(found - base);
        } else {
          const unsigned char* q = base;
          while (left > lim) {
            unsigned char b = *q;
            if (is_lead_byte(b)) {
              if (fastmap[b]) break;
              q += 2;
              left -= 2;
            } else {
              if (fastmap[map != nullptr ? map[b] : b]) break;
              q += 1;
              left -= 1;
            }
          }
        }
        start += range - left;
        range = left;
        if (range < 0) return -1;
      } else {
        unsigned char b = subject.at(start);
        if (map != nullptr) b = map[b];
        try_here = fastmap[b] != 0;
      }
    }
    if (try_here && alternatives != nullptr && start < total && !some_alternative_at(start))
      try_here = false;
    if (try_here) {
      if (range >= 0 && start == total && fastmap != nullptr && !pattern->may_match_empty)
        return -1;
      std::int32_t val =
          match_at(pattern, string1, size1, string2, size2, start, regs, stop, &budget, &plan);
      if (val >= 0) return start;
      if (val == -2)
        return search_by_automaton(pattern, string1, size1, string2, size2, first_start,
                                   first_range, regs, stop, true, &answer)
                   ? answer
                   : -2;
    }
    // The next start position.
    if (range == 0) return -1;
    if (range > 0) {
      if (is_lead_byte(subject.at(start))) {
        start += 1;
        range -= 1;
        if (range == 0) return -1;
      }
      start += 1;
      range -= 1;
    } else {
      range += 1;
      start -= 1;
      if (start < 0) return -1;
      // An odd run of lead bytes just before start makes start the trail byte of the last.
      std::int32_t part_begin = size1 > 0 && start < size1 ? 0 : size1;
      std::int32_t leads = 0;
      for (std::int32_t i = start - 1; i >= part_begin && is_lead_byte(subject.at(i)); --i)
        ++leads;
      if (leads % 2 == 1) {
        if (range == 0) return -1;
        range += 1;
        start -= 1;
      }
    }
  }
}

std::int32_t re_search(compiled_pattern* pattern, const char* string, std::int32_t size,
                       std::int32_t start, std::int32_t range, match_registers* regs) {
  return re_search_2(pattern, nullptr, 0, string, size, start, range, regs, size);
}

std::int32_t re_match(compiled_pattern* pattern, const char* string, std::int32_t size,
                      std::int32_t pos, match_registers* regs) {
  return re_match_2(pattern, nullptr, 0, string, size, pos, regs, size);
}

void re_set_registers(compiled_pattern* pattern, match_registers* regs, std::uint32_t count,
                      regoff_t* starts, regoff_t* ends) {
  if (count != 0) {
    pattern->register_mode = ARRAYS_GROWABLE;
    regs->slot_count = count;
    regs->starts = starts;
    regs->ends = ends;
  } else {
    pattern->register_mode = ARRAYS_NONE;
    regs->slot_count = 0;
    regs->starts = nullptr;
    regs->ends = nullptr;
  }
}

}  // namespace quillpat
