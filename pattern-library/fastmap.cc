// The fastmap: a static walk over every path of a compiled program up to the first instruction
// that must consume a character, giving the 256-entry map of bytes that can begin a match and
// may_match_empty for a match that consumes nothing (or a map that cannot be trusted).
#include <cstdlib>
#include <cstring>

#include "pattern_internals.h"

namespace quillpat {

namespace {

constexpr std::uint32_t initial_stack_capacity = 5;

// Pending branch targets; the first few live in the call.
struct fastmap_stack {
  std::int32_t inline_entries[initial_stack_capacity];
  std::int32_t* entries = inline_entries;
  std::uint32_t count = 0;
  std::uint32_t capacity = initial_stack_capacity;

  fastmap_stack() = default;
  fastmap_stack(const fastmap_stack&) = delete;
  fastmap_stack& operator=(const fastmap_stack&) = delete;
  ~fastmap_stack() {
    if (entries != inline_entries) std::free(entries);
  }

  // False when the stack may not grow any further (or memory runs out).
  bool push(std::int32_t target) {
    if (count == capacity) {
      if (static_cast<std::uint32_t>(re_max_failures) < capacity) return false;
      std::uint32_t grown = capacity * 2;
      if (grown < capacity) return false;
      void* block = entries == inline_entries
                        ? std::malloc(sizeof(std::int32_t) * grown)
                        : std::realloc(entries, sizeof(std::int32_t) * grown);
      if (block == nullptr) return false;
      if (entries == inline_entries) std::memcpy(block, inline_entries, sizeof inline_entries);
      entries = static_cast<std::int32_t*>(block);
      capacity = grown;
    }
    entries[count++] = target;
    return true;
  }
};

void set_lead_range(unsigned char* fastmap, unsigned first, unsigned last) {
  for (unsigned b = first; b <= last; ++b)
    if (is_lead_byte(static_cast<unsigned char>(b))) fastmap[b] = 1;
}

// The bytes that can begin a member of the set at `at` (size bytes long).
void add_set(unsigned char* fastmap, const unsigned char* set, bool complemented) {
  unsigned bitmap_length = set[1];
  const unsigned char* bitmap = set + 2;
  unsigned ranges = read_count(set + 2 + bitmap_length);
  const unsigned char* range = set + 4 + bitmap_length;
  auto member = [&](unsigned b) { return (bitmap[b / 8] >> (b % 8)) & 1; };
  if (!complemented) {
    for (unsigned b = 0; b < bitmap_length * 8; ++b)
      if (member(b)) fastmap[b] = 1;
    // A range stands for every character between its ends, so every lead byte between theirs.
    for (unsigned i = 0; i < ranges; ++i, range += 4) set_lead_range(fastmap, range[0], range[2]);
    return;
  }
  for (unsigned b = 0; b < 256; ++b) {
    auto byte = static_cast<unsigned char>(b);
    if (is_lead_byte(byte)) continue;
    if (b >= bitmap_length * 8 || !member(b)) fastmap[b] = 1;
  }
  // A lead byte strictly inside one range has all its characters listed, so the complement
  // cannot begin with it; any other lead byte can.
  bool fully_listed[256] = {};
  for (unsigned i = 0; i < ranges; ++i, range += 4)
    for (unsigned b = range[0] + 1u; b < range[2]; ++b) fully_listed[b] = true;
  for (unsigned b = 0; b < 256; ++b)
    if (is_lead_byte(static_cast<unsigned char>(b)) && !fully_listed[b]) fastmap[b] = 1;
}

}  // namespace

std::int32_t re_compile_fastmap(compiled_pattern* pattern) {
  unsigned char* fastmap = pattern->fastmap;
  if (fastmap == nullptr) return 0;
  const unsigned char* code = pattern->code;
  const auto end = static_cast<std::int32_t>(pattern->code_length);
  const bool dot_matches_newline = (pattern->syntax & SYNTAX_DOT_MATCHES_NEWLINE) != 0;

  std::memset(fastmap, 0, 256);
  pattern->may_match_empty = 0;
  pattern->fastmap_valid = 0;
  fastmap_stack stack;
  bool path_empty = true;
  bool count_entry_pending = false;
  std::int32_t p = 0;
  // A path visits each instruction at most once; more steps mean a damaged program that loops.
  std::int32_t steps_on_path = 0;
  auto finish = [&]() {
    pattern->fastmap_valid = 1;
    return 0;
  };
  auto end_path = [&]() {
    path_empty = false;
    p = end;
  };

  while (p != end || stack.count != 0) {
    if (p == end) {
      if (path_empty) pattern->may_match_empty = 1;
      path_empty = true;
      p = stack.entries[--stack.count];
      steps_on_path = 0;
    }
    if (p < 0 || p >= end || ++steps_on_path > end) return -2;
    const std::int32_t at = p;
    const unsigned char op = code[at];
    auto fits = [&](std::int32_t size) { return at + size <= end; };
    switch (op) {
      case OP_BACKREF:
        pattern->may_match_empty = 1;
        return finish();
      case OP_EXACT:
        if (!fits(3)) return -2;
        fastmap[code[at + 2]] = 1;
        end_path();
        break;
      case OP_SET:
      case OP_SET_NOT:
        if (set_instruction_size(code, at, end) == 0) return -2;
        add_set(fastmap, code + at, op == OP_SET_NOT);
        end_path();
        break;
      case OP_WORD_CHAR:
      case OP_NOT_WORD_CHAR:
        // The searcher looks up a subject byte's translation, but the word test is of the byte
        // itself: the entry of each word byte's translation stands for it.
        for (unsigned b = 0; b < 256; ++b)
          if ((word_table[b] == 1) == (op == OP_WORD_CHAR))
            fastmap[pattern->char_map != nullptr ? pattern->char_map[b] : b] = 1;
        end_path();
        break;
      case OP_ANY:
        // The newline entry is left alone rather than cleared: another path may begin with it.
        for (unsigned b = 0; b < 256; ++b)
          if (b != '\n') fastmap[b] = 1;
        if (dot_matches_newline) {
          fastmap[static_cast<unsigned char>('\n')] = 1;
          if (pattern->may_match_empty) return finish();
        }
        end_path();
        break;
      case OP_NOP:
      case OP_LINE_START:
      case OP_LINE_END:
      case OP_TEXT_START:
      case OP_TEXT_END:
      case OP_PUSH_DUMMY:
      case OP_WORD_START:
      case OP_WORD_END:
      case OP_WORD_BOUNDARY:
      case OP_NOT_WORD_BOUNDARY:
        p = at + 1;
        break;
      case OP_GROUP_START:
      case OP_GROUP_END:
        p = at + 3;
        break;
      case OP_COUNT_SET:
        p = at + 5;
        break;
      case OP_JUMP:
      case OP_ALT_JUMP:
      case OP_POP_JUMP:
      case OP_MAYBE_POP_JUMP:
      case OP_DUMMY_FAIL_JUMP:
      case OP_COUNT_JUMP: {
        if (!fits(op == OP_COUNT_JUMP ? 5 : 3)) return -2;
        p = target_of(code, at);
        // An offset of 0 (a zero-count interval over nothing) leads on, not back into a loop.
        if (read_offset(code + at + 1) >= 0) break;
        if (p < 0 || p >= end) return -2;
        // Onto the head of its loop, whose exit lies beyond the jump, or onto a character the
        // loop consumes; anywhere else the walk of a damaged program could go round for ever.
        if (code[p] == OP_FAIL_JUMP || code[p] == OP_FAIL_JUMP_KEEP || code[p] == OP_COUNT_ENTER) {
          if (p + 3 > end || target_of(code, p) <= at) return -2;
        } else if (!always_consumes(code, p, end)) {
          return -2;
        }
        // A jump back: the loop's body consumed nothing, so the path goes on behind the loop.
        if (code[p] != OP_FAIL_JUMP && code[p] != OP_COUNT_ENTER) break;
        if (p + 3 > end) return -2;
        p = target_of(code, p);
        if (stack.count != 0 && stack.entries[stack.count - 1] == p) --stack.count;
        break;
      }
      case OP_COUNT_ENTER:
        if (!fits(5)) return -2;
        if (read_count(code + at + 3) != 0) {
          p = at + 5;
          break;
        }
        count_entry_pending = true;
        [[fallthrough]];
      case OP_FAIL_JUMP:
      case OP_FAIL_JUMP_KEEP: {
        if (!fits(3)) return -2;
        std::int32_t target = target_of(code, at);
        // A branch leads ahead; one back to here would be walked again and again.
        if (target <= at) return -2;
        if (target < end) {
          if (!stack.push(target)) return -2;
        } else {
          pattern->may_match_empty = 1;
        }
        p = at + 3;
        if (count_entry_pending) {
          p += 2;
          count_entry_pending = false;
        }
        break;
      }
      default:
        return -2;  // only a damaged program holds another opcode
    }
  }
  if (path_empty) pattern->may_match_empty = 1;
  return finish();
}

}  // namespace quillpat
