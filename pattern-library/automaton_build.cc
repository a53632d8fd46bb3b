// The automaton's construction: each instruction of a program becomes a state with the ways
// the matcher may leave it — the bytes it consumes (through char_map, as the matcher compares
// them), the test an anchor makes of the bytes around the position, or the one or two
// instructions a jump or failure jump goes on to. The matcher explores every way through the
// program and keeps the longest match, so the set of ends it can reach from a start is the set
// of ends these states reach: a failure point is one more way, a loop round that consumed
// nothing brings a state back where it already was, and the group instructions only record
// positions. What cannot be read that way is refused, and the search then runs the matcher:
// back-references, counted loops (their counts belong to the way taken), double-byte kinds.
#include <pthread.h>

#include <cstdlib>
#include <cstring>

#include "automaton.h"

namespace quillpat {

bool automaton_enabled = true;

namespace {

bool is_word_byte(unsigned char b) { return word_table[b] == 1; }

struct builder {
  const unsigned char* code;
  std::int32_t length;
  const unsigned char* map;
  std::uint32_t syntax;
  automaton_node* nodes;
  bool* instruction_start;

  unsigned char translate(unsigned char b) const { return map != nullptr ? map[b] : b; }

  template <typename accepts>
  void consume(std::int32_t at, std::int32_t next, accepts&& test) {
    automaton_node& n = nodes[at];
    n.kind = automaton_node::consume;
    n.next = next;
    for (unsigned b = 0; b < 256; ++b)
      if (test(static_cast<unsigned char>(b))) n.bytes[b / 64] |= std::uint64_t{1} << (b % 64);
  }
  void pass(std::int32_t at, std::int32_t next) {
    nodes[at].kind = automaton_node::pass;
    nodes[at].next = next;
  }

