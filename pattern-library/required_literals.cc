// The required-literal check: the literals that every match must contain, in the order a match
// meets them, looked for with memchr (or a scan of the few bytes that translate to one) over the
// part of the subject that a match could touch. When they are not all there, in that order, no
// start can match and the search answers -1 without running the matcher; when the program
// begins with one, no start before the first place it stands can match.
//
// Why the answer cannot change: an OP_EXACT that no jump of the program passes over (no jump,
// failure jump or counted jump has its instruction on one side of it and its target on the other)
// lies on every path from the program's start to its end, so every match executes it, and
// executing it consumes its bytes at the match's position, which only moves forward. Two such
// literals are met in program order, each behind the one before. A subject byte b stands for a
// literal byte c when b == c or char_map[b] == c: the matcher takes a lead byte and its trail as
// they are and any other byte through char_map, so this accepts at least every byte it would.
// Nothing is written: the analysis lives in a per-thread cache keyed by the program's bytes.
#include <cstring>

#include "pattern_internals.h"

namespace quillpat {

unsigned disabled_fast_paths = 0;

namespace {

// Programs longer than this are searched without the check: the cache keeps a copy of the
// program it describes, and most patterns are short.
constexpr std::int32_t longest_analysed_program = 512;
constexpr int most_jumps = 64;

struct required_literal {
  std::int32_t at;      // its OP_EXACT in the program
  std::int32_t length;
  std::int32_t anchor;  // the byte of the literal that the scan looks for: the rarest in text
  start_byte_scan anchor_bytes;  // the subject bytes that stand for it
};

struct literal_plan {
  static constexpr int most = 6;
  bool filled = false;
  bool had_map = false;
  std::int32_t code_length = 0;
  unsigned char code[longest_analysed_program];
  unsigned char map[256];
  int count = 0;
  required_literal literals[most];
};

thread_local literal_plan plan;

// The thread's copy, looked up once a call: the compiler would look the thread-local up again
// at each use, in the loops too.
__attribute__((noinline)) literal_plan& thread_plan() { return plan; }

bool has_offset(unsigned char op) {
  switch (op) {
    case OP_JUMP:
    case OP_ALT_JUMP:
    case OP_FAIL_JUMP:
    case OP_FAIL_JUMP_KEEP:
    case OP_POP_JUMP:
    case OP_MAYBE_POP_JUMP:
    case OP_DUMMY_FAIL_JUMP:
    case OP_COUNT_ENTER:
    case OP_COUNT_JUMP:
    case OP_COUNT_SET: return true;
    default: return false;
  }
}

// How often a byte stands in ordinary text, roughly: the scan looks for the rarest byte of a
// literal, so that it stops at few places where the literal is not.
int commonness(unsigned char b) {
  static const char by_frequency[] = " etaoinsrhldcumfpgwybvkxjqz\t_.,0123456789-=();/*";
  const char* found = b != 0 ? std::strchr(by_frequency, b) : nullptr;
  if (found != nullptr) return static_cast<int>(sizeof by_frequency - (found - by_frequency));
  if (b >= 'A' && b <= 'Z') return commonness(static_cast<unsigned char>(b + 32)) / 2;
  return 0;
}

void analyse(const unsigned char* code, std::int32_t length, const unsigned char* map,
             literal_plan* out) {
  out->count = 0;
  struct span {
    std::int32_t low, high;  // an instruction strictly between is passed over
  } jumps[most_jumps];
  int jump_count = 0;
  for (std::int32_t at = 0; at < length;) {
    std::int32_t size = instruction_size(code, at, length);
    if (size == 0) return;
    if (has_offset(code[at])) {
      if (jump_count == most_jumps) return;
      std::int32_t target = target_of(code, at);
      jumps[jump_count++] = {target < at ? target : at, target < at ? at : target};
    }
    at += size;
  }
  for (std::int32_t at = 0; at < length && out->count < literal_plan::most;) {
    std::int32_t size = instruction_size(code, at, length);
    bool passed_over = false;
    for (int j = 0; j < jump_count && !passed_over; ++j)
      passed_over = jumps[j].low < at && at < jumps[j].high;
    if (code[at] == OP_EXACT && code[at + 1] > 0 && !passed_over) {
      required_literal& literal = out->literals[out->count++];
      literal.at = at;
      literal.length = code[at + 1];
      const unsigned char* bytes = code + at + 2;
      literal.anchor = 0;
      for (std::int32_t k = 1; k < literal.length; ++k)
        if (commonness(bytes[k]) < commonness(bytes[literal.anchor])) literal.anchor = k;
      unsigned char accept[256];
      const unsigned char c = bytes[literal.anchor];
      for (unsigned b = 0; b < 256; ++b)
        accept[b] = b == c || (map != nullptr && map[b] == c) ? 1 : 0;
      describe_byte_set(accept, &literal.anchor_bytes);
    }
    at += size;
  }
}

// Short programs are the rule: compared here eight bytes a step rather than through a call.
bool same_bytes(const unsigned char* a, const unsigned char* b, std::int32_t n) {
  std::int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) return false;
  }
  for (; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

literal_plan& plan_for(const compiled_pattern* pattern) {
  literal_plan& cached = thread_plan();
  const auto length = static_cast<std::int32_t>(pattern->code_length);
  const unsigned char* map = pattern->char_map;
  bool same = cached.filled && cached.code_length == length &&
              same_bytes(cached.code, pattern->code, length) &&
              (map == nullptr ? !cached.had_map
                              : cached.had_map && std::memcmp(cached.map, map, 256) == 0);
  if (!same) {
    cached.code_length = length;
    std::memcpy(cached.code, pattern->code, static_cast<std::size_t>(length));
    cached.had_map = map != nullptr;
    if (map != nullptr) std::memcpy(cached.map, map, 256);
    analyse(cached.code, length, map, &cached);
    cached.filled = true;
  }
  return cached;
}

bool stands_for(unsigned char b, unsigned char c, const unsigned char* map) {
  return b == c || (map != nullptr && map[b] == c);
}

// The first place at or after from where the literal stands wholly before stop, or -1.
std::int32_t find_in_one_part(const required_literal& literal, const unsigned char* bytes,
                              const unsigned char* map, const unsigned char* text,
                              std::int32_t from, std::int32_t stop) {
  const std::int32_t n = literal.length;
  const std::int32_t k = literal.anchor;
  if (stop - from < n) return -1;

  const unsigned char* scan = text + from + k;
  const unsigned char* end = text + stop - (n - 1 - k);  // past the last place for the anchor
  while (scan < end) {
    const unsigned char* hit;
    if (literal.anchor_bytes.count == 1) {
      hit = static_cast<const unsigned char*>(std::memchr(
          scan, literal.anchor_bytes.values[0], static_cast<std::size_t>(end - scan)));
      if (hit == nullptr) return -1;
    } else {
      hit = skip_to_start_byte(literal.anchor_bytes, scan, end);
      if (hit == end) return -1;
    }
    const unsigned char* first = hit - k;
    std::int32_t i = 0;
    if (map == nullptr)
      while (i < n && first[i] == bytes[i]) ++i;
    else
      while (i < n && stands_for(first[i], bytes[i], map)) ++i;
    if (i == n) return static_cast<std::int32_t>(first - text);
    scan = hit + 1;
  }
  return -1;
}

// The same over a subject in two parts, a byte at a time: two-part searches are rare.
std::int32_t find_in_two_parts(const required_literal& literal, const unsigned char* bytes,
                               const unsigned char* map, const unsigned char* part1,
                               std::int32_t size1, const unsigned char* part2, std::int32_t from,
                               std::int32_t stop) {
  auto at = [&](std::int32_t d) { return d < size1 ? part1[d] : part2[d - size1]; };
  for (std::int32_t q = from; q + literal.length <= stop; ++q) {
    std::int32_t i = 0;
    while (i < literal.length && stands_for(at(q + i), bytes[i], map)) ++i;
    if (i == literal.length) return q;
  }
  return -1;
}

}  // namespace

std::int32_t required_literals_start(const compiled_pattern* pattern,
                                     const unsigned char* part1, std::int32_t size1,
                                     const unsigned char* part2, std::int32_t from,
                                     std::int32_t stop) {
  // An anchored program is tried at few starts, each of which fails at once where it must:
  // scanning for its literals first would only add to that.
  if ((disabled_fast_paths & FAST_PATH_REQUIRED_LITERALS) != 0 || pattern->code == nullptr ||
      pattern->code_length == 0 ||
      pattern->code_length > static_cast<std::uint32_t>(longest_analysed_program) ||
      pattern->code[0] == OP_TEXT_START || pattern->code[0] == OP_LINE_START)
    return from;
  literal_plan& p = plan_for(pattern);
  const unsigned char* map = pattern->char_map;
  std::int32_t earliest = from;
  std::int32_t position = from;
  for (int i = 0; i < p.count; ++i) {
    const required_literal& literal = p.literals[i];
    const unsigned char* bytes = p.code + literal.at + 2;
    std::int32_t found =
        size1 > 0 && position < size1
            ? find_in_two_parts(literal, bytes, map, part1, size1, part2, position, stop)
            : find_in_one_part(literal, bytes, map, part2, position - size1, stop - size1);
    if (found < 0) return -1;
    if (size1 <= 0 || position >= size1) found += size1;
    // A program that begins with the literal matches only where the literal begins.
    if (literal.at == 0) earliest = found;
    position = found + literal.length;
  }
  return earliest;
}

}  // namespace quillpat
