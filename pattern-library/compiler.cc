// The pattern compiler: one left-to-right pass over a pattern under a syntax word, giving the
// byte-coded program in the target's code. Operators that apply to code already compiled are
// realised by inserting instructions in front of it; forward jumps are patched once their
// target is known. Bracket expressions are left to the set builder.
#include <array>
#include <cstdlib>
#include <cstring>

#include "pattern_internals.h"

namespace quillpat {

namespace {

constexpr std::array<unsigned char, 256> make_word_table() {
  std::array<unsigned char, 256> table{};
  for (unsigned b = 0; b < 256; ++b)
    table[b] = ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                b == '_')
                   ? 1
                   : 0;
  return table;
}

constexpr std::int32_t interval_count_limit = 32767;
constexpr std::int32_t initial_code_capacity = 32;
constexpr std::int32_t initial_group_stack_capacity = 32;

// Releases the group stack on every return of compile_program.
struct group_stack_guard {
  compile_state& state;
  ~group_stack_guard() { std::free(state.group_stack); }
};

void emit(compile_state& s, unsigned char byte) { s.code()[s.out++] = byte; }

// Emits a 3-byte jump at out; room has been made.
int emit_jump(compile_state& s, opcode op, std::int32_t target) {
  s.code()[s.out] = op;
  int result = store_offset(s, s.out + 1, target);
  s.out += 3;
  return result;
}

// Shifts the code from `at` up by `bytes` (room has been made), opening a gap at `at`.
void open_gap(compile_state& s, std::int32_t at, std::int32_t bytes) {
  std::memmove(s.code() + at + bytes, s.code() + at, static_cast<std::size_t>(s.out - at));
  s.out += bytes;
}

// Inserts a 3-byte jump at `at`; target is a position in the code after the insertion.
int insert_jump(compile_state& s, std::int32_t at, opcode op, std::int32_t target) {
  open_gap(s, at, 3);
  s.code()[at] = op;
  return store_offset(s, at + 1, target);
}

void store_count(compile_state& s, std::int32_t at, std::int32_t count) {
  s.code()[at] = static_cast<unsigned char>(count & 0xFF);
  s.code()[at + 1] = static_cast<unsigned char>((count >> 8) & 0xFF);
}

// Writes a 5-byte counted-loop instruction at `at`: opcode, offset to target, count.
int store_counted(compile_state& s, std::int32_t at, opcode op, std::int32_t target,
                  std::int32_t count) {
  s.code()[at] = op;
  store_count(s, at + 3, count);
  return store_offset(s, at + 1, target);
}

// Whether the next literal character may join the OP_EXACT that pending_literal counts: never
// when an operator follows, since the operator must apply to that one character.
bool literal_can_extend(const compile_state& s, int width) {
  if (s.pending_literal == none) return false;
  std::int32_t count = s.code()[s.pending_literal];
  if (s.pending_literal + 1 + count != s.out) return false;
  if (count > 255 - width) return false;
  if (s.next_is('*') || s.next_is('^')) return false;
  if (s.has(SYNTAX_BACKSLASH_PLUS_QUESTION)) {
    if (s.next_two_are('\\', '+') || s.next_two_are('\\', '?')) return false;
  } else if (s.next_is('+') || s.next_is('?')) {
    return false;
  }
  if (s.has(SYNTAX_INTERVALS)) {
    if (s.has(SYNTAX_PLAIN_BRACES) ? s.next_is('{') : s.next_two_are('\\', '{')) return false;
  }
  return true;
}

int compile_literal(compile_state& s, unsigned char c) {
  bool double_byte = is_lead_byte(c);
  unsigned char trail = 0;
  if (double_byte) {
    if (s.exhausted()) return REG_EPREMATURE;
    trail = s.fetch_raw();
  }
  int width = double_byte ? 2 : 1;
  if (literal_can_extend(s, width)) {
    if (int e = make_room(s, width)) return e;
  } else {
    if (int e = make_room(s, 2 + width)) return e;
    s.last_atom = s.out;
    emit(s, OP_EXACT);
    s.pending_literal = s.out;
    emit(s, 0);
  }
  emit(s, c);
  if (double_byte) emit(s, trail);
  s.code()[s.pending_literal] = static_cast<unsigned char>(s.code()[s.pending_literal] + width);
  return REG_OK;
}

int emit_simple(compile_state& s, opcode op, bool is_atom) {
  if (int e = make_room(s, 1)) return e;
  if (is_atom) s.last_atom = s.out;
  emit(s, op);
  return REG_OK;
}

bool is_repetition_operator(const compile_state& s, unsigned char c) {
  return c == '*' || (!s.has(SYNTAX_BACKSLASH_PLUS_QUESTION) && (c == '+' || c == '?'));
}

int compile_repetition(compile_state& s, unsigned char c) {
  if (s.last_atom == none) {
    if (s.has(SYNTAX_OPS_NEED_OPERAND)) return REG_BADRPT;
    if (!s.has(SYNTAX_OPS_ANYWHERE)) return compile_literal(s, c);
  }

  // A run of operators is one: a*+? is a*, a+? is a*.
  bool zero_ok = false;
  bool many_ok = false;
  for (;;) {
    if (c != '+') zero_ok = true;
    if (c != '?') many_ok = true;
    if (s.exhausted()) break;
    c = s.fetch();
    if (is_repetition_operator(s, c)) continue;
    if (s.has(SYNTAX_BACKSLASH_PLUS_QUESTION) && c == '\\') {
      if (s.exhausted()) return REG_EESCAPE;
      unsigned char c1 = s.fetch();
      if (c1 == '+' || c1 == '?') {
        c = c1;
        continue;
      }
      s.position -= 2;
      break;
    }
    s.position -= 1;
    break;
  }
  if (s.last_atom == none) return REG_OK;

  bool keep_position = false;
  if (many_ok) {
    if (int e = make_room(s, 3)) return e;
    // .* before a newline can never give back a character that the newline could use, so its
    // loop needs one failure point in all rather than one per character.
    bool dot_before_newline = s.position >= 2 &&
                              s.mapped(s.pattern[s.position - 2]) == s.mapped('.') && zero_ok &&
                              s.position < s.length && s.mapped(s.pattern[s.position]) == '\n' &&
                              !s.has(SYNTAX_DOT_MATCHES_NEWLINE);
    int e = dot_before_newline ? emit_jump(s, OP_JUMP, s.last_atom)
                               : emit_jump(s, OP_MAYBE_POP_JUMP, s.last_atom - 3);
    if (e != REG_OK) return e;
    keep_position = dot_before_newline;
  }
  if (int e = make_room(s, 3)) return e;
  if (int e = insert_jump(s, s.last_atom, keep_position ? OP_FAIL_JUMP_KEEP : OP_FAIL_JUMP,
                          s.out + 3))
    return e;
  s.pending_literal = none;
  if (!zero_ok) {
    if (int e = make_room(s, 3)) return e;
    if (int e = insert_jump(s, s.last_atom, OP_DUMMY_FAIL_JUMP, s.last_atom + 6)) return e;
  }
  return REG_OK;
}

// Reads a decimal bound into *value (-1 when there are no digits), leaving the byte that ended
// it in *c. Values past the count limit stay just above it instead of overflowing.
void read_bound(compile_state& s, unsigned char* c, std::int32_t* value) {
  *value = -1;
  while (*c >= '0' && *c <= '9') {
    std::int32_t so_far = *value < 0 ? 0 : *value;
    *value = so_far * 10 + (*c - '0');
    if (*value > interval_count_limit) *value = interval_count_limit + 1;
    if (s.exhausted()) break;
    *c = s.fetch();
  }
}

// The { goes back to being an ordinary character; what follows it compiles as usual.
int interval_as_literal(compile_state& s, std::int32_t begin) {
  s.position = begin;
  return compile_literal(s, s.fetch());
}

int compile_interval(compile_state& s, std::int32_t begin) {
  bool plain = s.has(SYNTAX_PLAIN_BRACES);
  if (s.exhausted()) return plain ? interval_as_literal(s, begin) : REG_EBRACE;

  unsigned char c = s.fetch();
  std::int32_t lower;
  std::int32_t upper;
  read_bound(s, &c, &lower);
  if (c == ',') {
    if (!s.exhausted()) c = s.fetch();
    read_bound(s, &c, &upper);
    if (upper < 0) upper = interval_count_limit;
  } else {
    upper = lower;
  }
  if (lower < 0 || upper > interval_count_limit || lower > upper)
    return plain ? interval_as_literal(s, begin) : REG_BADBR;
  if (!plain) {
    if (c != '\\') return REG_EBRACE;
    if (s.exhausted()) return REG_EPREMATURE;
    c = s.fetch();
  }
  if (c != '}') return plain ? interval_as_literal(s, begin) : REG_BADBR;

  if (s.last_atom == none) {
    if (s.has(SYNTAX_OPS_NEED_OPERAND)) return REG_BADRPT;
    if (!s.has(SYNTAX_OPS_ANYWHERE)) return interval_as_literal(s, begin);
    s.last_atom = s.out;
  }

  std::int32_t atom = s.last_atom;
  if (upper == 0) {
    // The operand can never match: jump over it.
    if (int e = make_room(s, 3)) return e;
    if (int e = insert_jump(s, atom, OP_JUMP, s.out + 3)) return e;
  } else {
    bool loops = upper > 1;
    if (int e = make_room(s, loops ? 20 : 10)) return e;
    // Layout: [OP_COUNT_SET of the jump's count], OP_COUNT_SET of the entry's count,
    // OP_COUNT_ENTER, operand, [OP_COUNT_JUMP back to the entry].
    std::int32_t prefix = loops ? 15 : 10;
    std::int32_t operand_length = s.out - atom;
    open_gap(s, atom, prefix);
    std::int32_t enter = atom + prefix - 5;
    std::int32_t jump = atom + prefix + operand_length;
    std::int32_t end = loops ? jump + 5 : jump;
    if (loops) s.out += 5;
    if (int e = store_counted(s, enter, OP_COUNT_ENTER, end, lower)) return e;
    if (int e = store_counted(s, enter - 5, OP_COUNT_SET, enter + 3, lower)) return e;
    if (loops) {
      if (int e = store_counted(s, jump, OP_COUNT_JUMP, enter, upper - 1)) return e;
      if (int e = store_counted(s, atom, OP_COUNT_SET, jump + 3, upper - 1)) return e;
    }
  }
  s.pending_literal = none;
  return REG_OK;
}

// The stack holds open groups in the order they were opened, so numbers rise from its bottom and
// the search stops after at most `number` entries, however many groups are open above them.
bool group_is_open(const compile_state& s, std::int32_t number) {
  for (std::int32_t i = 0; i < s.groups_open && s.group_stack[i].number <= number; ++i)
    if (s.group_stack[i].number == number) return true;
  return false;
}

int open_group_here(compile_state& s) {
  s.target->re_nsub += 1;
  s.group_counter += 1;
  if (s.groups_open == s.group_stack_capacity) {
    std::int32_t capacity = s.group_stack_capacity * 2;
    void* grown = std::realloc(s.group_stack, sizeof(open_group) * static_cast<std::size_t>(capacity));
    if (grown == nullptr) return REG_ESPACE;
    s.group_stack = static_cast<open_group*>(grown);
    s.group_stack_capacity = capacity;
  }
  open_group& entry = s.group_stack[s.groups_open++];
  entry = {s.alt_start, s.pending_alt_jump + 1, none, s.out, s.group_counter};
  if (s.group_counter <= 255) {
    if (int e = make_room(s, 3)) return e;
    emit(s, OP_GROUP_START);
    emit(s, static_cast<unsigned char>(s.group_counter));
    entry.inner_count_at = s.out;
    emit(s, 0);
  }
  s.pending_alt_jump = none;
  s.last_atom = none;
  s.alt_start = s.out;
  s.pending_literal = none;
  s.context_start_at = s.position;
  return REG_OK;
}

int close_group_here(compile_state& s) {
  if (s.pending_alt_jump != none) {
    if (int e = make_room(s, 1)) return e;
    std::int32_t push_dummy = s.out;
    emit(s, OP_PUSH_DUMMY);
    s.code()[s.pending_alt_jump] = OP_ALT_JUMP;
    if (int e = store_offset(s, s.pending_alt_jump + 1, push_dummy)) return e;
  }
  if (s.groups_open == 0) {
    if (s.has(SYNTAX_UNMATCHED_CLOSE_LITERAL)) return compile_literal(s, ')');
    return REG_ECLOSE;
  }
  const open_group entry = s.group_stack[--s.groups_open];
  s.alt_start = entry.alt_start;
  s.pending_alt_jump = entry.pending_alt_jump_plus_1 - 1;
  s.last_atom = entry.first_code;
  s.pending_literal = none;
  if (entry.number <= 255) {
    // The count byte cannot say more than 255; cut off at that, the count still only names
    // groups that exist, where its low bits alone would leave inner groups out.
    std::int32_t inner = s.group_counter - entry.number;
    if (inner > 255) inner = 255;
    s.code()[entry.inner_count_at] = static_cast<unsigned char>(inner);
    if (int e = make_room(s, 3)) return e;
    emit(s, OP_GROUP_END);
    emit(s, static_cast<unsigned char>(entry.number));
    emit(s, static_cast<unsigned char>(inner));
  }
  return REG_OK;
}

int compile_alternation(compile_state& s, unsigned char c) {
  if (s.has(SYNTAX_LIMITED_OPS)) return compile_literal(s, c);
  if (int e = make_room(s, 3)) return e;
  // The alternative so far may fail over to the one behind the hole reserved below.
  if (int e = insert_jump(s, s.alt_start, OP_FAIL_JUMP, s.out + 3 + 3)) return e;
  s.pending_literal = none;
  if (s.pending_alt_jump != none) {
    s.code()[s.pending_alt_jump] = OP_ALT_JUMP;
    if (int e = store_offset(s, s.pending_alt_jump + 1, s.out)) return e;
  }
  if (int e = make_room(s, 3)) return e;
  s.pending_alt_jump = s.out;
  emit(s, OP_NOP);
  emit(s, 0);
  emit(s, 0);
  s.last_atom = none;
  s.alt_start = s.out;
  // A newline that separates alternatives is no operator before which ^ is an anchor.
  if (c == '|') s.context_start_at = s.position;
  return REG_OK;
}

int compile_backslash(compile_state& s) {
  if (s.exhausted()) return REG_EESCAPE;
  std::int32_t backslash_at = s.position - 1;
  unsigned char c = s.fetch_raw();
  switch (c) {
    case '(':
      if (s.has(SYNTAX_PLAIN_PARENS)) break;
      return open_group_here(s);
    case ')':
      if (s.has(SYNTAX_PLAIN_PARENS)) break;
      if (s.groups_open == 0) {
        if (s.has(SYNTAX_UNMATCHED_CLOSE_LITERAL)) break;
        return REG_ECLOSE;
      }
      return close_group_here(s);
    case '|':
      if (s.has(SYNTAX_LIMITED_OPS) || s.has(SYNTAX_PLAIN_BAR)) break;
      return compile_alternation(s, c);
    case '{':
      if (s.has(SYNTAX_INTERVALS) && !s.has(SYNTAX_PLAIN_BRACES) &&
          !(backslash_at == 0 && s.position == s.length))
        return compile_interval(s, s.position - 1);
      break;
    case '+':
    case '?':
      if (s.has(SYNTAX_BACKSLASH_PLUS_QUESTION)) return compile_repetition(s, c);
      break;
    case 'w': return emit_simple(s, OP_WORD_CHAR, true);
    case 'W': return emit_simple(s, OP_NOT_WORD_CHAR, true);
    case '<': return emit_simple(s, OP_WORD_START, false);
    case '>': return emit_simple(s, OP_WORD_END, false);
    case 'b': return emit_simple(s, OP_WORD_BOUNDARY, false);
    case 'B': return emit_simple(s, OP_NOT_WORD_BOUNDARY, false);
    case '`': return emit_simple(s, OP_TEXT_START, false);
    case '\'': return emit_simple(s, OP_TEXT_END, false);
    case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9': {
      if (s.has(SYNTAX_NO_BACKREFS)) return compile_literal(s, c);
      std::int32_t number = c - '0';
      if (number > s.group_counter) return REG_ESUBREG;
      // Inside its own group the group has no text yet: the digit stands for itself.
      if (group_is_open(s, number)) return compile_literal(s, c);
      if (int e = make_room(s, 2)) return e;
      s.last_atom = s.out;
      emit(s, OP_BACKREF);
      emit(s, static_cast<unsigned char>(number));
      return REG_OK;
    }
    default:
      break;
  }
  return compile_literal(s, s.translated(c));
}

