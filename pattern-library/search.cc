// The searcher: tries start positions of a subject in one or two parts, forward or backward,
// skipping with the fastmap those that cannot begin a match and never trying the trail byte of
// a double-byte character, and runs the matcher at the others. Also the one-part forms and the
// register setting.
#include <cstdint>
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

// The start bytes of a fastmap as the subject shows them: a subject byte b passes when
// accept[b] is 1 (the fastmap entry of b through char_map). Only for the single-byte kind,
// where no byte is a lead byte. When at most two bytes pass, `few` holds them, so that the
// skip can look for them alone.
struct start_bytes {
  const unsigned char* accept = nullptr;
  unsigned char translated[256];
  int count = 0;  // 3 stands for "more than two"
  unsigned char few[2] = {0, 0};
};

// The first entries that are not 0, up to a third one; eight at a time, since most are 0.
int first_entries(const unsigned char* table, unsigned char found[3]) {
  int count = 0;
  for (unsigned i = 0; i < 256 && count < 3; i += 8) {
    std::uint64_t eight;
    std::memcpy(&eight, table + i, sizeof eight);
    if (eight == 0) continue;
    for (unsigned j = i; j < i + 8 && count < 3; ++j)
      if (table[j] != 0) found[count++] = static_cast<unsigned char>(j);
  }
  return count;
}

void collect_start_bytes(const unsigned char* fastmap, const unsigned char* map,
                         start_bytes* out) {
  unsigned char entries[3];
  int entry_count = first_entries(fastmap, entries);
  if (map == nullptr) {
    out->accept = fastmap;
    out->count = entry_count;
    for (int i = 0; i < entry_count && i < 2; ++i) out->few[i] = entries[i];
    return;
  }
  for (unsigned b = 0; b < 256; ++b) out->translated[b] = fastmap[map[b]];
  out->accept = out->translated;
  out->count = 3;
  if (entry_count <= 2) {
    unsigned char passing[3];
    out->count = first_entries(out->translated, passing);
    for (int i = 0; i < out->count && i < 2; ++i) out->few[i] = passing[i];
  }
}

// The first position from `from` (below `end`) whose byte passes, or end.
const unsigned char* skip_to_start(const start_bytes& starts, const unsigned char* from,
                                   const unsigned char* end) {
  if (from >= end) return end;
  if (starts.count == 0) return end;
  if (starts.count == 1) {
    const void* found = std::memchr(from, starts.few[0], static_cast<std::size_t>(end - from));
    return found != nullptr ? static_cast<const unsigned char*>(found) : end;
  }
  if (starts.count == 2) {
    const unsigned char a = starts.few[0];
    const unsigned char b = starts.few[1];
    while (from < end && *from != a && *from != b) ++from;
    return from;
  }
  const unsigned char* accept = starts.accept;
  while (from < end && accept[*from] == 0) ++from;
  return from;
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
  start_bytes starts;
  bool starts_collected = false;

  for (;;) {
    if (fastmap != nullptr && start < total && !pattern->may_match_empty) {
      if (range > 0) {
        std::int32_t lim = 0;
        if (start < size1 && size1 <= start + range) lim = range - (size1 - start);
        const unsigned char* base = start < size1 ? subject.part1 + start
                                                  : subject.part2 + (start - size1);
        std::int32_t left = range;
        if (single_byte) {
          if (!starts_collected) {
            collect_start_bytes(fastmap, map, &starts);
            starts_collected = true;
          }
          const unsigned char* found = skip_to_start(starts, base, base + (range - lim));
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
        if (!fastmap[b]) goto advance;
      }
    }
    if (range >= 0 && start == total && fastmap != nullptr && !pattern->may_match_empty)
      return -1;
    {
      std::int32_t val = re_match_2(pattern, string1, size1, string2, size2, start, regs, stop);
      if (val >= 0) return start;
      if (val == -2) return -2;
    }
  advance:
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
