// The automaton's construction: each instruction of a program becomes a state with the ways
// the matcher may leave it — the bytes it consumes (through char_map, as the matcher compares
// them), the test an anchor makes of the bytes around the position, or the one or two
// instructions a jump or failure jump goes on to. The matcher explores every way through the
// program and keeps the longest match, so the set of ends it can reach from a start is the set
// of ends these states reach: a failure point is one more way, a loop round that consumed
// nothing brings a state back where it already was, and the group instructions only record
// positions. A counted loop's counts belong to the way taken, so its operand is copied once
// per round. What cannot be read that way is refused, and the search then runs the matcher:
// back-references, loops counted past what the bound on states allows, double-byte kinds.
#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <limits>

#include "automaton.h"

namespace quillpat {

namespace {

bool is_word_byte(unsigned char b) { return word_table[b] == 1; }

// More states than this are not worth it: the matcher answers instead.
constexpr std::int32_t most_nodes = 1 << 14;

// The count of an interval without an upper bound.
constexpr std::int32_t unbounded_rounds = 32767;

// As the matcher reads a set: a single byte's code is its translation.
bool set_has(const unsigned char* set, unsigned char code) {
  bool member = code / 8 < set[1] && ((set[2 + code / 8] >> (code % 8)) & 1) != 0;
  return member != (set[0] == OP_SET_NOT);
}

// A jump or failure jump whose target is still a program position.
struct pending_target {
  std::int32_t node;
  bool other;
  std::int32_t offset;
};

struct counted_loop {
  std::int32_t lower;
  std::int32_t upper;
  std::int32_t operand;
  std::int32_t operand_end;
  std::int32_t end;
};

struct builder {
  const unsigned char* code;
  std::int32_t length;
  const unsigned char* map;
  std::uint32_t syntax;

  automaton_node* nodes = nullptr;
  std::int32_t node_count = 0;
  std::int32_t node_capacity = 0;
  // Per program position: which emit walked an instruction there, so that a jump may land only
  // on an instruction of its own stretch of program.
  std::uint32_t* walked_by = nullptr;
  std::uint32_t emits = 0;
  pending_target* pending = nullptr;
  std::int32_t pending_count = 0;
  std::int32_t pending_capacity = 0;
  bool rounds_unbounded = false;  // an interval without upper bound became a loop

  builder(const compiled_pattern* pattern)
      : code(pattern->code),
        length(static_cast<std::int32_t>(pattern->code_length)),
        map(pattern->char_map),
        syntax(pattern->syntax) {}
  builder(const builder&) = delete;
  builder& operator=(const builder&) = delete;
  ~builder() {
    std::free(nodes);
    std::free(walked_by);
    std::free(pending);
  }

  unsigned char translate(unsigned char b) const { return map != nullptr ? map[b] : b; }

