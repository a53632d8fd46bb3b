// The plan of a program: what the matcher needs to know about its counted loops and its loops
// headed by a failure jump, worked out once from the program bytes, so that matching never
// writes into the program and one compiled pattern can serve several matches at once.
#include <cstdlib>
#include <cstring>

#include "pattern_internals.h"

namespace quillpat {

std::int32_t one_character_size(const unsigned char* code, std::int32_t at, std::int32_t length) {
  switch (code[at]) {
    case OP_ANY:
    case OP_WORD_CHAR:
    case OP_NOT_WORD_CHAR: return 1;
    case OP_SET:
    case OP_SET_NOT: return set_instruction_size(code, at, length);
    case OP_EXACT: {
      // One character: one byte, or a lead byte and its trail byte.
      if (at + 2 >= length) return 0;
      std::int32_t n = code[at + 1];
      bool one = n == 1 || (n == 2 && is_lead_byte(code[at + 2]));
      return one && at + 2 + n <= length ? 2 + n : 0;
    }
    default: return 0;
  }
}

namespace {

// Whether every way through the body [from, to) consumes a character: it begins, past group
// boundaries, with an instruction that always does. Anything else may be passed empty.
bool body_always_consumes(const unsigned char* code, std::int32_t from, std::int32_t to) {
  std::int32_t q = from;
  while (q < to) {
    switch (code[q]) {
      case OP_NOP: q += 1; continue;
      case OP_GROUP_START:
      case OP_GROUP_END: q += 3; continue;
      case OP_EXACT: return q + 1 < to && code[q + 1] > 0;
      default: return always_consumes(code, q, to);
    }
  }
  return false;
}

}  // namespace

bool end_may_pop(const compiled_pattern* pattern, std::int32_t body, std::int32_t end) {
  const unsigned char* code = pattern->code;
  const auto length = static_cast<std::int32_t>(pattern->code_length);
  std::int32_t q = end + 3;
  while (q + 3 <= length && (code[q] == OP_GROUP_START || code[q] == OP_GROUP_END)) q += 3;
  if (q >= length) return true;
  bool literal_follows = code[q] == OP_EXACT && q + 2 < length && code[q + 1] > 0;
  bool line_end_follows = code[q] == OP_LINE_END && pattern->newline_anchors;
  if (!literal_follows && !line_end_follows) return false;
  unsigned char c = literal_follows ? code[q + 2] : '\n';
  if (code[body] == OP_EXACT) return code[body + 2] != c;
  if (code[body] != OP_SET && code[body] != OP_SET_NOT) return false;
  std::uint32_t member = c;
  if (literal_follows && is_lead_byte(c) && code[q + 1] >= 2 && q + 3 < length)
    member = c * 256u + code[q + 3];
  return !set_contains(code + body, member);
}

namespace {

bool add_site(program_plan* plan, const program_site& site) {
  if (plan->count == program_plan::inline_sites ||
      (plan->count > program_plan::inline_sites && (plan->count & (plan->count - 1)) == 0)) {
    std::size_t grown = sizeof(program_site) * static_cast<std::size_t>(plan->count) * 2;
    void* block = plan->sites == plan->inline_storage ? std::malloc(grown)
                                                      : std::realloc(plan->sites, grown);
    if (block == nullptr) return false;
    if (plan->sites == plan->inline_storage)
      std::memcpy(block, plan->inline_storage, sizeof plan->inline_storage);
    plan->sites = static_cast<program_site*>(block);
  }
  plan->sites[plan->count++] = site;
  return true;
}

}  // namespace

const program_site* program_plan::find(std::int32_t at) const {
  std::int32_t low = 0;
  std::int32_t high = count;
  while (low < high) {
    std::int32_t middle = low + (high - low) / 2;
    if (sites[middle].at < at)
      low = middle + 1;
    else
      high = middle;
  }
  return low < count && sites[low].at == at ? &sites[low] : nullptr;
}

void build_program_plan(const compiled_pattern* pattern, program_plan* plan) {
  plan->built = true;
  const unsigned char* code = pattern->code;
  const auto length = static_cast<std::int32_t>(pattern->code_length);
  // The walk stops at damage; a match that reaches an instruction the plan lacks gives -2.
  for (std::int32_t at = 0; at < length;) {
    std::int32_t size = instruction_size(code, at, length);
    if (size == 0) return;
    program_site site{at, -1, site_kind::counter, false, false, false};
    bool wanted = false;
    if (code[at] == OP_COUNT_ENTER || code[at] == OP_COUNT_JUMP) {
      site.slot = plan->slots;
      plan->slots += code[at] == OP_COUNT_ENTER ? 2 : 1;
      wanted = true;
    } else if (code[at] == OP_FAIL_JUMP) {
      // A loop: its exit lies just behind its end, a jump back to this failure jump.
      std::int32_t end = target_of(code, at) - 3;
      if (end >= at + 3 && end + 3 <= length &&
          (code[end] == OP_JUMP || code[end] == OP_POP_JUMP || code[end] == OP_MAYBE_POP_JUMP) &&
          target_of(code, end) == at) {
        std::int32_t body = at + 3;
        site.kind = site_kind::loop;
        site.one_character_body = one_character_size(code, body, length) == end - body;
        site.body_may_be_empty = !body_always_consumes(code, body, end);
        site.ends_by_popping = code[end] == OP_POP_JUMP ||
                               (site.one_character_body && loop_end_pops(pattern, body, end));
        if (site.body_may_be_empty) site.slot = plan->slots++;
        wanted = true;
      }
    }
    if (wanted && !add_site(plan, site)) {
      plan->failed = true;
      return;
    }
    at += size;
  }
}

}  // namespace quillpat
