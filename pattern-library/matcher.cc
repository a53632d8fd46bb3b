// The matcher: runs a compiled program against a subject given in two parts, at one start
// position, with an explicit stack of failure points, and gives the length of the longest match
// there with the positions of its groups. The program is only read. What a match changes — the
// groups' positions, the counts of counted loops, where a loop's round began — lives in the
// match as value slots, and each change is logged on the failure stack above the newest failure
// point, so that resuming at a failure point restores exactly the state it was pushed in.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "automaton.h"
#include "pattern_internals.h"

namespace quillpat {

namespace {

// Positions are offsets into the concatenation of the two parts. An unset position compares as
// later than any position.
constexpr std::int32_t unset = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t no_program_position = -1;

// Groups above 255 have no instructions and so are never set.
constexpr std::int32_t most_groups = 255;

// The failure stack holds failure points of four items (where to resume, the subject position,
// flags, this tag) and logged changes of two (the old value, then its slot, never negative), so
// that the newest record can be told from its last item.
constexpr std::int32_t failure_point_tag = -1;
constexpr std::uint32_t failure_point_items = 4;
constexpr std::uint32_t logged_change_items = 2;

// Failure point flags.
constexpr std::int32_t keeps_position = 1;  // resume at whatever position is current then
constexpr std::int32_t first_round = 2;     // pushed where the first round of a loop began
constexpr std::int32_t taken = 4;           // its way has been taken already: pass over it

constexpr std::uint32_t initial_stack_items = 5;
// Room for the first doublings of the stack without allocating.
constexpr std::uint32_t inline_stack_items = initial_stack_items << 6;
// Room for the groups' slots of most patterns and a few loop slots.
constexpr std::uint32_t inline_values = 2 * 16 + 32;
constexpr std::uint32_t inline_best = 2 * 16;

bool is_word_byte(unsigned char b) { return word_table[b] == 1; }

class matcher {
 public:
  matcher(compiled_pattern* pattern, const subject_text& subject, std::int32_t pos,
          backtrack_budget* budget, program_plan* plan)
      : pattern_(pattern),
        code_(pattern->code),
        length_(static_cast<std::int32_t>(pattern->code_length)),
        map_(pattern->char_map),
        subject_(subject),
        pos_(pos),
        nsub_(static_cast<std::int32_t>(pattern->re_nsub)),
        groups_(nsub_ < most_groups ? nsub_ : most_groups),
        failure_limit_((3 * (static_cast<std::uint64_t>(pattern->re_nsub) + 1) + 1) *
                       static_cast<std::uint32_t>(re_max_failures)),
        budget_(budget),
        plan_(plan) {}

  matcher(const matcher&) = delete;
  matcher& operator=(const matcher&) = delete;
  ~matcher() {
    if (values_ != inline_values_) std::free(values_);
    if (best_ != inline_best_) std::free(best_);
    if (stack_ != inline_stack_) std::free(stack_);
  }

  std::int32_t run(match_registers* regs);
  // No match from pos ends beyond this position, so the first way to reach it is the longest.
  void know_end(std::int32_t end) { known_end_ = end; }

 private:
  // ---- value slots: 2g and 2g + 1 hold group g's start and end, the plan's slots follow
  static std::int32_t start_slot(std::int32_t g) { return 2 * g; }
  static std::int32_t end_slot(std::int32_t g) { return 2 * g + 1; }
  std::int32_t group_slots() const { return 2 * (groups_ + 1); }
  bool allocate_values();
  bool ensure_plan();
  const program_site* site_at(std::int32_t at) {
    if (!ensure_plan()) return nullptr;
    return plan_->find(at);
  }
  bool group_number_ok(std::int32_t g) const { return g >= 1 && g <= groups_; }
  // Logs the slot's value when a failure point may need it back, then changes it.
  inline bool set_value(std::int32_t slot, std::int32_t value);
  inline bool log_value(std::int32_t slot);

  // ---- failure stack
  inline bool reserve(std::uint32_t items);
  bool grow_stack(std::uint32_t needed);
  inline bool push_failure(std::int32_t program_position, std::int32_t subject_position,
                           std::int32_t flags);
  void drop_newest_failure();
  bool resume_at_failure(std::int32_t* program_position);
  bool end_empty_round(const program_site& loop, bool* ended);

