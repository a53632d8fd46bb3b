// The program lister: a compiled program as text, one instruction a line with its position,
// opcode name and operands (jump targets as positions), so that a wrong program reads as
// instructions rather than hex. A damaged program is listed up to the damage.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pattern_internals.h"

namespace quillpat {

namespace {

// Names the layout of the bytes behind an opcode; list_instruction picks from it how many bytes
// must be present and how they print.
enum class operands { none, exact, set, group, backref, jump, counted, count_set };

struct instruction_kind {
  const char* name;
  operands shape;
};

// Indexed by the opcode byte, so the rows must stand in the numeric order of the OP_ constants.
// The assertion below checks the number of rows, not their order.
constexpr instruction_kind instruction_kinds[] = {
    {"nop", operands::none},
    {"exact", operands::exact},
    {"any", operands::none},
    {"set", operands::set},
    {"set_not", operands::set},
    {"group_start", operands::group},
    {"group_end", operands::group},
    {"backref", operands::backref},
    {"line_start", operands::none},
    {"line_end", operands::none},
    {"text_start", operands::none},
    {"text_end", operands::none},
    {"jump", operands::jump},
    {"alt_jump", operands::jump},
    {"fail_jump", operands::jump},
    {"fail_jump_keep", operands::jump},
    {"pop_jump", operands::jump},
    {"maybe_pop_jump", operands::jump},
    {"dummy_fail_jump", operands::jump},
    {"push_dummy", operands::none},
    {"count_enter", operands::counted},
    {"count_jump", operands::counted},
    {"count_set", operands::count_set},
    {"word_char", operands::none},
    {"not_word_char", operands::none},
    {"word_start", operands::none},
    {"word_end", operands::none},
    {"word_boundary", operands::none},
    {"not_word_boundary", operands::none},
};
constexpr unsigned opcode_count = sizeof instruction_kinds / sizeof instruction_kinds[0];
static_assert(opcode_count == OP_NOT_WORD_BOUNDARY + 1);

// A growing text; after a failed allocation it stays failed and the listing comes out null.
struct listing {
  char* text = nullptr;
  // Characters written so far, without the terminating zero that vsnprintf puts at text + length;
  // the next add overwrites that zero.
  std::size_t length = 0;
  std::size_t capacity = 0;
  bool failed = false;

