// The matcher: runs a compiled program against a subject given in two parts, at one start
// position, with an explicit stack of failure points, and gives the length of the longest match
// there with the positions of its groups. Counted loops and loop ends are rewritten in the
// program while it runs.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "pattern_internals.h"

namespace quillpat {

namespace {

// Positions are offsets into the concatenation of the two parts. An unset position compares as
// later than any position.
constexpr std::int32_t unset = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t no_program_position = -1;
constexpr std::int32_t keep_subject_position = -1;
constexpr std::int32_t none_active_low = 257;
constexpr std::int32_t none_active_high = 256;

// group_state bits.
constexpr unsigned char empty_match_mask = 0x03;
constexpr unsigned char empty_match_no = 0;
constexpr unsigned char empty_match_yes = 1;
constexpr unsigned char empty_match_unknown = 3;
constexpr unsigned char active_bit = 0x04;
constexpr unsigned char matched_something_bit = 0x08;
constexpr unsigned char ever_matched_bit = 0x10;

struct group_registers {
  std::int32_t start;
  std::int32_t end;
  std::int32_t saved_start;
  std::int32_t saved_end;
  std::int32_t best_start;
  std::int32_t best_end;
  unsigned char state;
};

constexpr std::uint32_t initial_stack_items = 5;
// Room for the first doublings of the stack without allocating.
constexpr std::uint32_t inline_stack_items = initial_stack_items << 6;
constexpr std::uint32_t inline_groups = 10;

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

bool is_word_byte(unsigned char b) { return word_table[b] == 1; }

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

class matcher {
 public:
  matcher(compiled_pattern* pattern, const subject_text& subject, std::int32_t pos,
          backtrack_budget* budget)
      : pattern_(pattern),
        code_(pattern->code),
        length_(static_cast<std::int32_t>(pattern->code_length)),
        map_(pattern->char_map),
        subject_(subject),
        pos_(pos),
        nsub_(static_cast<std::int32_t>(pattern->re_nsub)),
        failure_limit_((3 * (static_cast<std::uint64_t>(pattern->re_nsub) + 1) + 1) *
                       static_cast<std::uint32_t>(re_max_failures)),
        budget_(budget) {}

  matcher(const matcher&) = delete;
  matcher& operator=(const matcher&) = delete;
  ~matcher() {
    if (groups_ != inline_groups_) std::free(groups_);
    if (stack_ != inline_stack_) std::free(stack_);
  }

  std::int32_t run(match_registers* regs);

 private:
  // ---- groups and marking
  bool allocate_groups();
  group_registers& group(std::int32_t g) { return groups_[g]; }
  void mark() {
    for (std::int32_t g = lowest_active_; g <= highest_active_; ++g)
      groups_[g].state |= matched_something_bit | ever_matched_bit;
  }
  bool group_number_ok(std::int32_t g) const { return g >= 1 && g <= nsub_; }

  // ---- failure stack
  inline bool push_failure(std::int32_t program_position, std::int32_t subject_position);
  bool grow_stack(std::uint32_t needed);
  inline void pop_failure(std::int32_t* program_position, bool restore);
  std::int32_t top_program_position() const { return stack_[stack_used_ - 2]; }
  std::int32_t top_subject_position() const { return stack_[stack_used_ - 1]; }

  // ---- best match and result
  void remember_best();
  void restore_best();
  std::int32_t finish(match_registers* regs);

  // ---- empty-match analysis
  bool group_can_match_empty(std::int32_t at, std::int32_t* behind);
  bool alternative_can_match_empty(std::int32_t from, std::int32_t to);
  bool op_can_match_empty(std::int32_t* at);

  // ---- instructions
  unsigned char translate(unsigned char b) const { return map_ != nullptr ? map_[b] : b; }
  bool match_exact(std::int32_t at, std::int32_t count);
  bool match_any();
  bool match_set(std::int32_t at);
  bool repeat_single_character_loop(std::int32_t at, std::int32_t exit, bool* failed);
  bool match_backref(std::int32_t g);
  bool loop_exit_at_group_end(std::int32_t at, std::int32_t g, std::int32_t inner, bool* failed,
                              bool* overflow);
  void rewrite_maybe_pop_jump(std::int32_t at);
  bool instruction_fits(std::int32_t at, std::int32_t size) const { return at + size <= length_; }
  // A jump back at `at` to `target` either closes a loop, onto the failure jump that heads it
  // and whose exit lies beyond the jump, or lands on a character that each round consumes (the
  // one failure point of .* before a newline).
  bool jump_back_progresses(std::int32_t at, std::int32_t target) const {
    if (code_[target] == OP_FAIL_JUMP || code_[target] == OP_FAIL_JUMP_KEEP)
      return target + 3 <= length_ && target_of(code_, target) > at;
    return always_consumes(code_, target, length_);
  }