  // The byte test of the one-character instruction at `at`; false when it is none.
  bool consume_one(std::int32_t at, std::int32_t* size);
  bool build();
};

// As the matcher reads a set: a single byte's code is its translation.
bool set_has(const unsigned char* set, unsigned char code) {
  bool member = code / 8 < set[1] && ((set[2 + code / 8] >> (code % 8)) & 1) != 0;
  return member != (set[0] == OP_SET_NOT);
}

bool builder::consume_one(std::int32_t at, std::int32_t* size) {
  const unsigned char op = code[at];
  switch (op) {
    case OP_ANY: {
      const bool newline_ok = (syntax & SYNTAX_DOT_MATCHES_NEWLINE) != 0;
      const bool nul_ok = (syntax & SYNTAX_DOT_NOT_NUL) == 0;
      consume(at, at + 1, [&](unsigned char b) {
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
      consume(at, at + *size, [&](unsigned char b) { return set_has(set, translate(b)); });
      return true;
    }
    case OP_WORD_CHAR:
    case OP_NOT_WORD_CHAR:
      consume(at, at + 1, [&](unsigned char b) { return is_word_byte(b) == (op == OP_WORD_CHAR); });
      *size = 1;
      return true;
    case OP_EXACT: {
      if (at + 2 > length || code[at + 1] == 0 || at + 2 + code[at + 1] > length) return false;
      const std::int32_t n = code[at + 1];
      pass(at, at + 2);
      for (std::int32_t k = 0; k < n; ++k) {
        const unsigned char literal = code[at + 2 + k];
        consume(at + 2 + k, at + 3 + k, [&](unsigned char b) { return translate(b) == literal; });
      }
      *size = 2 + n;
      return true;
    }
    default:
      return false;
  }
}

bool builder::build() {
  for (std::int32_t at = 0; at < length;) {
    instruction_start[at] = true;
    const unsigned char op = code[at];
    std::int32_t size = 1;
    switch (op) {
      case OP_NOP:
      case OP_PUSH_DUMMY:
        pass(at, at + 1);
        break;
      case OP_EXACT:
      case OP_ANY:
      case OP_SET:
      case OP_SET_NOT:
      case OP_WORD_CHAR:
      case OP_NOT_WORD_CHAR:
        if (!consume_one(at, &size)) return false;
        break;
      case OP_GROUP_START:
      case OP_GROUP_END:
        size = 3;
        if (at + 3 > length) return false;
        pass(at, at + 3);
        break;
      case OP_LINE_START:
      case OP_LINE_END:
      case OP_TEXT_START:
      case OP_TEXT_END:
      case OP_WORD_START:
      case OP_WORD_END:
      case OP_WORD_BOUNDARY:
      case OP_NOT_WORD_BOUNDARY:
        nodes[at].kind = automaton_node::assertion;
        nodes[at].opcode = op;
        nodes[at].next = at + 1;
        break;
      case OP_JUMP:
      case OP_ALT_JUMP:
      case OP_POP_JUMP:
      case OP_MAYBE_POP_JUMP:
      case OP_DUMMY_FAIL_JUMP: {
        size = 3;
        if (at + 3 > length) return false;
        std::int32_t target = target_of(code, at);
        if (target < 0 || target > length) return false;
        // The loop of a failure jump that keeps the position runs back onto its character,
        // not onto itself; its exit is open after every character all the same.
        if (op == OP_JUMP && target >= 3 && target < at && instruction_start[target - 3] &&
            code[target - 3] == OP_FAIL_JUMP_KEEP && target_of(code, target - 3) == at + 3)
          target -= 3;
        pass(at, target);
        break;
      }
      case OP_FAIL_JUMP:
      case OP_FAIL_JUMP_KEEP: {
        size = 3;
        if (at + 3 > length) return false;
        const std::int32_t target = target_of(code, at);
        if (target <= at || target > length) return false;
        nodes[at].kind = automaton_node::branch;
        nodes[at].next = at + 3;
        nodes[at].other = target;
        if (op == OP_FAIL_JUMP_KEEP) {
          // It gives back no character, which changes nothing only for a loop of one character
          // followed by a literal that cannot begin with any byte of it.
          std::int32_t body_size = 0;
          std::int32_t body = at + 3;
          if (body >= length || !consume_one(body, &body_size)) return false;
          if (code[body] == OP_EXACT && body_size != 3) return false;
          const std::int32_t jump = body + body_size;
          if (jump + 3 != target || code[jump] != OP_JUMP || target_of(code, jump) != body)
            return false;
          std::int32_t exit_size = 0;
          if (target >= length || code[target] != OP_EXACT || !consume_one(target, &exit_size))
            return false;
          const automaton_node& round = nodes[body];
          const automaton_node& after = nodes[target + 2];
          for (int w = 0; w < 4; ++w)
            if ((round.bytes[w] & after.bytes[w]) != 0) return false;
          // Both are built again where the walk reaches them.
          std::memset(&nodes[body], 0, sizeof(automaton_node) * static_cast<std::size_t>(body_size));
          std::memset(&nodes[target], 0, sizeof(automaton_node) * static_cast<std::size_t>(exit_size));
        }
        break;
      }
      default:
        // Back-references, counted loops and anything a compiler never writes.
        return false;
    }
    at += size;
  }
  // Every way leads to an instruction or to the end of the program.
  for (std::int32_t at = 0; at < length; ++at) {
    if (!instruction_start[at]) continue;
    const automaton_node& n = nodes[at];
    if (n.kind == automaton_node::consume || code[at] == OP_EXACT) continue;
    if (n.next != length && !instruction_start[n.next]) return false;
    if (n.kind == automaton_node::branch && n.other != length && !instruction_start[n.other])
      return false;
  }
  nodes[length].kind = automaton_node::accept;
  return true;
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
  const auto length = static_cast<std::int32_t>(pattern->code_length);
  const auto count = static_cast<std::size_t>(length) + 1;
  machine.node_count = length + 1;
  machine.nodes = allocate<automaton_node>(count);
  machine.current = allocate<automaton_thread>(count);
  machine.following = allocate<automaton_thread>(count);
  machine.pending = allocate<std::int32_t>(count);
  machine.seen = allocate<std::uint32_t>(count);
  bool* starts = allocate<bool>(count);
  bool built = false;
  if (machine.nodes != nullptr && machine.current != nullptr && machine.following != nullptr &&
      machine.pending != nullptr && machine.seen != nullptr && starts != nullptr) {
    builder b{pattern->code, length, pattern->char_map, pattern->syntax, machine.nodes, starts};
    built = b.build();
  }
  std::free(starts);
  return built;
}

}  // namespace

automaton* automaton_for(const compiled_pattern* pattern) {
  if (!automaton_enabled || pattern->code == nullptr || !single_byte_kind() ||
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
