// The automaton's run: every match attempt of a search advances at once, one subject byte at a
// time, each state held by the attempt that began furthest towards the search's own order of
// starts (the earliest forward, the latest backward). Two attempts in one state at one position
// have the same futures, so the one that the search would try first loses nothing by keeping
// the state alone: the first attempt to reach the end of the program is the search's answer,
// and its last arrival there is where its longest match ends. Each position costs at most one
// visit of each state, whatever the matcher's backtracking would have cost.
#include "automaton.h"

namespace quillpat {

namespace {

bool is_word_byte(unsigned char b) { return word_table[b] == 1; }

constexpr std::uint32_t bit_of(unsigned char opcode) { return std::uint32_t{1} << opcode; }

// The anchors that hold at position d, as the matcher tests them: line ends and word tests look
// at the byte at d even when d is stop, and only the end of the subject has no byte.
std::uint32_t anchors_at(const compiled_pattern* pattern, const subject_text& subject,
                         std::int32_t d) {
  const bool at_start = d == 0;
  const bool at_end = d == subject.total;
  const bool before_word = d > 0 && is_word_byte(subject.at(d - 1));
  const bool on_word = !at_end && is_word_byte(subject.at(d));
  std::uint32_t holding = 0;
  if (at_start ? !pattern->not_line_start
               : subject.at(d - 1) == '\n' && pattern->newline_anchors)
    holding |= bit_of(OP_LINE_START);
  if (at_end ? !pattern->not_line_end : subject.at(d) == '\n' && pattern->newline_anchors)
    holding |= bit_of(OP_LINE_END);
  if (at_start) holding |= bit_of(OP_TEXT_START);
  if (at_end) holding |= bit_of(OP_TEXT_END);
  if (on_word && !before_word) holding |= bit_of(OP_WORD_START);
  if (before_word && !on_word) holding |= bit_of(OP_WORD_END);
  const bool boundary = at_start || at_end || before_word != on_word;
  holding |= bit_of(boundary ? OP_WORD_BOUNDARY : OP_NOT_WORD_BOUNDARY);
  return holding;
}

struct run_state {
  automaton& machine;
  const bool backward;
  automaton_match* found;
  std::int32_t d = 0;
  std::uint32_t anchors = 0;
  bool can_consume = false;
  unsigned char byte = 0;
  std::int32_t following_count = 0;

  // Whether an attempt that began at `start` comes before one that began at `other`.
  bool before(std::int32_t start, std::int32_t other) const {
    return backward ? start > other : start < other;
  }

  void see(std::int32_t node, std::int32_t* top) {
    if (machine.seen[node] == machine.generation) return;
    machine.seen[node] = machine.generation;
    machine.pending[(*top)++] = node;
  }

  // Every state that the attempt begun at `start` reaches from `node` at this position without
  // consuming, and the states behind the bytes it consumes here.
  void follow(std::int32_t node, std::int32_t start) {
    std::int32_t top = 0;
    see(node, &top);
    while (top > 0) {
      const automaton_node& n = machine.nodes[machine.pending[--top]];
      switch (n.kind) {
        case automaton_node::accept:
          if (found->start < 0 || before(start, found->start)) {
            found->start = start;
            found->end = d;
          } else if (start == found->start) {
            found->end = d;
          }
          break;
        case automaton_node::consume:
          if (can_consume && ((n.bytes[byte / 64] >> (byte % 64)) & 1) != 0)
            machine.following[following_count++] = {n.next, start};
          break;
        case automaton_node::pass:
          see(n.next, &top);
          break;
        case automaton_node::branch:
          see(n.other, &top);
          see(n.next, &top);
          break;
        case automaton_node::assertion:
          if ((anchors & bit_of(n.opcode)) != 0) see(n.next, &top);
          break;
      }
    }
  }
};

}  // namespace

void run_automaton(automaton& machine, const compiled_pattern* pattern,
                   const subject_text& subject, std::int32_t low, std::int32_t high,
                   bool backward, bool want_end, automaton_match* found) {
  *found = {-1, -1};
  run_state run{machine, backward, found};
  // The starts the searcher tries: those whose byte the fastmap lets through (and forward, not
  // the end of the subject), when it has a fastmap and every match consumes a byte.
  const start_byte_scan* scan = nullptr;
  if (pattern->fastmap != nullptr && pattern->fastmap_valid && !pattern->may_match_empty)
    scan = &start_bytes_for(pattern->fastmap, pattern->char_map);
  auto tried = [&](std::int32_t d) {
    if (scan == nullptr) return true;
    return d < subject.total ? scan->accept[subject.at(d)] != 0 : backward;
  };
  // The first start from d on that is tried, or -1.
  const std::int32_t last = high < subject.total ? high : subject.total - 1;
  auto next_tried = [&](std::int32_t d) {
    while (d <= last) {
      const bool in_part1 = d < subject.size1;
      const std::int32_t end = in_part1 && subject.size1 <= last ? subject.size1 : last + 1;
      const unsigned char* base = in_part1 ? subject.part1 : subject.part2 - subject.size1;
      const unsigned char* hit = skip_to_start_byte(*scan, base + d, base + end);
      if (hit != base + end) return static_cast<std::int32_t>(hit - base);
      d = end;
    }
    return backward && high == subject.total ? subject.total : -1;
  };

  std::int32_t current_count = 0;
  std::int32_t d = low;
  for (;;) {
    const bool starting = d <= high && (backward || found->start < 0);
    if (current_count == 0) {
      if (!starting) break;
      if (scan != nullptr) {
        d = next_tried(d);
        if (d < 0) break;
      }
    }
    const bool starting_here = starting && tried(d);
    if (++machine.generation == 0) {
      for (std::int32_t n = 0; n < machine.node_count; ++n) machine.seen[n] = 0;
      machine.generation = 1;
    }
    run.d = d;
    run.anchors = anchors_at(pattern, subject, d);
    run.can_consume = d < subject.stop;
    run.byte = run.can_consume ? subject.at(d) : 0;
    run.following_count = 0;
    if (starting_here && backward) run.follow(machine.start, d);
    for (std::int32_t i = 0; i < current_count; ++i)
      run.follow(machine.current[i].node, machine.current[i].start);
    if (starting_here && !backward) run.follow(machine.start, d);

    // The attempts are in the search's order; those behind the one found cannot win, nor,
    // when its end is not wanted, can the one found itself.
    if (found->start >= 0) {
      while (run.following_count > 0) {
        std::int32_t start = machine.following[run.following_count - 1].start;
        if (run.before(start, found->start) || (want_end && start == found->start)) break;
        --run.following_count;
      }
    }
    if (d >= subject.stop) break;
    automaton_thread* swap = machine.current;
    machine.current = machine.following;
    machine.following = swap;
    current_count = run.following_count;
    ++d;
  }
}

}  // namespace quillpat