  compiled_pattern* pattern_;
  unsigned char* code_;
  std::int32_t length_;
  const unsigned char* map_;
  subject_text subject_;
  std::int32_t pos_;
  std::int32_t nsub_;
  // The stack may not grow once its capacity exceeds this many items.
  std::uint64_t failure_limit_;
  backtrack_budget* budget_;
  std::int32_t d_ = 0;  // the current subject position

  group_registers inline_groups_[inline_groups + 1];
  group_registers* groups_ = inline_groups_;
  std::int32_t lowest_active_ = none_active_low;
  std::int32_t highest_active_ = none_active_high;

  std::int32_t inline_stack_[inline_stack_items];
  std::int32_t* stack_ = inline_stack_;
  std::uint32_t stack_used_ = 0;
  std::uint32_t stack_capacity_ = initial_stack_items;
  std::uint32_t stack_allocated_ = inline_stack_items;

  bool overflowed_ = false;  // a push failed inside repeat_single_character_loop
  bool best_set_ = false;
  std::int32_t best_end_ = 0;
};

bool matcher::allocate_groups() {
  if (nsub_ > static_cast<std::int32_t>(inline_groups)) {
    void* block = std::malloc(sizeof(group_registers) * (static_cast<std::size_t>(nsub_) + 1));
    if (block == nullptr) return false;
    groups_ = static_cast<group_registers*>(block);
  }
  for (std::int32_t g = 1; g <= nsub_; ++g)
    groups_[g] = {unset, unset, unset, unset, unset, unset, empty_match_unknown};
  return true;
}

bool matcher::push_failure(std::int32_t program_position, std::int32_t subject_position) {
  std::int32_t low = lowest_active_;
  std::int32_t high = highest_active_;
  std::uint32_t saved_groups = high >= low ? static_cast<std::uint32_t>(high - low + 1) : 0;
  std::uint32_t needed = 3 * saved_groups + 4;
  if (stack_capacity_ - stack_used_ < needed && !grow_stack(needed)) return false;
  std::int32_t* item = stack_ + stack_used_;
  for (std::int32_t g = low; g <= high; ++g) {
    *item++ = groups_[g].start;
    *item++ = groups_[g].end;
    *item++ = groups_[g].state;
  }
  *item++ = low;
  *item++ = high;
  *item++ = program_position;
  *item++ = subject_position;
  stack_used_ += needed;
  return true;
}

// Doubles the capacity until `needed` more items fit, unless it passes the limit first.
bool matcher::grow_stack(std::uint32_t needed) {
  while (stack_capacity_ - stack_used_ < needed) {
    if (stack_capacity_ > failure_limit_) return false;
    std::uint64_t grown = static_cast<std::uint64_t>(stack_capacity_) * 2;
    if (grown > std::numeric_limits<std::uint32_t>::max() / sizeof(std::int32_t)) return false;
    if (grown > stack_allocated_) {
      std::size_t bytes = sizeof(std::int32_t) * static_cast<std::size_t>(grown);
      void* block = stack_ == inline_stack_ ? std::malloc(bytes) : std::realloc(stack_, bytes);
      if (block == nullptr) return false;
      if (stack_ == inline_stack_)
        std::memcpy(block, inline_stack_, sizeof(std::int32_t) * stack_used_);
      stack_ = static_cast<std::int32_t*>(block);
      stack_allocated_ = static_cast<std::uint32_t>(grown);
    }
    stack_capacity_ = static_cast<std::uint32_t>(grown);
  }
  return true;
}

// Removes the newest failure point; with restore, its subject position (when it has one) and
// its groups come back and *program_position is where to resume.
void matcher::pop_failure(std::int32_t* program_position, bool restore) {
  std::int32_t* item = stack_ + stack_used_;
  std::int32_t subject_position = *--item;
  std::int32_t resume = *--item;
  std::int32_t high = *--item;
  std::int32_t low = *--item;
  std::uint32_t saved_groups = high >= low ? static_cast<std::uint32_t>(high - low + 1) : 0;
  stack_used_ -= 3 * saved_groups + 4;
  if (!restore) return;
  if (subject_position != keep_subject_position) d_ = subject_position;
  *program_position = resume;
  highest_active_ = high;
  lowest_active_ = low;
  for (std::int32_t g = high; g >= low; --g) {
    groups_[g].state = static_cast<unsigned char>(*--item);
    groups_[g].end = *--item;
    groups_[g].start = *--item;
  }
}

void matcher::remember_best() {
  best_set_ = true;
  best_end_ = d_;
  for (std::int32_t g = 1; g <= nsub_; ++g) {
    groups_[g].best_start = groups_[g].start;
    groups_[g].best_end = groups_[g].end;
  }
}

void matcher::restore_best() {
  d_ = best_end_;
  for (std::int32_t g = 1; g <= nsub_; ++g) {
    groups_[g].start = groups_[g].best_start;
    groups_[g].end = groups_[g].best_end;
  }
}

std::int32_t matcher::finish(match_registers* regs) {
  if (regs != nullptr && !pattern_->no_groups) {
    std::uint32_t num_regs = static_cast<std::uint32_t>(nsub_) + 1;
    if (pattern_->register_mode == ARRAYS_NONE) {
      std::uint32_t slots = num_regs + 1 > 30 ? num_regs + 1 : 30;
      auto* starts = static_cast<regoff_t*>(std::malloc(sizeof(regoff_t) * slots));
      auto* ends = static_cast<regoff_t*>(std::malloc(sizeof(regoff_t) * slots));
      if (starts == nullptr || ends == nullptr) {
        std::free(starts);
        std::free(ends);
        return -2;
      }
      regs->slot_count = slots;
      regs->starts = starts;
      regs->ends = ends;
      pattern_->register_mode = ARRAYS_GROWABLE;
    } else if (pattern_->register_mode == ARRAYS_GROWABLE && regs->slot_count < num_regs + 1) {
      std::size_t bytes = sizeof(regoff_t) * (num_regs + 1);
      void* starts = std::realloc(regs->starts, bytes);
      if (starts == nullptr) return -2;
      regs->starts = static_cast<regoff_t*>(starts);
      void* ends = std::realloc(regs->ends, bytes);
      if (ends == nullptr) return -2;
      regs->ends = static_cast<regoff_t*>(ends);
      regs->slot_count = num_regs + 1;
    }
    if (regs->slot_count > 0) {
      regs->starts[0] = pos_;
      regs->ends[0] = d_;
    }
    std::uint32_t g = 1;
    for (; g < num_regs && g < regs->slot_count; ++g) {
      const group_registers& r = groups_[g];
      bool is_unset = r.start == unset || r.end == unset;
      regs->starts[g] = is_unset ? -1 : r.start;
      regs->ends[g] = is_unset ? -1 : r.end;
    }
    for (; g < regs->slot_count; ++g) regs->starts[g] = regs->ends[g] = -1;
  }
  return d_ - pos_;
}

// ---- Empty-match analysis: walks that tell whether code can be passed without consuming.

bool matcher::group_can_match_empty(std::int32_t at, std::int32_t* behind) {
  std::int32_t q = at + 3;
  while (q < length_) {
    unsigned char op = code_[q];
    if (op == OP_FAIL_JUMP) {
      if (!instruction_fits(q, 3)) return false;
      std::int32_t m = read_offset(code_ + q + 1);
      q += 3;
      if (m < 0) continue;
      // Alternatives: each ends in an OP_ALT_JUMP just before the next one's OP_FAIL_JUMP.
      while (q + m - 3 >= 0 && q + m - 3 < length_ && code_[q + m - 3] == OP_ALT_JUMP) {
        if (!alternative_can_match_empty(q, q + m - 3)) return false;
        q += m;
        if (q >= length_ || code_[q] != OP_FAIL_JUMP || !instruction_fits(q, 3)) break;
        m = read_offset(code_ + q + 1);
        if (m < 0) return false;
        q += 3;
        if (q + m - 3 < 0 || q + m - 3 >= length_ || code_[q + m - 3] != OP_ALT_JUMP) {
          q -= 3;
          break;
        }
      }
      m = read_offset(code_ + q - 2);
      if (m < 0) return false;
      if (!alternative_can_match_empty(q, q + m)) return false;
      q += m;
      continue;
    }
    if (op == OP_GROUP_END) {
      *behind = q + 3;
      return true;
    }
    if (!op_can_match_empty(&q)) return false;
  }
  return false;
}

bool matcher::alternative_can_match_empty(std::int32_t from, std::int32_t to) {
  std::int32_t q = from;
  while (q < to) {
    if (q < 0 || q >= length_) return false;
    if (code_[q] == OP_FAIL_JUMP) {
      if (!instruction_fits(q, 3) || target_of(code_, q) <= q) return false;
      q = target_of(code_, q);
      continue;
    }
    if (!op_can_match_empty(&q)) return false;
  }
  return true;
}

bool matcher::op_can_match_empty(std::int32_t* at) {
  std::int32_t q = *at;
  if (q < 0 || q >= length_) return false;
  switch (code_[q]) {
    case OP_NOP:
    case OP_LINE_START:
    case OP_LINE_END:
    case OP_TEXT_START:
    case OP_TEXT_END:
    case OP_WORD_START:
    case OP_WORD_END:
    case OP_WORD_BOUNDARY:
    case OP_NOT_WORD_BOUNDARY:
      *at = q + 1;
      return true;
    case OP_GROUP_START: {
      if (!instruction_fits(q, 3)) return false;
      std::int32_t g = code_[q + 1];
      std::int32_t behind = q;
      bool r = group_can_match_empty(q, &behind);
      if (group_number_ok(g) && (groups_[g].state & empty_match_mask) == empty_match_unknown)
        groups_[g].state = static_cast<unsigned char>(
            (groups_[g].state & ~empty_match_mask) | (r ? empty_match_yes : empty_match_no));
      if (!r) return false;
      *at = behind;
      return true;
    }
    case OP_JUMP:
      if (!instruction_fits(q, 3) || read_offset(code_ + q + 1) < 0) return false;
      *at = target_of(code_, q);
      return true;
    case OP_COUNT_ENTER:
      if (!instruction_fits(q, 5) || read_count(code_ + q + 3) != 0 || target_of(code_, q) <= q)
        return false;
      *at = target_of(code_, q);
      return true;
    case OP_BACKREF: {
      if (!instruction_fits(q, 2)) return false;
      std::int32_t g = code_[q + 1];
      if (!group_number_ok(g) || (groups_[g].state & empty_match_mask) == empty_match_no)
        return false;
      *at = q + 2;
      return true;
    }
    default:
      return false;
  }
}

// ---- Instructions

bool matcher::match_exact(std::int32_t at, std::int32_t count) {
  const unsigned char* literal = code_ + at + 2;
  const std::int32_t stop = subject_.stop;
  if (map_ == nullptr) {
    if (count > 0 && stop - d_ >= count && (d_ >= subject_.size1 || d_ + count <= subject_.size1)) {
      // Within one part: most literals are short, and most differ in their first byte.
      const unsigned char* here = subject_.pointer(d_);
      if (here[0] != literal[0] ||
          (count > 1 &&
           std::memcmp(here + 1, literal + 1, static_cast<std::size_t>(count - 1)) != 0))
        return false;
      d_ += count;
      return true;
    }
    // Each piece lies within one part.
    std::int32_t i = 0;
    while (i < count) {
      if (d_ >= stop) return false;
      std::int32_t piece = subject_.part_end(d_) - d_;
      if (piece > count - i) piece = count - i;
      if (std::memcmp(subject_.pointer(d_), literal + i, static_cast<std::size_t>(piece)) != 0)
        return false;
      d_ += piece;
      i += piece;
    }
    return true;
  }
  for (std::int32_t i = 0; i < count;) {
    if (d_ >= stop) return false;
    unsigned char b = subject_.at(d_);
    if (is_lead_byte(b)) {
      // A double-byte character never spans the two parts, nor two literals.
      if (b != literal[i] || i + 1 >= count || d_ + 1 >= subject_.part_end(d_) ||
          subject_.at(d_ + 1) != literal[i + 1])
        return false;
      d_ += 2;
      i += 2;
    } else {
      if (map_[b] != literal[i]) return false;
      d_ += 1;
      i += 1;
    }
  }
  return true;
}

bool compare_mapped(const unsigned char* subject, const unsigned char* group, std::int32_t n,
                    const unsigned char* map) {
  while (n > 0) {
    if (is_lead_byte(*subject)) {
      if (*subject != *group || n < 2 || subject[1] != group[1]) return false;
      subject += 2;
      group += 2;
      n -= 2;
    } else {
      if (map[*subject] != map[*group]) return false;
      subject += 1;
      group += 1;
      n -= 1;
    }
  }
  return true;
}

bool matcher::match_backref(std::int32_t g) {
  const group_registers& r = groups_[g];
  if (r.start == unset || r.end == unset || r.end < r.start) return false;
  std::int32_t text = r.start;
  while (text < r.end) {
    if (d_ >= subject_.stop) return false;
    std::int32_t text_piece = (text < subject_.size1 ? (r.end < subject_.size1 ? r.end
                                                                                : subject_.size1)
                                                     : r.end) -
                              text;
    std::int32_t piece = subject_.part_end(d_) - d_;
    if (piece > text_piece) piece = text_piece;
    const unsigned char* here = subject_.pointer(d_);
    const unsigned char* there = subject_.pointer(text);
    bool same = map_ != nullptr ? compare_mapped(here, there, piece, map_)
                                : std::memcmp(here, there, static_cast<std::size_t>(piece)) == 0;
    if (!same) return false;
    d_ += piece;
    text += piece;
  }
  return true;
}

// The test behind OP_GROUP_END: a loop whose group matched nothing this round is left, with
// the group's positions from before the empty round. True when the loop was left (then *failed
// is set: resume behind the loop through the failure point just pushed).
bool matcher::loop_exit_at_group_end(std::int32_t at, std::int32_t g, std::int32_t inner,
                                     bool* failed, bool* overflow) {
  if (groups_[g].state & matched_something_bit) return false;
  std::int32_t next = at + 3;
  if (next >= length_) return false;
  unsigned char op = code_[next];
  if (op != OP_JUMP && op != OP_POP_JUMP && op != OP_MAYBE_POP_JUMP &&
      op != OP_DUMMY_FAIL_JUMP && op != OP_COUNT_JUMP)
    return false;
  if (!instruction_fits(next, 3) || read_offset(code_ + next + 1) >= 0) return false;
  std::int32_t head = target_of(code_, next);
  if (head < 0 || head + 5 > length_ || code_[head] != OP_FAIL_JUMP ||
      code_[head + 3] != OP_GROUP_START || code_[head + 4] != g)
    return false;
  if (groups_[g].state & ever_matched_bit) {
    groups_[g].state &= static_cast<unsigned char>(~ever_matched_bit);
    std::int32_t last = g + inner > nsub_ ? nsub_ : g + inner;
    for (std::int32_t h = g; h <= last; ++h) {
      group_registers& r = groups_[h];
      r.start = r.saved_start;
      if (r.saved_end >= r.start) r.end = r.saved_end;
    }
  }
  if (target_of(code_, head) <= next || !push_failure(target_of(code_, head), d_))
    *overflow = true;
  *failed = true;
  return true;
}

// Decides once whether a loop end may drop its failure point each round: when nothing that
// follows the loop could begin with what the loop's body begins with.
void matcher::rewrite_maybe_pop_jump(std::int32_t at) {
  std::int32_t q = at + 3;
  while (q + 3 <= length_ && (code_[q] == OP_GROUP_START || code_[q] == OP_GROUP_END)) q += 3;
  if (q >= length_) {
    code_[at] = OP_POP_JUMP;
    return;
  }
  bool literal_follows = code_[q] == OP_EXACT && q + 2 < length_;
  bool line_end_follows = code_[q] == OP_LINE_END && pattern_->newline_anchors;
  if (literal_follows || line_end_follows) {
    unsigned char c = literal_follows ? code_[q + 2] : '\n';
    std::int32_t body = target_of(code_, at) + 3;
    if (body >= 0 && body < length_) {
      if (code_[body] == OP_EXACT && body + 2 < length_ && code_[body + 2] != c) {
        code_[at] = OP_POP_JUMP;
      } else if ((code_[body] == OP_SET || code_[body] == OP_SET_NOT) &&
                 set_instruction_size(code_, body, length_) != 0) {
        std::uint32_t code = c;
        if (literal_follows && is_lead_byte(c) && code_[q + 1] >= 2 && q + 3 < length_)
          code = c * 256u + code_[q + 3];
        if (!set_contains(code_ + body, code)) code_[at] = OP_POP_JUMP;
      }
    }
  }
  if (code_[at] != OP_POP_JUMP) code_[at] = OP_JUMP;
}

bool matcher::match_any() {
  if (d_ >= subject_.stop) return false;
  unsigned char b = subject_.at(d_);
  if (is_lead_byte(b)) {
    if (d_ + 1 >= subject_.part_end(d_)) return false;
    unsigned char trail = subject_.at(d_ + 1);
    if (trail == '\n' || trail == 0) return false;
    d_ += 2;
    return true;
  }
  unsigned char t = translate(b);
  if ((t == '\n' && !(pattern_->syntax & SYNTAX_DOT_MATCHES_NEWLINE)) ||
      (t == 0 && (pattern_->syntax & SYNTAX_DOT_NOT_NUL)))
    return false;
  d_ += 1;
  return true;
}

// The set instruction at `at` has been checked to fit the program.
bool matcher::match_set(std::int32_t at) {
  if (d_ >= subject_.stop) return false;
  std::int32_t part_end = subject_.part_end(d_);
  unsigned char b = subject_.at(d_);
  std::uint32_t code = is_lead_byte(b) ? b * 256u + (d_ + 1 < part_end ? subject_.at(d_ + 1) : 0u)
                                       : translate(b);
  if (!set_contains(code_ + at, code)) return false;
  d_ += 1;
  if (code > 0xFF && d_ < part_end) d_ += 1;
  return true;
}

// A loop of one character that has just pushed its failure point at the OP_FAIL_JUMP at `at`:
// when its end is already an OP_POP_JUMP or OP_JUMP back to `at`, its rounds run here, each
// exactly as the instructions would run it (the character, the jump, the failure point pushed
// again) but without going through the main loop. True when it ran; *failed is then set, for
// the round whose character did not match. False when the loop is not of that form.
bool matcher::repeat_single_character_loop(std::int32_t at, std::int32_t exit, bool* failed) {
  std::int32_t body = at + 3;
  if (body >= length_) return false;
  std::int32_t size;
  switch (code_[body]) {
    case OP_SET:
    case OP_SET_NOT: size = set_instruction_size(code_, body, length_); break;
    case OP_ANY: size = 1; break;
    case OP_EXACT: size = code_[body + 1] == 1 && body + 3 <= length_ ? 3 : 0; break;
    default: return false;
  }
  std::int32_t end = body + size;
  if (size == 0 || end + 3 > length_ || target_of(code_, end) != at) return false;
  const bool pops = code_[end] == OP_POP_JUMP;
  if (!pops && code_[end] != OP_JUMP) return false;
  const unsigned char op = code_[body];
  for (;;) {
    bool matched = op == OP_ANY ? match_any() : op == OP_EXACT ? match_exact(body, 1)
                                                               : match_set(body);
    if (!matched) {
      *failed = true;
      return true;
    }
    mark();
    // The round consumed a character, so the loop end never takes it for an empty round.
    if (pops) {
      // Popping the round's failure point and pushing the next one's: the same items again,
      // with the groups' states and the position as they are now.
      std::int32_t* item = stack_ + stack_used_ - 4;
      std::int32_t low = item[0];
      std::int32_t high = item[1];
      std::int32_t* saved = item - 3 * (high >= low ? high - low + 1 : 0);
      if (low == lowest_active_ && high == highest_active_) {
        for (std::int32_t g = low; g <= high; ++g) {
          *saved++ = groups_[g].start;
          *saved++ = groups_[g].end;
          *saved++ = groups_[g].state;
        }
        item[3] = d_;
        continue;
      }
      pop_failure(nullptr, false);
    }
    if (!push_failure(exit, d_)) return overflowed_ = true;
  }
}

std::int32_t matcher::run(match_registers* regs) {
  if (!allocate_groups()) return -2;
  d_ = pos_;
  std::int32_t p = 0;
  const std::int32_t stop = subject_.stop;

  for (;;) {
    bool failed = false;
    if (p >= length_) {
      if (p > length_) return -2;
      // The end of the program: a match that stops short of stop may yet be beaten.
      if (d_ != stop) {
        if (stack_used_ != 0) {
          if (!best_set_ || d_ > best_end_) remember_best();
          failed = true;
        } else if (best_set_ && d_ <= best_end_) {
          restore_best();
        }
      }
      if (!failed) return finish(regs);
    } else {
      const std::int32_t at = p;
      const unsigned char op = code_[at];
      switch (op) {
        case OP_NOP:
          p = at + 1;
          break;
        case OP_EXACT: {
          if (!instruction_fits(at, 2) || !instruction_fits(at, 2 + code_[at + 1])) return -2;
          std::int32_t count = code_[at + 1];
          if (!match_exact(at, count)) {
            failed = true;
            break;
          }
          mark();
          p = at + 2 + count;
          break;
        }
        case OP_ANY:
          if (!match_any()) {
            failed = true;
            break;
          }
          mark();
          p = at + 1;
          break;
        case OP_SET:
        case OP_SET_NOT: {
          std::int32_t size = set_instruction_size(code_, at, length_);
          if (size == 0) return -2;
          if (!match_set(at)) {
            failed = true;
            break;
          }
          mark();
          p = at + size;
          break;
        }
        case OP_GROUP_START: {
          if (!instruction_fits(at, 3)) return -2;
          std::int32_t g = code_[at + 1];
          if (!group_number_ok(g)) return -2;
          group_registers& r = groups_[g];
          if ((r.state & empty_match_mask) == empty_match_unknown) {
            std::int32_t behind = at;
            bool can = group_can_match_empty(at, &behind);
            r.state = static_cast<unsigned char>((r.state & ~empty_match_mask) |
                                                 (can ? empty_match_yes : empty_match_no));
          }
          bool can_match_empty = (r.state & empty_match_mask) != empty_match_no;
          r.saved_start = can_match_empty && r.start == unset ? d_ : r.start;
          r.start = d_;
          r.state = static_cast<unsigned char>((r.state | active_bit) & ~matched_something_bit);
          highest_active_ = g;
          if (lowest_active_ == none_active_low) lowest_active_ = g;
          p = at + 3;
          break;
        }
        case OP_GROUP_END: {
          if (!instruction_fits(at, 3)) return -2;
          std::int32_t g = code_[at + 1];
          if (!group_number_ok(g)) return -2;
          group_registers& r = groups_[g];
          bool can_match_empty = (r.state & empty_match_mask) != empty_match_no;
          r.saved_end = can_match_empty && r.end == unset ? d_ : r.end;
          r.end = d_;
          r.state &= static_cast<unsigned char>(~active_bit);
          if (lowest_active_ == highest_active_) {
            lowest_active_ = none_active_low;
            highest_active_ = none_active_high;
          } else {
            std::int32_t h = g - 1;
            while (h >= 1 && !(groups_[h].state & active_bit)) --h;
            if (h >= 1) {
              highest_active_ = h;
            } else {
              lowest_active_ = none_active_low;
              highest_active_ = none_active_high;
            }
          }
          bool overflow = false;
          if (loop_exit_at_group_end(at, g, code_[at + 2], &failed, &overflow)) {
            if (overflow) return -2;
            break;
          }
          p = at + 3;
          break;
        }
        case OP_BACKREF: {
          if (!instruction_fits(at, 2)) return -2;
          std::int32_t g = code_[at + 1];
          if (!group_number_ok(g)) return -2;
          if (!match_backref(g)) {
            failed = true;
            break;
          }
          p = at + 2;
          break;
        }
        case OP_LINE_START:
          if (d_ == 0 || subject_.total == 0 ? pattern_->not_line_start
                                             : !(subject_.at(d_ - 1) == '\n' &&
                                                 pattern_->newline_anchors)) {
            failed = true;
            break;
          }
          p = at + 1;
          break;
        case OP_LINE_END:
          if (d_ == subject_.total
                  ? pattern_->not_line_end
                  : !(subject_.at(d_) == '\n' && pattern_->newline_anchors)) {
            failed = true;
            break;
          }
          p = at + 1;
          break;
        case OP_TEXT_START:
          if (d_ != 0) {
            failed = true;
            break;
          }
          p = at + 1;
          break;
        case OP_TEXT_END:
          if (d_ != subject_.total) {
            failed = true;
            break;
          }
          p = at + 1;
          break;
        case OP_MAYBE_POP_JUMP:
          if (!instruction_fits(at, 3)) return -2;
          rewrite_maybe_pop_jump(at);
          [[fallthrough]];
        case OP_JUMP:
        case OP_POP_JUMP:
        case OP_ALT_JUMP: {
          if (!instruction_fits(at, 3)) return -2;
          std::int32_t target = target_of(code_, at);
          if (target < 0 || target > length_) return -2;
          if (target <= at && !jump_back_progresses(at, target)) return -2;
          // A round of a loop that ended where it began would repeat for ever: it ends the
          // loop instead, resuming behind it as the loop's own failure point would.
          if (code_[at] != OP_ALT_JUMP && target < at && target + 3 <= length_ &&
              code_[target] == OP_FAIL_JUMP && stack_used_ != 0 &&
              top_program_position() == target_of(code_, target) &&
              top_subject_position() == d_) {
            pop_failure(&p, true);
            break;
          }
          if (code_[at] == OP_POP_JUMP && stack_used_ != 0) pop_failure(nullptr, false);
          p = target;
          break;
        }
        case OP_FAIL_JUMP:
        case OP_FAIL_JUMP_KEEP:
        case OP_COUNT_ENTER: {
          std::int32_t size = op == OP_COUNT_ENTER ? 5 : 3;
          if (!instruction_fits(at, size)) return -2;
          std::int32_t target = target_of(code_, at);
          // Where a failure point resumes lies ahead, or failing could come back here for ever.
          if (target <= at || target > length_) return -2;
          if (op == OP_COUNT_ENTER) {
            std::uint32_t count = read_count(code_ + at + 3);
            if (count > 0) {
              write_count(code_ + at + 3, count - 1);
              p = at + 5;
              break;
            }
            // Exhausted: its count bytes now run as two OP_NOP behind a failure jump.
            write_count(code_ + at + 3, 0);
          }
          if (op == OP_FAIL_JUMP_KEEP) {
            if (!push_failure(target, keep_subject_position)) return -2;
          } else {
            // A loop around a group saves the group and those inside it.
            std::int32_t q = at + 3;
            while (q < length_ && code_[q] == OP_NOP) ++q;
            if (q + 3 <= length_ && code_[q] == OP_GROUP_START) {
              std::int32_t g = code_[q + 1];
              if (!group_number_ok(g)) return -2;
              std::int32_t last = g + code_[q + 2];
              highest_active_ = last > nsub_ ? nsub_ : last;
              if (lowest_active_ == none_active_low) lowest_active_ = g;
            }
            if (!push_failure(target, d_)) return -2;
            if (op == OP_FAIL_JUMP &&
                (disabled_fast_paths & FAST_PATH_LOOPS_WITHOUT_FAILURES) == 0 &&
                repeat_single_character_loop(at, target, &failed)) {
              if (overflowed_) return -2;
              break;
            }
          }
          p = at + 3;
          break;
        }
        case OP_DUMMY_FAIL_JUMP: {
          if (!instruction_fits(at, 3)) return -2;
          std::int32_t target = target_of(code_, at);
          if (target < 0 || target > length_) return -2;
          if (!push_failure(no_program_position, keep_subject_position)) return -2;
          p = target;
          break;
        }
        case OP_PUSH_DUMMY:
          if (!push_failure(no_program_position, keep_subject_position)) return -2;
          p = at + 1;
          break;
        case OP_COUNT_JUMP: {
          if (!instruction_fits(at, 5)) return -2;
          std::uint32_t count = read_count(code_ + at + 3);
          if (count > 0) {
            write_count(code_ + at + 3, count - 1);
            p = target_of(code_, at);
            if (p < 0 || p > length_) return -2;
            if (p <= at && !(p + 5 <= length_ && code_[p] == OP_COUNT_ENTER)) return -2;
          } else {
            p = at + 5;
          }
          break;
        }
        case OP_COUNT_SET: {
          if (!instruction_fits(at, 5)) return -2;
          std::int32_t field = target_of(code_, at);
          // Counts are set ahead of their loop; one set behind could restart it for ever.
          if (field <= at || field + 2 > length_) return -2;
          write_count(code_ + field, read_count(code_ + at + 3));
          p = at + 5;
          break;
        }
        case OP_WORD_CHAR:
        case OP_NOT_WORD_CHAR:
          if (d_ >= stop || is_word_byte(subject_.at(d_)) != (op == OP_WORD_CHAR)) {
            failed = true;
            break;
          }
          mark();
          d_ += 1;
          p = at + 1;
          break;
        case OP_WORD_START:
          if (!(d_ < subject_.total && is_word_byte(subject_.at(d_)) &&
                (d_ == 0 || !is_word_byte(subject_.at(d_ - 1))))) {
            failed = true;
            break;
          }
          p = at + 1;
          break;
        case OP_WORD_END:
          if (!(d_ > 0 && is_word_byte(subject_.at(d_ - 1)) &&
                (d_ == subject_.total || !is_word_byte(subject_.at(d_))))) {
            failed = true;
            break;
          }
          p = at + 1;
          break;
        case OP_WORD_BOUNDARY:
        case OP_NOT_WORD_BOUNDARY: {
          bool boundary = d_ == 0 || d_ == subject_.total ||
                          is_word_byte(subject_.at(d_ - 1)) != is_word_byte(subject_.at(d_));
          if (boundary != (op == OP_WORD_BOUNDARY)) {
            failed = true;
            break;
          }
          p = at + 1;
          break;
        }
        default:
          return -2;  // only a damaged program holds another opcode
      }
    }
    if (!failed) continue;

    // Failure: resume at the newest failure point that still means something.
    for (;;) {
      if (stack_used_ == 0) {
        if (!best_set_) return -1;
        restore_best();
        return finish(regs);
      }
      if (budget_->left == 0) return -2;
      budget_->left -= 1;
      std::int32_t resume = no_program_position;
      pop_failure(&resume, true);
      if (resume == no_program_position) continue;
      if (resume < 0 || resume > length_) return -2;
      if (resume < length_ && resume + 3 <= length_) {
        unsigned char op = code_[resume];
        std::int32_t target = target_of(code_, resume);
        // Only a jump back ends a loop's round: a forward jump onto a loop (the skip of an
        // operand repeated zero times) is where an alternative goes on.
        bool jumps_back = target >= 0 && target < resume;
        // This point belonged to a round of a loop that is being abandoned.
        if ((op == OP_JUMP || op == OP_MAYBE_POP_JUMP || op == OP_POP_JUMP) && jumps_back &&
            code_[target] == OP_FAIL_JUMP)
          continue;
        if (op == OP_COUNT_JUMP && jumps_back && code_[target] == OP_COUNT_ENTER) continue;
      }
      p = resume;
      break;
    }
  }
}

}  // namespace

std::int32_t re_match_2(compiled_pattern* pattern, const char* string1, std::int32_t size1,
                        const char* string2, std::int32_t size2, std::int32_t pos,
                        match_registers* regs, std::int32_t stop) {
  backtrack_budget budget =
      budget_for(static_cast<std::int64_t>(size1 > 0 ? size1 : 0) + (size2 > 0 ? size2 : 0));
  return match_at(pattern, string1, size1, string2, size2, pos, regs, stop, &budget);
}

backtrack_budget budget_for(std::int64_t subject_length) {
  constexpr std::uint64_t floor = std::uint64_t{1} << 20;
  const std::uint64_t per_byte = 16 * static_cast<std::uint64_t>(
                                          static_cast<std::uint32_t>(re_max_failures));
  const auto bytes = static_cast<std::uint64_t>(subject_length) + 1;
  if (per_byte != 0 && bytes > std::numeric_limits<std::uint64_t>::max() / per_byte)
    return {std::numeric_limits<std::uint64_t>::max()};
  return {std::max(floor, per_byte * bytes)};
}

std::int32_t match_at(compiled_pattern* pattern, const char* string1, std::int32_t size1,
                      const char* string2, std::int32_t size2, std::int32_t pos,
                      match_registers* regs, std::int32_t stop, backtrack_budget* budget) {
  if (size1 < 0 || size2 < 0) return -1;
  std::int64_t total = static_cast<std::int64_t>(size1) + size2;
  if (total > std::numeric_limits<std::int32_t>::max()) return -1;
  // A stop past the subject would let the match read beyond it.
  if (stop > total) stop = static_cast<std::int32_t>(total);
  if (pos < 0 || pos > stop) return -1;
  auto* part1 = reinterpret_cast<const unsigned char*>(string1);
  auto* part2 = reinterpret_cast<const unsigned char*>(string2);
  if (size2 == 0 && string1 != nullptr) {
    part2 = part1;
    size2 = size1;
    part1 = nullptr;
    size1 = 0;
  }
  subject_text subject{part1, size1, part2, static_cast<std::int32_t>(total), stop};
  matcher m(pattern, subject, pos, budget);
  return m.run(regs);
}

}  // namespace quillpat