  // ---- best match and result
  void remember_best();
  void restore_best();
  std::int32_t finish(match_registers* regs);

  // ---- instructions
  unsigned char translate(unsigned char b) const { return map_ != nullptr ? map_[b] : b; }
  bool match_exact(std::int32_t at, std::int32_t count);
  // Inlined: the rounds of a one-character loop call them for each byte.
  __attribute__((always_inline)) inline bool match_any();
  __attribute__((always_inline)) inline bool match_set(std::int32_t at);
  bool repeat_one_character_loop(std::int32_t at, std::int32_t exit, bool pops);
  bool match_backref(std::int32_t g);
  bool instruction_fits(std::int32_t at, std::int32_t size) const { return at + size <= length_; }
  // Whether the failure jump at `head` begins a loop whose end, a jump back to it, lies just
  // before its exit.
  bool heads_loop(std::int32_t head) const {
    std::int32_t end = target_of(code_, head) - 3;
    return end >= head + 3 && end + 3 <= length_ &&
           (code_[end] == OP_JUMP || code_[end] == OP_POP_JUMP ||
            code_[end] == OP_MAYBE_POP_JUMP) &&
           target_of(code_, end) == head;
  }

  compiled_pattern* pattern_;
  const unsigned char* code_;
  std::int32_t length_;
  const unsigned char* map_;
  subject_text subject_;
  std::int32_t pos_;
  std::int32_t nsub_;
  std::int32_t groups_;  // groups with instructions: at most most_groups
  // The stack may not grow once its capacity exceeds this many items.
  std::uint64_t failure_limit_;
  backtrack_budget* budget_;
  program_plan* plan_;
  std::int32_t d_ = 0;  // the current subject position
  std::int32_t known_end_ = -1;
  // The loop head that the last instruction jumped back to, to begin its next round.
  std::int32_t continuing_head_ = no_program_position;

  std::int32_t inline_values_[inline_values];
  std::int32_t* values_ = inline_values_;
  std::uint32_t values_capacity_ = inline_values;
  bool plan_slots_ready_ = false;

  std::int32_t inline_best_[inline_best];
  std::int32_t* best_ = inline_best_;
  // Tells whether best_end_ and the groups' best positions hold a complete match yet.
  bool best_set_ = false;
  std::int32_t best_end_ = 0;