  // Tries to format into the spare room and, if the text does not fit, grows the block and formats
  // again. Adding "nop" to an empty listing finds room 0 and needs 3, so it allocates (0 + 3 + 1)
  // * 2 = 8 bytes, and the second pass writes.
  __attribute__((format(printf, 2, 3))) void add(const char* format, ...) {
    if (failed) return;
    for (;;) {
      // vsnprintf uses up the argument list, so each pass has to start a fresh one.
      va_list args;
      va_start(args, format);
      std::size_t room = capacity - length;
      int needed = std::vsnprintf(text != nullptr ? text + length : nullptr, room, format, args);
      va_end(args);
      if (needed < 0) {
        failed = true;
        return;
      }
      // Strictly less, because needed leaves out the terminating zero: with needed equal to room
      // the last character would be cut.
      if (static_cast<std::size_t>(needed) < room) {
        length += static_cast<std::size_t>(needed);
        return;
      }
      std::size_t grown = (capacity + static_cast<std::size_t>(needed) + 1) * 2;
      void* block = std::realloc(text, grown);
      // A failed realloc leaves the old block in text, and list_program frees it.
      if (block == nullptr) {
        failed = true;
        return;
      }
      text = static_cast<char*>(block);
      capacity = grown;
    }
  }
};

// Space is escaped as well, since add_set puts plain spaces between members; escaping the quote
// and backslash keeps quoted literals unambiguous.
void add_byte(listing& out, unsigned b) {
  if (b >= 0x21 && b <= 0x7E && b != '"' && b != '\\')
    out.add("%c", static_cast<char>(b));
  else
    out.add("\\x%02x", b);
}

// Low byte first, then read as signed 16 bits: fd ff is 0xfffd, which gives -3, a jump backwards.
std::int32_t offset_at(const unsigned char* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

unsigned count_at(const unsigned char* p) { return static_cast<unsigned>(p[0] | (p[1] << 8)); }

// Members of the bitmap as runs ("a-c \x0a"), then the double-byte ranges.
void add_set(listing& out, const unsigned char* body, unsigned bitmap_length, unsigned ranges) {
  out.add(" L=%u {", bitmap_length);
  const char* separator = "";
  unsigned b = 0;
  // body[0] is the bitmap length, so the bits start at body[1]. For 'a' (97) this tests bit 1 of
  // bitmap byte 12.
  auto member = [&](unsigned c) { return (body[1 + c / 8] >> (c % 8)) & 1; };
  while (b < bitmap_length * 8) {
    if (!member(b)) {
      ++b;
      continue;
    }
    unsigned last = b;
    while (last + 1 < bitmap_length * 8 && member(last + 1)) ++last;
    out.add("%s", separator);
    add_byte(out, b);
    if (last > b) {
      out.add("-");
      add_byte(out, last);
    }
    separator = " ";
    b = last + 1;
  }
  out.add("}");
  // Steps over the length byte, the bitmap and the two bytes of the range count.
  const unsigned char* entry = body + 1 + bitmap_length + 2;
  if (ranges != 0) out.add(" ranges {");
  for (unsigned i = 0; i < ranges; ++i, entry += 4)
    out.add("%s%02x%02x-%02x%02x", i == 0 ? "" : " ", entry[0], entry[1], entry[2], entry[3]);
  if (ranges != 0) out.add("}");
}

// Lists the instruction at `at`; returns its length, or 0 when it is damaged or cut off.
std::uint32_t list_instruction(listing& out, const unsigned char* code, std::uint32_t at,
                               std::uint32_t length) {
  const unsigned char* p = code + at;
  std::uint32_t left = length - at;
  out.add("%5u  ", at);
  if (p[0] >= opcode_count) {
    out.add("invalid opcode 0x%02x\n", p[0]);
    return 0;
  }
  const instruction_kind& kind = instruction_kinds[p[0]];
  out.add("%s", kind.name);
  // Stays 1 when the operands do not fit; the check after the switch recognises a cut-off
  // instruction by that.
  std::uint32_t size = 1;
  switch (kind.shape) {
    case operands::none: break;
    case operands::exact:
      if (left < 2 || left < 2u + p[1]) break;
      size = 2u + p[1];
      out.add(" %u \"", p[1]);
      for (unsigned i = 0; i < p[1]; ++i) add_byte(out, p[2 + i]);
      out.add("\"");
      break;
    case operands::set: {
      // Checked in two steps: the range count may be read once the bitmap and the count itself are
      // known to be there, and only then is the full size known. A 32-byte bitmap with 2 ranges
      // takes 4 + 32 + 8 = 44 bytes.
      if (left < 2 || left < 4u + p[1]) break;
      unsigned ranges = count_at(p + 2 + p[1]);
      if (left < 4u + p[1] + 4u * ranges) break;
      size = 4u + p[1] + 4u * ranges;
      add_set(out, p + 1, p[1], ranges);
      break;
    }
    case operands::group:
      if (left < 3) break;
      size = 3;
      out.add(" %u inner %u", p[1], p[2]);
      break;
    case operands::backref:
      if (left < 2) break;
      size = 2;
      out.add(" %u", p[1]);
      break;
    case operands::jump:
      if (left < 3) break;
      size = 3;
      // Offsets count from the end of the three-byte jump: at 10, an offset of 4 leads to 17 and
      // one of -13 to 0.
      out.add(" to %d", static_cast<std::int32_t>(at) + 3 + offset_at(p + 1));
      break;
    case operands::counted:
      if (left < 5) break;
      size = 5;
      // The offset still counts from at + 3, although the instruction is five bytes long.
      out.add(" to %d count %u", static_cast<std::int32_t>(at) + 3 + offset_at(p + 1),
              count_at(p + 3));
      break;
    case operands::count_set:
      if (left < 5) break;
      size = 5;
      // This is the position of the count to be overwritten, not a place where execution goes on.
      out.add(" at %d value %u", static_cast<std::int32_t>(at) + 3 + offset_at(p + 1),
              count_at(p + 3));
      break;
  }
  if (size == 1 && kind.shape != operands::none) {
    out.add(" (cut off)\n");
    return 0;
  }
  out.add("\n");
  return size;
}

}  // namespace

// Returns a zero-terminated text that the caller must free, or null when memory ran out. Sizes are
// checked against the bytes left, so the position cannot step past length.
char* list_program(const unsigned char* code, std::uint32_t length) {
  listing out;
  for (std::uint32_t at = 0; at < length;) {
    std::uint32_t size = list_instruction(out, code, at, length);
    if (size == 0) break;
    at += size;
  }
  // An empty program adds nothing, so it gets an allocated empty string; null stays reserved for
  // failure.
  if (out.text == nullptr && !out.failed) out.text = static_cast<char*>(std::calloc(1, 1));
  if (out.failed) {
    std::free(out.text);
    return nullptr;
  }
  return out.text;
}

}  // namespace quillpat