// ^ just after an open-group or an alternation operator begins a line as much as at the start.
// The token before decides, not the bytes: in \\(^ the parenthesis is a quoted character.
bool at_line_start_context(const compile_state& s, std::int32_t caret_at) {
  return caret_at > 0 && s.context_start_at == caret_at;
}

bool at_line_end_context(const compile_state& s) {
  bool closes = s.has(SYNTAX_PLAIN_PARENS) ? s.next_is(')') : s.next_two_are('\\', ')');
  bool alternates = s.has(SYNTAX_PLAIN_BAR) ? s.next_is('|') : s.next_two_are('\\', '|');
  return closes || alternates;
}

int compile_byte(compile_state& s, unsigned char c) {
  std::int32_t at = s.position - 1;
  switch (c) {
    case '^':
      if (at == 0 || s.has(SYNTAX_ANCHORS_ANYWHERE) || at_line_start_context(s, at))
        return emit_simple(s, OP_LINE_START, false);
      break;
    case '$':
      if (s.exhausted() || s.has(SYNTAX_ANCHORS_ANYWHERE) || at_line_end_context(s))
        return emit_simple(s, OP_LINE_END, false);
      break;
    case '+':
    case '?':
      if (!s.has(SYNTAX_BACKSLASH_PLUS_QUESTION) && !s.has(SYNTAX_LIMITED_OPS))
        return compile_repetition(s, c);
      break;
    case '*': return compile_repetition(s, c);
    case '.': return emit_simple(s, OP_ANY, true);
    case '[': return compile_bracket(s);
    case '(':
      if (s.has(SYNTAX_PLAIN_PARENS)) return open_group_here(s);
      break;
    case ')':
      if (s.has(SYNTAX_PLAIN_PARENS)) return close_group_here(s);
      break;
    case '\n':
      if (s.has(SYNTAX_NEWLINE_IS_ALT)) return compile_alternation(s, c);
      break;
    case '|':
      if (s.has(SYNTAX_PLAIN_BAR)) return compile_alternation(s, c);
      break;
    case '{':
      if (s.has(SYNTAX_INTERVALS) && s.has(SYNTAX_PLAIN_BRACES)) return compile_interval(s, at);
      break;
    case '\\': return compile_backslash(s);
    default:
      break;
  }
  return compile_literal(s, c);
}