  std::int32_t inline_stack_[inline_stack_items];
  std::int32_t* stack_ = inline_stack_;
  std::uint32_t stack_used_ = 0;
  std::uint32_t stack_capacity_ = initial_stack_items;
  std::uint32_t stack_allocated_ = inline_stack_items;
  std::uint32_t failure_points_ = 0;
};

// The groups' slots, and the plan's when the plan is known already.
bool matcher::allocate_values() {
  std::uint32_t needed = static_cast<std::uint32_t>(group_slots());
  if (plan_->built && !plan_->failed) needed += static_cast<std::uint32_t>(plan_->slots);
  if (needed > inline_values) {
    void* block = std::malloc(sizeof(std::int32_t) * needed);
    if (block == nullptr) return false;
    values_ = static_cast<std::int32_t*>(block);
    values_capacity_ = needed;
  }
  if (static_cast<std::uint32_t>(group_slots()) > inline_best) {
    void* block = std::malloc(sizeof(std::int32_t) * static_cast<std::size_t>(group_slots()));
    if (block == nullptr) return false;
    best_ = static_cast<std::int32_t*>(block);
  }
  for (std::int32_t slot = 0; slot < group_slots(); ++slot) values_[slot] = unset;
  if (plan_->built) return ensure_plan();
  return true;
}

// Builds the plan when this search has not yet, and gives its slots their first values: the
// counts as the program holds them, no round begun.
bool matcher::ensure_plan() {
  if (plan_slots_ready_) return true;
  if (!plan_->built) build_program_plan(pattern_, plan_);
  if (plan_->failed) return false;
  std::uint32_t base = static_cast<std::uint32_t>(group_slots());
  std::uint32_t needed = base + static_cast<std::uint32_t>(plan_->slots);
  if (needed > values_capacity_) {
    void* block = values_ == inline_values_ ? std::malloc(sizeof(std::int32_t) * needed)
                                            : std::realloc(values_, sizeof(std::int32_t) * needed);
    if (block == nullptr) return false;
    if (values_ == inline_values_) std::memcpy(block, inline_values_, sizeof(std::int32_t) * base);
    values_ = static_cast<std::int32_t*>(block);
    values_capacity_ = needed;
  }
  for (std::int32_t i = 0; i < plan_->count; ++i) {
    const program_site& site = plan_->sites[i];
    if (site.slot < 0) continue;
    values_[base + static_cast<std::uint32_t>(site.slot)] =
        site.kind == site_kind::counter ? static_cast<std::int32_t>(read_count(code_ + site.at + 3))
                                        : -1;
    if (code_[site.at] == OP_COUNT_ENTER)
      values_[base + static_cast<std::uint32_t>(site.slot) + 1] = -1;
  }
  plan_slots_ready_ = true;
  return true;
}

bool matcher::log_value(std::int32_t slot) {
  // With no failure point there is nothing to go back to.
  if (failure_points_ == 0) return true;
  if (!reserve(logged_change_items)) return false;
  stack_[stack_used_] = values_[slot];
  stack_[stack_used_ + 1] = slot;
  stack_used_ += logged_change_items;
  return true;
}

bool matcher::set_value(std::int32_t slot, std::int32_t value) {
  if (values_[slot] == value) return true;
  if (!log_value(slot)) return false;
  values_[slot] = value;
  return true;
}

bool matcher::reserve(std::uint32_t items) {
  return stack_capacity_ - stack_used_ >= items || grow_stack(items);
}

// Doubles the capacity until `needed` more items fit, unless it passes the limit first.
bool matcher::grow_stack(std::uint32_t needed) {
  while (stack_capacity_ - stack_used_ < needed) {
    if (stack_capacity_ > failure_limit_) return false;
    std::uint64_t grown = static_cast<std::uint64_t>(stack_capacity_) * 2;
    if (grown > std::numeric_limits<std::int32_t>::max() / sizeof(std::int32_t)) return false;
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

bool matcher::push_failure(std::int32_t program_position, std::int32_t subject_position,
                           std::int32_t flags) {
  if (!reserve(failure_point_items)) return false;
  std::int32_t* item = stack_ + stack_used_;
  item[0] = program_position;
  item[1] = subject_position;
  item[2] = flags;
  item[3] = failure_point_tag;
  stack_used_ += failure_point_items;
  failure_points_ += 1;
  return true;
}

// Removes the newest failure point without resuming there. The changes logged above it stay and
// now belong to the point below, which needs them undone as much.
void matcher::drop_newest_failure() {
  if (failure_points_ == 0) return;
  std::uint32_t above = stack_used_;
  while (stack_[above - 1] != failure_point_tag) above -= logged_change_items;
  std::uint32_t point = above - failure_point_items;
  std::memmove(stack_ + point, stack_ + above, sizeof(std::int32_t) * (stack_used_ - above));
  stack_used_ -= failure_point_items;
  failure_points_ -= 1;
}

// Undoes the changes logged since the newest failure point and resumes there, passing over
// points that hold no way; false when none is left (or the budget is spent: *program_position
// is then -2).
bool matcher::resume_at_failure(std::int32_t* program_position) {
  continuing_head_ = no_program_position;
  while (failure_points_ != 0) {
    while (stack_[stack_used_ - 1] != failure_point_tag) {
      stack_used_ -= logged_change_items;
      values_[stack_[stack_used_ + 1]] = stack_[stack_used_];
    }
    if (budget_->left == 0) {
      *program_position = -2;
      return false;
    }
    budget_->left -= 1;
    stack_used_ -= failure_point_items;
    failure_points_ -= 1;
    const std::int32_t* item = stack_ + stack_used_;
    if (item[0] == no_program_position || (item[2] & taken)) continue;
    if (!(item[2] & keeps_position)) d_ = item[1];
    *program_position = item[0];
    return true;
  }
  *program_position = -1;
  return false;
}

// A round of the loop that ended where it began ends the loop, or it would repeat for ever: the
// first round is kept, a later one is undone (its groups' positions from before it come back),
// and the match goes on behind the loop. *ended tells whether the round was empty.
bool matcher::end_empty_round(const program_site& loop, bool* ended) {
  *ended = false;
  const auto point = static_cast<std::uint32_t>(values_[group_slots() + loop.slot]);
  if (point + failure_point_items > stack_used_ || stack_[point + 3] != failure_point_tag)
    return false;  // only a damaged program loses its round's failure point
  if (stack_[point + 1] != d_) return true;
  *ended = true;
  if (stack_[point + 2] & first_round) return true;
  // Other ways of this round may still be pending above its failure point: undo the round with
  // logged changes (the oldest logged value of each slot is the one from before the round), and
  // mark the point taken, since going on behind the loop from there is the way taken now.
  std::uint32_t top = stack_used_;
  // Walking the round costs as much as resuming at each of its records would: a round of
  // nested loops may hold many, and its end may be reached again after each resumption.
  const std::uint64_t records = (top - point) / logged_change_items;
  if (budget_->left < records) return false;
  budget_->left -= records;
  bool other_ways = false;
  for (std::uint32_t at = top; at > point + failure_point_items;) {
    if (stack_[at - 1] == failure_point_tag) {
      other_ways = true;
      break;
    }
    at -= logged_change_items;
  }
  if (!other_ways) {
    while (stack_used_ > point + failure_point_items) {
      stack_used_ -= logged_change_items;
      values_[stack_[stack_used_ + 1]] = stack_[stack_used_];
    }
    stack_used_ = point;
    failure_points_ -= 1;
    return true;
  }
  for (std::uint32_t at = top; at > point + failure_point_items;) {
    if (stack_[at - 1] == failure_point_tag) {
      at -= failure_point_items;
      continue;
    }
    at -= logged_change_items;
    if (!set_value(stack_[at + 1], stack_[at])) return false;
  }
  stack_[point + 2] |= taken;
  return true;
}

void matcher::remember_best() {
  best_set_ = true;
  best_end_ = d_;
  std::memcpy(best_, values_, sizeof(std::int32_t) * static_cast<std::size_t>(group_slots()));
}

void matcher::restore_best() {
  d_ = best_end_;
  std::memcpy(values_, best_, sizeof(std::int32_t) * static_cast<std::size_t>(group_slots()));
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
      auto group = static_cast<std::int32_t>(g);
      bool is_set = group <= groups_ && values_[start_slot(group)] != unset &&
                    values_[end_slot(group)] != unset &&
                    values_[start_slot(group)] <= values_[end_slot(group)];
      regs->starts[g] = is_set ? values_[start_slot(group)] : -1;
      regs->ends[g] = is_set ? values_[end_slot(group)] : -1;
    }
    for (; g < regs->slot_count; ++g) regs->starts[g] = regs->ends[g] = -1;
  }
  return d_ - pos_;
}

// ---- Instructions

bool matcher::match_exact(std::int32_t at, std::int32_t count) {
  // The literal follows the opcode and its length byte.
  const unsigned char* literal = code_ + at + 2;
  const std::int32_t stop = subject_.stop;
  if (map_ == nullptr) {
    // This path needs the whole literal ahead of stop and on one side of the boundary between the
    // parts.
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
    // With size1 5, d_ 3 and a literal of 4, the pieces are 2 bytes from the first part and 2 from
    // the second. When a later piece differs, d_ has already moved.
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
  // Only the subject byte goes through the map, so the literal must hold mapped bytes already.
  // Double-byte characters are compared unmapped.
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

// Both sides are raw subject text, so both go through the map, unlike in match_exact. A
// double-byte character must lie whole within the n bytes.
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
  const std::int32_t start = values_[start_slot(g)];
  const std::int32_t end = values_[end_slot(g)];
  if (start == unset || end == unset || end < start) return false;
  std::int32_t text = start;
  while (text < end) {
    if (d_ >= subject_.stop) return false;
    std::int32_t text_piece =
        (text < subject_.size1 ? (end < subject_.size1 ? end : subject_.size1) : end) - text;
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

bool matcher::match_any() {
  if (d_ >= subject_.stop) return false;
  unsigned char b = subject_.at(d_);
  if (is_lead_byte(b)) {
    // A lead byte whose trail is missing from the same part is not a character, so the match fails
    // instead of taking half of one.
    if (d_ + 1 >= subject_.part_end(d_)) return false;
    unsigned char trail = subject_.at(d_ + 1);
    if (trail == '\n' || trail == 0) return false;
    d_ += 2;
    return true;
  }
  unsigned char t = translate(b);
  // The syntax bits are tested on the mapped byte, so a byte that the map turns into a newline is
  // treated as one.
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
  // Lead 0x81 with trail 0x40 gives 0x8140. At the end of a part the trail is taken as 0, and
  // single bytes go through the map.
  std::uint32_t code = is_lead_byte(b) ? b * 256u + (d_ + 1 < part_end ? subject_.at(d_ + 1) : 0u)
                                       : translate(b);
  if (!set_contains(code_ + at, code)) return false;
  d_ += 1;
  // The second step is for the trail byte; a lead byte alone at the end of its part advances by
  // one.
  if (code > 0xFF && d_ < part_end) d_ += 1;
  return true;
}

// A loop of one character that has just pushed its failure point at the OP_FAIL_JUMP at `at`:
// its rounds run here, each exactly as the instructions would run it (the character, the jump
// back, the failure point pushed again, or for an end that pops, the one point moved on) but
// without going through the main loop. Returns false when the stack runs over; the round whose
// character did not match is a failure.
bool matcher::repeat_one_character_loop(std::int32_t at, std::int32_t exit, bool pops) {
  const std::int32_t body = at + 3;
  const unsigned char op = code_[body];
  const std::int32_t count = op == OP_EXACT ? code_[body + 1] : 0;
  for (;;) {
    bool matched;
    switch (op) {
      case OP_ANY: matched = match_any(); break;
      case OP_EXACT: matched = match_exact(body, count); break;
      case OP_SET:
      case OP_SET_NOT: matched = match_set(body); break;
      default:
        matched = d_ < subject_.stop && is_word_byte(subject_.at(d_)) == (op == OP_WORD_CHAR);
        if (matched) d_ += 1;
        break;
    }
    if (!matched) return true;
    if (pops) {
      // The newest failure point is this loop's, and nothing is logged above it.
      stack_[stack_used_ - 3] = d_;
      continue;
    }
    if (!push_failure(exit, d_, 0)) return false;
  }
}

std::int32_t matcher::run(match_registers* regs) {
  if (!allocate_values()) return -2;
  d_ = pos_;
  std::int32_t p = 0;
  const std::int32_t stop = subject_.stop;

  for (;;) {
    bool failed = false;
    if (p >= length_) {
      if (p > length_) return -2;
      // The end of the program: a match that stops short of stop may yet be beaten.
      if (d_ != stop && d_ != known_end_) {
        if (failure_points_ != 0) {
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
          p = at + 2 + count;
          break;
        }
        case OP_ANY:
          if (!match_any()) {
            failed = true;
            break;
          }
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
          p = at + size;
          break;
        }
        case OP_GROUP_START:
        case OP_GROUP_END: {
          if (!instruction_fits(at, 3)) return -2;
          std::int32_t g = code_[at + 1];
          if (!group_number_ok(g)) return -2;
          if (!set_value(op == OP_GROUP_START ? start_slot(g) : end_slot(g), d_)) return -2;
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
        case OP_JUMP:
        case OP_POP_JUMP:
        case OP_MAYBE_POP_JUMP:
        case OP_ALT_JUMP: {
          if (!instruction_fits(at, 3)) return -2;
          std::int32_t target = target_of(code_, at);
          if (target < 0 || target > length_) return -2;
          if (target > at) {
            // Forward: an alternative's end, or the skip of an operand never repeated.
            if (op == OP_POP_JUMP) drop_newest_failure();
            p = target;
            break;
          }
          if (op == OP_ALT_JUMP) return -2;
          if (code_[target] != OP_FAIL_JUMP) {
            // .* before a newline: the loop's one failure point lies before it, and each round
            // consumes a character.
            if (!always_consumes(code_, target, length_)) return -2;
            if (op == OP_POP_JUMP) drop_newest_failure();
            p = target;
            break;
          }
          // The end of a loop: another round, unless this one consumed nothing.
          if (!heads_loop(target) || target_of(code_, target) != at + 3) return -2;
          const program_site* loop = site_at(target);
          if (loop == nullptr || loop->kind != site_kind::loop) return -2;
          if (loop->body_may_be_empty) {
            bool ended = false;
            if (!end_empty_round(*loop, &ended)) return -2;
            if (ended) {
              p = at + 3;
              break;
            }
          }
          if (loop->ends_by_popping) drop_newest_failure();
          continuing_head_ = target;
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
            const program_site* counter = site_at(at);
            if (counter == nullptr) return -2;
            std::int32_t slot = group_slots() + counter->slot;
            std::int32_t count = values_[slot];
            if (count > 0) {
              if (!set_value(slot, count - 1) || !set_value(slot + 1, -1)) return -2;
            } else if (!set_value(slot + 1, d_) || !push_failure(target, d_, 0)) {
              return -2;
            }
            // Exhausted, it is a failure jump whose count bytes are passed over.
            p = at + 5;
            break;
          }
          if (op == OP_FAIL_JUMP_KEEP) {
            if (!push_failure(target, d_, keeps_position)) return -2;
            p = at + 3;
            break;
          }
          const bool next_round = continuing_head_ == at;
          continuing_head_ = no_program_position;
          if (!heads_loop(at)) {
            if (!push_failure(target, d_, 0)) return -2;
            p = at + 3;
            break;
          }
          // A loop of one character needs no plan: each round consumes, and its end is decided
          // from the program here, once for all its rounds.
          if (one_character_size(code_, at + 3, length_) == target - 3 - (at + 3)) {
            if (!push_failure(target, d_, 0)) return -2;
            if (!repeat_one_character_loop(at, target, loop_end_pops(pattern_, at + 3, target - 3)))
              return -2;
            failed = true;
            break;
          }
          const program_site* loop = site_at(at);
          if (loop == nullptr || loop->kind != site_kind::loop) return -2;
          if (loop->body_may_be_empty) {
            // The round's failure point is where its round began.
            std::int32_t slot = group_slots() + loop->slot;
            if (!log_value(slot)) return -2;
            values_[slot] = static_cast<std::int32_t>(stack_used_);
            if (!push_failure(target, d_, next_round ? 0 : first_round)) return -2;
            p = at + 3;
            break;
          }
          if (!push_failure(target, d_, 0)) return -2;
          p = at + 3;
          break;
        }
        case OP_DUMMY_FAIL_JUMP: {
          if (!instruction_fits(at, 3)) return -2;
          std::int32_t target = target_of(code_, at);
          if (target < 0 || target > length_) return -2;
          continuing_head_ = no_program_position;
          // x+ enters its first round here, past the failure jump of its later rounds.
          std::int32_t head = at + 3;
          if (target == at + 6 && head + 3 <= length_ && code_[head] == OP_FAIL_JUMP &&
              heads_loop(head) &&
              one_character_size(code_, target, length_) != target_of(code_, head) - 3 - target) {
            const program_site* loop = site_at(head);
            if (loop == nullptr || loop->kind != site_kind::loop) return -2;
            if (loop->body_may_be_empty) {
              std::int32_t slot = group_slots() + loop->slot;
              if (!log_value(slot)) return -2;
              values_[slot] = static_cast<std::int32_t>(stack_used_);
              if (!push_failure(no_program_position, d_, keeps_position | first_round))
                return -2;
              p = target;
              break;
            }
          }
          if (!push_failure(no_program_position, d_, keeps_position)) return -2;
          p = target;
          break;
        }
        case OP_PUSH_DUMMY:
          if (!push_failure(no_program_position, d_, keeps_position)) return -2;
          p = at + 1;
          break;
        case OP_COUNT_JUMP: {
          if (!instruction_fits(at, 5)) return -2;
          const program_site* counter = site_at(at);
          if (counter == nullptr) return -2;
          std::int32_t slot = group_slots() + counter->slot;
          std::int32_t count = values_[slot];
          if (count > 0) {
            std::int32_t entry = target_of(code_, at);
            if (entry < 0 || entry > length_) return -2;
            if (entry <= at && !(entry + 5 <= length_ && code_[entry] == OP_COUNT_ENTER))
              return -2;
            if (entry < at) {
              // A round beyond the count that consumed nothing would repeat as often as the
              // upper bound allows, each time leaving failure points, and change nothing: the
              // first round of a loop with no lower count is kept, as a loop's first empty
              // round is, and a later one fails, so that the match goes on behind the loop as
              // it was before that round.
              const program_site* enter = site_at(entry);
              if (enter == nullptr || enter->kind != site_kind::counter) return -2;
              if (values_[group_slots() + enter->slot + 1] == d_) {
                if (count != static_cast<std::int32_t>(read_count(code_ + at + 3))) {
                  failed = true;
                  break;
                }
                p = at + 5;
                break;
              }
            }
            if (!set_value(slot, count - 1)) return -2;
            p = entry;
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
          const program_site* counter = site_at(field - 3);
          if (counter == nullptr || counter->kind != site_kind::counter) return -2;
          if (!set_value(group_slots() + counter->slot,
                         static_cast<std::int32_t>(read_count(code_ + at + 3))))
            return -2;
          p = at + 5;
          break;
        }
        case OP_WORD_CHAR:
        case OP_NOT_WORD_CHAR:
          if (d_ >= stop || is_word_byte(subject_.at(d_)) != (op == OP_WORD_CHAR)) {
            failed = true;
            break;
          }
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

    // Failure: resume at the newest failure point that still holds a way.
    if (!resume_at_failure(&p)) {
      if (p == -2) return -2;
      if (!best_set_) return -1;
      restore_best();
      return finish(regs);
    }
    if (p < 0 || p > length_) return -2;
  }
}

std::int32_t match_here(compiled_pattern* pattern, const subject_text& subject, std::int32_t pos,
                        match_registers* regs, backtrack_budget* budget, program_plan* plan,
                        std::int32_t known_end) {
  matcher m(pattern, subject, pos, budget, plan);
  m.know_end(known_end);
  return m.run(regs);
}

}  // namespace

// Matches at one position with a budget of its own; callers that want several attempts to share
// one use match_at.
std::int32_t re_match_2(compiled_pattern* pattern, const char* string1, std::int32_t size1,
                        const char* string2, std::int32_t size2, std::int32_t pos,
                        match_registers* regs, std::int32_t stop) {
  // A negative size counts as zero here, and match_at then rejects it with -1.
  backtrack_budget budget =
      budget_for(static_cast<std::int64_t>(size1 > 0 ? size1 : 0) + (size2 > 0 ? size2 : 0));
  return match_at(pattern, string1, size1, string2, size2, pos, regs, stop, &budget);
}

backtrack_budget budget_for(std::int64_t subject_length) {
  constexpr std::uint64_t floor = std::uint64_t{1} << 20;
  constexpr std::uint32_t budget_limit_at_load = 2000;
  const std::uint32_t limit = re_max_failures == default_max_failures
                                  ? budget_limit_at_load
                                  : static_cast<std::uint32_t>(re_max_failures);
  const std::uint64_t per_byte = 16 * static_cast<std::uint64_t>(limit);
  const auto bytes = static_cast<std::uint64_t>(subject_length) + 1;
  if (per_byte != 0 && bytes > std::numeric_limits<std::uint64_t>::max() / per_byte)
    return {std::numeric_limits<std::uint64_t>::max()};
  return {std::max(floor, per_byte * bytes)};
}

namespace {

std::int32_t match_from(compiled_pattern* pattern, const char* string1, std::int32_t size1,
                        const char* string2, std::int32_t size2, std::int32_t pos,
                        match_registers* regs, std::int32_t stop, backtrack_budget* budget,
                        program_plan* plan, std::int32_t known_end) {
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
  if (plan != nullptr) return match_here(pattern, subject, pos, regs, budget, plan, known_end);
  program_plan own_plan;
  return match_here(pattern, subject, pos, regs, budget, &own_plan, known_end);
}

}  // namespace

std::int32_t match_at(compiled_pattern* pattern, const char* string1, std::int32_t size1,
                      const char* string2, std::int32_t size2, std::int32_t pos,
                      match_registers* regs, std::int32_t stop, backtrack_budget* budget,
                      program_plan* plan) {
  return match_from(pattern, string1, size1, string2, size2, pos, regs, stop, budget, plan, -1);
}

std::int32_t match_to_known_end(compiled_pattern* pattern, const char* string1, std::int32_t size1,
                                const char* string2, std::int32_t size2, std::int32_t pos,
                                match_registers* regs, std::int32_t stop, std::int32_t known_end,
                                backtrack_budget* budget) {
  return match_from(pattern, string1, size1, string2, size2, pos, regs, stop, budget, nullptr,
                    known_end);
}

}  // namespace quillpat
