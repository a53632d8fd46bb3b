// The set builder: turns the bracket expression behind a [ into one OP_SET or OP_SET_NOT at the
// compiler's out position, with single bytes in the bitmap and double-byte characters and
// ranges merged in the range table. The bitmap is built full-size and shortened at the end.
#include <cstring>

#include "pattern_internals.h"

namespace quillpat {

namespace {

constexpr std::int32_t full_bitmap = 32;
constexpr std::int32_t range_entry_size = 4;

// While it is built the set has its full form: opcode, L, 32 bitmap bytes, the range count and
// the entries. Offsets from `start`, since code may move when it grows.
struct set_in_progress {
  compile_state& state;
  std::int32_t start;

  unsigned char* bitmap() const { return state.code() + start + 2; }
  unsigned char* count_field() const { return bitmap() + full_bitmap; }
  unsigned char* entry(std::int32_t i) const { return count_field() + 2 + range_entry_size * i; }

  std::int32_t range_count() const { return count_field()[0] | (count_field()[1] << 8); }
  void set_range_count(std::int32_t n) const {
    count_field()[0] = static_cast<unsigned char>(n & 0xFF);
    count_field()[1] = static_cast<unsigned char>(n >> 8);
  }
  std::int32_t first_of(std::int32_t i) const { return (entry(i)[0] << 8) | entry(i)[1]; }
  std::int32_t last_of(std::int32_t i) const { return (entry(i)[2] << 8) | entry(i)[3]; }
  void store_entry(std::int32_t i, std::int32_t first, std::int32_t last) const {
    unsigned char* e = entry(i);
    e[0] = static_cast<unsigned char>(first >> 8);
    e[1] = static_cast<unsigned char>(first & 0xFF);
    e[2] = static_cast<unsigned char>(last >> 8);
    e[3] = static_cast<unsigned char>(last & 0xFF);
  }
  void add_byte(unsigned char b) const {
    bitmap()[b / 8] = static_cast<unsigned char>(bitmap()[b / 8] | (1u << (b % 8)));
  }
};

// Entries stay sorted, and any two are apart by at least one code that is in neither.
void add_double_byte_range(const set_in_progress& set, std::int32_t first, std::int32_t last) {
  std::int32_t n = set.range_count();
  // The first entry that reaches first - 1; the ends rise with the entries, so halving finds it
  // without walking a table of thousands of characters for each one added.
  std::int32_t i = 0;
  for (std::int32_t past = n; i < past;) {
    std::int32_t middle = i + (past - i) / 2;
    if (set.last_of(middle) + 1 < first)
      i = middle + 1;
    else
      past = middle;
  }
  std::int32_t j = i;
  while (j < n && set.first_of(j) <= last + 1) {
    if (set.first_of(j) < first) first = set.first_of(j);
    if (set.last_of(j) > last) last = set.last_of(j);
    ++j;
  }
  std::int32_t merged = j - i;
  if (merged != 1) {
    // Close up (or open) the table so that exactly one entry takes the place of i .. j-1.
    std::memmove(set.entry(i + 1), set.entry(j),
                 static_cast<std::size_t>(range_entry_size * (n - j)));
    n += 1 - merged;
    set.set_range_count(n);
  }
  set.store_entry(i, first, last);
}

int set_code_range(const set_in_progress& set, std::int32_t first, std::int32_t last) {
  compile_state& s = set.state;
  if (first > last) return s.has(SYNTAX_EMPTY_RANGE_ERROR) ? REG_ERANGE : REG_OK;
  if (first <= 0xFF) {
    std::int32_t top = last < 0xFF ? last : 0xFF;
    for (std::int32_t b = first; b <= top; ++b)
      if (!is_lead_byte(static_cast<unsigned char>(b)))
        set.add_byte(s.mapped(static_cast<unsigned char>(b)));
    if (last <= 0xFF) return REG_OK;
    // From a single byte to a double-byte character: every double-byte code up to its end.
    first = 0x8000;
  }
  add_double_byte_range(set, first, last);
  return REG_OK;
}

// The character behind a lead byte c already fetched, or c itself.
int fetch_character(compile_state& s, unsigned char c, std::int32_t* code) {
  *code = c;
  if (!is_lead_byte(c)) return REG_OK;
  if (s.exhausted()) return REG_EPREMATURE;
  *code = (c << 8) | s.fetch_raw();
  return REG_OK;
}

int fetch_range_end(compile_state& s, std::int32_t* end) {
  if (s.exhausted()) return REG_EPREMATURE;
  return fetch_character(s, s.fetch_raw(), end);
}

constexpr bool is_upper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool is_lower(unsigned char c) { return c >= 'a' && c <= 'z'; }
constexpr bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr bool is_alpha(unsigned char c) { return is_upper(c) || is_lower(c); }
constexpr bool is_alnum(unsigned char c) { return is_alpha(c) || is_digit(c); }
constexpr bool is_graph(unsigned char c) { return c >= 0x21 && c <= 0x7E; }

struct character_class {
  const char* name;
  bool (*contains)(unsigned char);
};

// The classification of the bytes 0-127; no byte above is in any class.
constexpr character_class character_classes[] = {
    {"alnum", is_alnum},
    {"alpha", is_alpha},
    {"blank", [](unsigned char c) { return c == ' ' || c == '\t'; }},
    {"cntrl", [](unsigned char c) { return c < 0x20 || c == 0x7F; }},
    {"digit", is_digit},
    {"graph", is_graph},
    {"lower", is_lower},
    {"print", [](unsigned char c) { return c >= 0x20 && c <= 0x7E; }},
    {"punct", [](unsigned char c) { return is_graph(c) && !is_alnum(c); }},
    {"space", [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }},
    {"upper", is_upper},
    {"xdigit",
     [](unsigned char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }},
};

constexpr std::int32_t longest_class_name = 6;

const character_class* find_class(const char* name, std::int32_t length) {
  for (const auto& candidate : character_classes)
    if (std::strlen(candidate.name) == static_cast<std::size_t>(length) &&
        std::memcmp(candidate.name, name, static_cast<std::size_t>(length)) == 0)
      return &candidate;
  return nullptr;
}

enum class class_outcome { added, not_a_class };

// Entered behind "[:". Either adds a whole class, or leaves the position where it was so that
// the [ and : are ordinary members.
int compile_class(const set_in_progress& set, class_outcome* outcome) {
  compile_state& s = set.state;
  if (s.exhausted()) return REG_EBRACK;
  std::int32_t name_at = s.position;
  char name[longest_class_name];
  std::int32_t length = 0;
  unsigned char stop;
  for (;;) {
    stop = s.fetch();
    if (stop == ':' || stop == ']' || s.exhausted() || length == longest_class_name) break;
    name[length++] = static_cast<char>(stop);
  }
  if (stop == ':' && s.next_is(']')) {
    const character_class* found = find_class(name, length);
    if (found == nullptr) return REG_ECTYPE;
    s.position += 1;
    if (s.exhausted()) return REG_EBRACK;
    // The subject is tested as translated, so the class is entered as translated too: with
    // case folding [[:upper:]] then holds the letters that A to Z become.
    for (unsigned b = 0; b < 128; ++b)
      if (found->contains(static_cast<unsigned char>(b)))
        set.add_byte(s.mapped(static_cast<unsigned char>(b)));
    *outcome = class_outcome::added;
    return REG_OK;
  }
  s.position = name_at;
  *outcome = class_outcome::not_a_class;
  return REG_OK;
}

// Drops the trailing zero bytes of the bitmap and moves the range table down behind it.
void finish_set(const set_in_progress& set) {
  std::int32_t length = full_bitmap;
  while (length > 0 && set.bitmap()[length - 1] == 0) --length;
  std::int32_t table_size = 2 + range_entry_size * set.range_count();
  if (length < full_bitmap)
    std::memmove(set.bitmap() + length, set.count_field(), static_cast<std::size_t>(table_size));
  set.state.code()[set.start + 1] = static_cast<unsigned char>(length);
  set.state.out = set.start + 2 + length + table_size;
}

int compile_items(const set_in_progress& set, std::int32_t first_item_at) {
  compile_state& s = set.state;
  bool had_class = false;
  std::int32_t range_start = none;
  for (;;) {
    if (s.exhausted()) return REG_EBRACK;
    std::int32_t room = set.start + 2 + full_bitmap + 2 + range_entry_size * (set.range_count() + 1);
    if (int e = ensure_capacity(s, room)) return e;
    bool first_item = s.position == first_item_at;
    unsigned char c = s.fetch_raw();

    if (s.has(SYNTAX_BRACKET_BACKSLASH) && c == '\\') {
      if (s.exhausted()) return REG_EESCAPE;
      unsigned char quoted = s.fetch_raw();
      if (is_lead_byte(quoted)) {
        if (int e = fetch_character(s, quoted, &range_start)) return e;
        set_code_range(set, range_start, range_start);
      } else {
        set.add_byte(s.mapped(quoted));
        range_start = quoted;
      }
      continue;
    }
    if (c == ']' && !first_item) break;
    if (had_class && c == '-' && !s.next_is(']')) return REG_ERANGE;

    std::int32_t code;
    if (int e = fetch_character(s, c, &code)) return e;

    if (code == '-' && !first_item && !s.next_is(']') && range_start != none) {
      std::int32_t end;
      if (int e = fetch_range_end(s, &end)) return e;
      if (int e = set_code_range(set, range_start, end)) return e;
      range_start = end;
      continue;
    }
    if (s.next_is('-') && !s.next_two_are('-', ']')) {
      s.position += 1;
      std::int32_t end;
      if (int e = fetch_range_end(s, &end)) return e;
      if (int e = set_code_range(set, code, end)) return e;
      range_start = end;
      continue;
    }
    if (s.has(SYNTAX_CHAR_CLASSES) && code == '[' && s.next_is(':')) {
      s.position += 1;
      class_outcome outcome;
      if (int e = compile_class(set, &outcome)) return e;
      if (outcome == class_outcome::added) {
        had_class = true;
        continue;
      }
      set.add_byte(s.translated('['));
      set.add_byte(s.translated(':'));
      had_class = false;
      range_start = ':';
      continue;
    }
    had_class = false;
    set_code_range(set, code, code);
    range_start = code;
  }
  finish_set(set);
  return REG_OK;
}

}  // namespace

int compile_bracket(compile_state& s) {
  if (s.exhausted()) return REG_EBRACK;
  if (int e = make_room(s, 40)) return e;
  s.last_atom = s.out;
  set_in_progress set{s, s.out};
  bool complement = s.next_is('^');
  if (complement) s.position += 1;
  unsigned char* instruction = s.code() + set.start;
  instruction[0] = complement ? OP_SET_NOT : OP_SET;
  instruction[1] = full_bitmap;
  std::memset(instruction + 2, 0, full_bitmap + 2);
  if (complement && s.has(SYNTAX_NOT_LIST_EXCLUDES_NEWLINE)) set.add_byte('\n');
  return compile_items(set, s.position);
}

}  // namespace quillpat
