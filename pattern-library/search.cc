// The searcher: tries start positions of a subject in one or two parts, forward or backward,
// skipping with the fastmap those that cannot begin a match and never trying the trail byte of
// a double-byte character, and runs the matcher at the others. Also the one-part forms and the
// register setting.
#include <cstring>
#include <limits>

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

// The literals that begin the alternatives of a program made of alternatives that all begin
// with one: at a position where none stands, every alternative fails at its first instruction
// (each failure point is dropped before the next is pushed, and nothing is rewritten), so the
// match fails there and leaves nothing behind.
struct alternative_literals {
  static constexpr int most = 16;
  const unsigned char* literal[most];
  std::int32_t length[most];
  int count = 0;
};

void find_alternative_literals(const compiled_pattern* pattern, alternative_literals* out) {
  const unsigned char* code = pattern->code;
  const auto end = static_cast<std::int32_t>(pattern->code_length);
  std::int32_t at = 0;
  out->count = 0;
  for (;;) {
    bool more = at + 3 <= end && code[at] == OP_FAIL_JUMP;
    std::int32_t alternative = more ? at + 3 : at;
    // The next alternative follows the OP_ALT_JUMP that ends this one.
    std::int32_t next = more ? target_of(code, at) : end;
    if (more && (next - 3 <= alternative || next > end || code[next - 3] != OP_ALT_JUMP)) break;
    if (alternative + 3 > end || code[alternative] != OP_EXACT || code[alternative + 1] == 0 ||
        alternative + 2 + code[alternative + 1] > end || out->count == alternative_literals::most)
      break;
    out->literal[out->count] = code + alternative + 2;
    out->length[out->count] = code[alternative + 1];
    ++out->count;
    if (!more) return;
    at = next;
  }
  out->count = 0;
}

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
  const unsigned char* map = pattern->char_map;
  const bool single_byte = single_byte_kind();
  const start_byte_scan* starts = nullptr;
  // A program that begins with a literal, in one part, byte for byte: the skip can look for the
  // literal itself, where the fastmap lets its first byte through.
  const unsigned char* leading_literal = nullptr;
  std::int32_t leading_literal_length = 0;
  if (fastmap != nullptr && single_byte && map == nullptr && size1 == 0 &&
      pattern->code_length >= 3 && pattern->code[0] == OP_EXACT && pattern->code[1] > 0 &&
      pattern->code_length >= 2u + pattern->code[1] && fastmap[pattern->code[2]] != 0) {
    leading_literal = pattern->code + 2;
    leading_literal_length = pattern->code[1];
  }
  backtrack_budget budget = budget_for(total);
  program_plan plan;
  alternative_literals alternatives;
  if (fastmap != nullptr && single_byte && map == nullptr && leading_literal == nullptr)
    find_alternative_literals(pattern, &alternatives);
  auto some_alternative_at = [&](std::int32_t position) {
    for (int i = 0; i < alternatives.count; ++i) {
      std::int32_t n = alternatives.length[i];
      if (position + n > stop) continue;
      std::int32_t k = 0;
      while (k < n && subject.at(position + k) == alternatives.literal[i][k]) ++k;
      if (k == n) return true;
    }
    return false;
  };
  // A program that begins with a line anchor gets past it only at a line start.
  const bool at_line_starts_only = fastmap != nullptr && single_byte && size1 == 0 &&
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
    if (fastmap != nullptr && start < total && !pattern->may_match_empty) {
      if (range > 0) {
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
        } else if (single_byte) {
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
    if (try_here && alternatives.count > 1 && start < total && !some_alternative_at(start))
      try_here = false;
    if (try_here) {
      if (range >= 0 && start == total && fastmap != nullptr && !pattern->may_match_empty)
        return -1;
      std::int32_t val =
          match_at(pattern, string1, size1, string2, size2, start, regs, stop, &budget, &plan);
      if (val >= 0) return start;
      if (val == -2) return -2;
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