int compile_all(compile_state& s) {
  while (!s.exhausted())
    if (int e = compile_byte(s, s.fetch())) return e;
  if (s.pending_alt_jump != none) {
    s.code()[s.pending_alt_jump] = OP_ALT_JUMP;
    if (int e = store_offset(s, s.pending_alt_jump + 1, s.out)) return e;
  }
  if (s.groups_open != 0) return REG_EPAREN;
  return REG_OK;
}

}  // namespace

const std::array<unsigned char, 256> word_table = make_word_table();

int ensure_capacity(compile_state& s, std::int32_t end) {
  compiled_pattern* target = s.target;
  // Checked apart from the capacity: a caller's block may be larger than a program may become,
  // and must not be shrunk below what it holds.
  if (end > max_program_size) return REG_ETOOBIG;
  while (end > static_cast<std::int64_t>(target->code_capacity)) {
    std::uint32_t capacity = target->code_capacity * 2;
    if (capacity > static_cast<std::uint32_t>(max_program_size)) capacity = max_program_size;
    void* grown = std::realloc(target->code, capacity);
    if (grown == nullptr) return REG_ESPACE;
    target->code = static_cast<unsigned char*>(grown);
    target->code_capacity = capacity;
  }
  return REG_OK;
}

int store_offset(compile_state& s, std::int32_t at, std::int32_t target) {
  std::int32_t distance = target - (at + 2);
  // Storing only the low bits would send the jump into the middle of other instructions.
  if (distance < -32768 || distance > 32767) return REG_ETOOBIG;
  auto bits = static_cast<std::uint32_t>(distance);
  s.code()[at] = static_cast<unsigned char>(bits & 0xFF);
  s.code()[at + 1] = static_cast<unsigned char>((bits >> 8) & 0xFF);
  return REG_OK;
}

int compile_program(const char* pattern, std::int32_t length, std::uint32_t syntax,
                    compiled_pattern* target) {
  compile_state s{};
  s.group_stack = static_cast<open_group*>(
      std::malloc(sizeof(open_group) * initial_group_stack_capacity));
  if (s.group_stack == nullptr) return REG_ESPACE;
  group_stack_guard guard{s};
  s.group_stack_capacity = initial_group_stack_capacity;

  target->syntax = syntax;
  target->fastmap_valid = 0;
  target->not_line_start = 0;
  target->not_line_end = 0;
  target->code_length = 0;
  target->re_nsub = 0;

  if (target->code_capacity == 0) {
    void* code = std::realloc(target->code, initial_code_capacity);
    if (code == nullptr) return REG_ESPACE;
    target->code = static_cast<unsigned char*>(code);
    target->code_capacity = initial_code_capacity;
  }

  s.target = target;
  s.pattern = reinterpret_cast<const unsigned char*>(pattern);
  s.length = length;
  s.position = 0;
  s.syntax = syntax;
  int result = compile_all(s);
  if (result == REG_OK) target->code_length = static_cast<std::uint32_t>(s.out);
  return result;
}

}  // namespace quillpat