  // n fresh states, all consuming nothing; -1 past the bound or without memory.
  std::int32_t add_nodes(std::int32_t n);
  bool add_pending(std::int32_t node, bool other, std::int32_t offset);
  // The bytes of the one-character instruction at `at` (or the first byte of a literal).
  bool byte_set(std::int32_t at, std::uint64_t* bytes, std::int32_t* size) const;
  // The states of the program from `from` to `to`, whose end leads to state `exit`: the entry
  // state, or -1 when something there cannot be expressed.
  std::int32_t emit(std::int32_t from, std::int32_t to, std::int32_t exit);
  bool parse_counted(std::int32_t at, std::int32_t to, counted_loop* loop) const;
  // The states of a counted loop, leading to state `after`: the entry, or -1.
  std::int32_t emit_counted(const counted_loop& loop, std::int32_t after);
};

std::int32_t builder::add_nodes(std::int32_t n) {
  if (node_count + n > most_nodes) return -1;
  if (node_count + n > node_capacity) {
    std::int32_t capacity = node_capacity == 0 ? 64 : node_capacity;
    while (capacity < node_count + n) capacity *= 2;
    void* grown = std::realloc(nodes, sizeof(automaton_node) * static_cast<std::size_t>(capacity));
    if (grown == nullptr) return -1;
    nodes = static_cast<automaton_node*>(grown);
    node_capacity = capacity;
  }
  std::memset(nodes + node_count, 0, sizeof(automaton_node) * static_cast<std::size_t>(n));
  std::int32_t first = node_count;
  node_count += n;
  return first;
}

bool builder::add_pending(std::int32_t node, bool other, std::int32_t offset) {
  if (pending_count == pending_capacity) {
    std::int32_t capacity = pending_capacity == 0 ? 32 : pending_capacity * 2;
    void* grown = std::realloc(pending, sizeof(pending_target) * static_cast<std::size_t>(capacity));
    if (grown == nullptr) return false;
    pending = static_cast<pending_target*>(grown);
    pending_capacity = capacity;
  }
  pending[pending_count++] = {node, other, offset};
  return true;
}

bool builder::byte_set(std::int32_t at, std::uint64_t* bytes, std::int32_t* size) const {
  const unsigned char op = code[at];
  auto fill = [&](auto&& accepts) {
    for (int w = 0; w < 4; ++w) bytes[w] = 0;
    for (unsigned b = 0; b < 256; ++b)
      if (accepts(static_cast<unsigned char>(b))) bytes[b / 64] |= std::uint64_t{1} << (b % 64);
  };
  switch (op) {
    case OP_ANY: {
      const bool newline_ok = (syntax & SYNTAX_DOT_MATCHES_NEWLINE) != 0;
      const bool nul_ok = (syntax & SYNTAX_DOT_NOT_NUL) == 0;
      fill([&](unsigned char b) {
        unsigned char t = translate(b);
        return !(t == '\n' && !newline_ok) && !(t == 0 && !nul_ok);
      });
      *size = 1;
      return true;
    }
    case OP_SET:
    case OP_SET_NOT: {
      *size = set_instruction_size(code, at, length);
      if (*size == 0) return false;
      const unsigned char* set = code + at;
      fill([&](unsigned char b) { return set_has(set, translate(b)); });
      return true;
    }
    case OP_WORD_CHAR:
    case OP_NOT_WORD_CHAR:
      fill([&](unsigned char b) { return is_word_byte(b) == (op == OP_WORD_CHAR); });
      *size = 1;
      return true;
    case OP_EXACT: {
      if (at + 2 > length || code[at + 1] == 0 || at + 2 + code[at + 1] > length) return false;
      const unsigned char literal = code[at + 2];
      fill([&](unsigned char b) { return translate(b) == literal; });
      *size = 2 + code[at + 1];
      return true;
    }
    default:
      return false;
  }
}

std::int32_t builder::emit(std::int32_t from, std::int32_t to, std::int32_t exit) {
  if (from == to) return exit;
  const std::uint32_t me = ++emits;
  const std::int32_t base = add_nodes(to - from);
  if (base < 0) return -1;
  const std::int32_t first_pending = pending_count;
  auto node_at = [&](std::int32_t offset) { return offset == to ? exit : base + (offset - from); };
  auto pass = [&](std::int32_t at, std::int32_t next) {
    nodes[node_at(at)].kind = automaton_node::pass;
    nodes[node_at(at)].next = node_at(next);
  };

  for (std::int32_t at = from; at < to;) {
    walked_by[at] = me;
    const unsigned char op = code[at];
    const std::int32_t here = node_at(at);
    std::int32_t size = 1;
    switch (op) {
      case OP_NOP:
      case OP_PUSH_DUMMY:
        break;
      case OP_EXACT:
      case OP_ANY:
      case OP_SET:
      case OP_SET_NOT:
      case OP_WORD_CHAR:
      case OP_NOT_WORD_CHAR: {
        std::uint64_t bytes[4];
        if (!byte_set(at, bytes, &size) || at + size > to) return -1;
        if (op != OP_EXACT) {
          nodes[here].kind = automaton_node::consume;
          std::memcpy(nodes[here].bytes, bytes, sizeof bytes);
          nodes[here].next = node_at(at + size);
          break;
        }
        // One state per byte of the literal, each behind the one before.
        const std::int32_t n = code[at + 1];
        nodes[here].kind = automaton_node::pass;
        nodes[here].next = node_at(at + 2);
        for (std::int32_t k = 0; k < n; ++k) {
          const unsigned char literal = code[at + 2 + k];
          automaton_node& state = nodes[node_at(at + 2 + k)];
          state.kind = automaton_node::consume;
          for (unsigned b = 0; b < 256; ++b)
            if (translate(static_cast<unsigned char>(b)) == literal)
              state.bytes[b / 64] |= std::uint64_t{1} << (b % 64);
          state.next = node_at(at + 3 + k);
        }
        break;
      }
      case OP_GROUP_START:
      case OP_GROUP_END:
        size = 3;
        if (at + 3 > to) return -1;
        break;
      case OP_LINE_START:
      case OP_LINE_END:
      case OP_TEXT_START:
      case OP_TEXT_END:
      case OP_WORD_START:
      case OP_WORD_END:
      case OP_WORD_BOUNDARY:
      case OP_NOT_WORD_BOUNDARY:
        nodes[here].kind = automaton_node::assertion;
        nodes[here].opcode = op;
        nodes[here].next = node_at(at + 1);
        break;
      case OP_JUMP:
      case OP_ALT_JUMP:
      case OP_POP_JUMP:
      case OP_MAYBE_POP_JUMP:
      case OP_DUMMY_FAIL_JUMP: {
        size = 3;
        if (at + 3 > to) return -1;
        std::int32_t target = target_of(code, at);
        // The loop of a failure jump that keeps the position runs back onto its character,
        // not onto itself; its exit is open after every character all the same.
        if (op == OP_JUMP && target >= from + 3 && target < at && walked_by[target - 3] == me &&
            code[target - 3] == OP_FAIL_JUMP_KEEP && target_of(code, target - 3) == at + 3)
          target -= 3;
        nodes[here].kind = automaton_node::pass;
        if (!add_pending(here, false, target)) return -1;
        break;
      }
      case OP_FAIL_JUMP:
      case OP_FAIL_JUMP_KEEP: {
        size = 3;
        if (at + 3 > to) return -1;
        const std::int32_t target = target_of(code, at);
        if (target <= at) return -1;
        nodes[here].kind = automaton_node::branch;
        nodes[here].next = node_at(at + 3);
        if (!add_pending(here, true, target)) return -1;
        if (op == OP_FAIL_JUMP_KEEP) {
          // It gives back no character, which changes nothing only for a loop of one character
          // followed by a literal that cannot begin with any byte of it.
          std::uint64_t round[4];
          std::uint64_t after[4];
          std::int32_t body_size = 0;
          std::int32_t after_size = 0;
          const std::int32_t body = at + 3;
          if (body >= to || !byte_set(body, round, &body_size)) return -1;
          if (code[body] == OP_EXACT && body_size != 3) return -1;
          const std::int32_t jump = body + body_size;
          if (jump + 3 != target || code[jump] != OP_JUMP || target_of(code, jump) != body)
            return -1;
          if (target >= to || code[target] != OP_EXACT || !byte_set(target, after, &after_size))
            return -1;
          for (int w = 0; w < 4; ++w)
            if ((round[w] & after[w]) != 0) return -1;
        }
        break;
      }
      case OP_COUNT_SET: {
        counted_loop loop;
        if (!parse_counted(at, to, &loop)) return -1;
        const std::int32_t entry = emit_counted(loop, node_at(loop.end));
        if (entry < 0) return -1;
        nodes[here].kind = automaton_node::pass;
        nodes[here].next = entry;
        size = loop.end - at;
        break;
      }
      default:
        // Back-references, a count outside the loop that sets it, and what no compiler writes.
        return -1;
    }
    if (op == OP_NOP || op == OP_PUSH_DUMMY || op == OP_GROUP_START || op == OP_GROUP_END)
      pass(at, at + size);
    at += size;
  }
  // A jump lands on an instruction of this stretch, or at its end.
  for (std::int32_t i = first_pending; i < pending_count; ++i) {
    const pending_target& t = pending[i];
    if (t.offset != to && (t.offset < from || t.offset > to || walked_by[t.offset] != me))
      return -1;
    (t.other ? nodes[t.node].other : nodes[t.node].next) = node_at(t.offset);
  }
  pending_count = first_pending;
  return node_at(from);
}

// The compiler's counted loop: [a setter of the jump's count], a setter of the entry's count,
// the entry, the operand, [the jump back]. False when the instructions at `at` are not one.
bool builder::parse_counted(std::int32_t at, std::int32_t to, counted_loop* loop) const {
  if (at + 10 > to) return false;
  const std::int32_t field = target_of(code, at);
  if (code[at + 5] == OP_COUNT_ENTER && field == at + 8) {
    loop->lower = static_cast<std::int32_t>(read_count(code + at + 3));
    loop->upper = 1;
    loop->operand = at + 10;
    loop->end = target_of(code, at + 5);
    loop->operand_end = loop->end;
  } else {
    if (at + 15 > to || code[at + 5] != OP_COUNT_SET || target_of(code, at + 5) != at + 13 ||
        code[at + 10] != OP_COUNT_ENTER)
      return false;
    const std::int32_t jump = field - 3;
    if (jump < at + 15 || jump + 5 > to || code[jump] != OP_COUNT_JUMP ||
        target_of(code, jump) != at + 10 || target_of(code, at + 10) != jump + 5)
      return false;
    loop->lower = static_cast<std::int32_t>(read_count(code + at + 8));
    loop->upper = static_cast<std::int32_t>(read_count(code + at + 3)) + 1;
    loop->operand = at + 15;
    loop->operand_end = jump;
    loop->end = jump + 5;
  }
  if (loop->operand_end < loop->operand || loop->end > to) return false;
  // Rounds past the jump's count end the loop whatever the entry's count says.
  if (loop->lower > loop->upper) loop->lower = loop->upper;
  return true;
}

// The counts of a counted loop belong to the way through it, so it becomes `upper` copies of
// the operand, of which the first `lower` must be taken and each later one may be skipped to
// the state behind the loop.
std::int32_t builder::emit_counted(const counted_loop& loop, std::int32_t after) {
  std::int32_t next = after;
  std::int32_t copies = loop.upper;
  if (loop.upper == unbounded_rounds) {
    // Rounds that consume nothing can be left out of any match, so no match over fewer bytes
    // than the count needs more rounds than the lower bound and one per byte: over such a
    // subject the loop is the lower bound's copies and then a loop without a count.
    const std::int32_t choice = add_nodes(1);
    if (choice < 0) return -1;
    const std::int32_t operand = emit(loop.operand, loop.operand_end, choice);
    if (operand < 0) return -1;
    nodes[choice].kind = automaton_node::branch;
    nodes[choice].next = operand;
    nodes[choice].other = after;
    next = choice;
    copies = loop.lower;
    rounds_unbounded = true;
  }
  for (std::int32_t round = copies; round >= 1; --round) {
    const std::int32_t operand = emit(loop.operand, loop.operand_end, next);
    if (operand < 0) return -1;
    if (round <= loop.lower) {
      next = operand;
      continue;
    }
    const std::int32_t choice = add_nodes(1);
    if (choice < 0) return -1;
    nodes[choice].kind = automaton_node::branch;
    nodes[choice].next = operand;
    nodes[choice].other = after;
    next = choice;
  }
  return next;
}

// ---- The per-thread cache: one automaton, kept while program, syntax and map stay the same.

struct automaton_cache {
  unsigned char* code;
  std::uint32_t code_length;
  std::uint32_t syntax;
  bool had_map;
  unsigned char map[256];
  bool expressible;
  automaton machine;
};

void release_machine(automaton& machine) {
  std::free(machine.nodes);
  std::free(machine.current);
  std::free(machine.following);
  std::free(machine.pending);
  std::free(machine.seen);
  machine = automaton{};
}

void release_cache(void* block) {
  auto* cache = static_cast<automaton_cache*>(block);
  release_machine(cache->machine);
  std::free(cache->code);
  std::free(cache);
}

pthread_key_t cache_key;
pthread_once_t cache_key_once = PTHREAD_ONCE_INIT;
bool cache_key_made = false;

void make_cache_key() { cache_key_made = pthread_key_create(&cache_key, release_cache) == 0; }

automaton_cache* cache_of_this_thread() {
  pthread_once(&cache_key_once, make_cache_key);
  if (!cache_key_made) return nullptr;
  auto* cache = static_cast<automaton_cache*>(pthread_getspecific(cache_key));
  if (cache == nullptr) {
    cache = static_cast<automaton_cache*>(std::calloc(1, sizeof(automaton_cache)));
    if (cache == nullptr) return nullptr;
    if (pthread_setspecific(cache_key, cache) != 0) {
      std::free(cache);
      return nullptr;
    }
  }
  return cache;
}

bool same_program(const automaton_cache& cache, const compiled_pattern* pattern) {
  if (cache.code == nullptr || cache.code_length != pattern->code_length ||
      cache.syntax != pattern->syntax || cache.had_map != (pattern->char_map != nullptr))
    return false;
  if (cache.had_map && std::memcmp(cache.map, pattern->char_map, 256) != 0) return false;
  return std::memcmp(cache.code, pattern->code, pattern->code_length) == 0;
}

template <typename T>
T* allocate(std::size_t count) {
  return static_cast<T*>(std::calloc(count, sizeof(T)));
}

bool build_machine(const compiled_pattern* pattern, automaton& machine) {
  builder b(pattern);
  b.walked_by = allocate<std::uint32_t>(static_cast<std::size_t>(b.length) + 1);
  if (b.walked_by == nullptr) return false;
  const std::int32_t accept = b.add_nodes(1);
  if (accept < 0) return false;
  b.nodes[accept].kind = automaton_node::accept;
  machine.start = b.emit(0, b.length, accept);
  if (machine.start < 0) return false;
  machine.longest_stretch =
      b.rounds_unbounded ? unbounded_rounds : std::numeric_limits<std::int32_t>::max();
  const auto count = static_cast<std::size_t>(b.node_count);
  machine.node_count = b.node_count;
  machine.nodes = b.nodes;
  b.nodes = nullptr;
  machine.current = allocate<automaton_thread>(count);
  machine.following = allocate<automaton_thread>(count);
  machine.pending = allocate<std::int32_t>(count);
  machine.seen = allocate<std::uint32_t>(count);
  return machine.current != nullptr && machine.following != nullptr &&
         machine.pending != nullptr && machine.seen != nullptr;
}

}  // namespace

automaton* automaton_for(const compiled_pattern* pattern) {
  if ((disabled_fast_paths & FAST_PATH_AUTOMATON) != 0 || pattern->code == nullptr || !single_byte_kind() ||
      pattern->code_length >= static_cast<std::uint32_t>(max_program_size))
    return nullptr;
  automaton_cache* cache = cache_of_this_thread();
  if (cache == nullptr) return nullptr;
  if (!same_program(*cache, pattern)) {
    release_machine(cache->machine);
    std::free(cache->code);
    cache->code = nullptr;
    cache->expressible = false;
    auto* code = static_cast<unsigned char*>(std::malloc(pattern->code_length + 1));
    if (code == nullptr) return nullptr;
    std::memcpy(code, pattern->code, pattern->code_length);
    cache->expressible = build_machine(pattern, cache->machine);
    if (!cache->expressible) release_machine(cache->machine);
    cache->code = code;
    cache->code_length = pattern->code_length;
    cache->syntax = pattern->syntax;
    cache->had_map = pattern->char_map != nullptr;
    if (cache->had_map) std::memcpy(cache->map, pattern->char_map, 256);
  }
  return cache->expressible ? &cache->machine : nullptr;
}

}  // namespace quillpat
