/*
 * Compiles patterns into scratch records, turns programs and registers into comparable text, and
 * runs matches and searches for the tests. One path goes from compile to a byte string that is
 * checked against from_hex, with describe_mismatch building the failure text from listing and
 * to_hex. The other goes from a search_pattern through match_2 or search_2 into
 * run_with_registers, which returns the value and the register text. Storage owned by the caller
 * or by the object is detached from a record before regfree sees it.
 */
#include "program_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace program_fixture {

compiled compile(std::string_view pattern, std::uint32_t syntax, unsigned char* char_map) {
  quillpat::compiled_pattern record{};
  record.char_map = char_map;
  int result = quillpat::compile_program(pattern.data(), static_cast<std::int32_t>(pattern.size()),
                                         syntax, &record);
  // The bytes are copied out while record.code still exists; regfree below releases it.
  compiled out{result, std::string(reinterpret_cast<const char*>(record.code), record.code_length),
               record.re_nsub};
  // The map belongs to the caller, so it is taken out of the record before regfree can release it.
  record.char_map = nullptr;
  quillpat::regfree(&record);
  return out;
}

// Digits are gathered in pairs and separators are skipped even inside a pair, so "0 E" reads the
// same as "0E".
std::string from_hex(std::string_view hex) {
  std::string bytes;
  std::string digits;
  for (char c : hex) {
    if (c == ' ' || c == ',') continue;
    digits += c;
    if (digits.size() == 2) {
      bytes += static_cast<char>(std::stoi(digits, nullptr, 16));
      digits.clear();
    }
  }
  // A digit without a partner, such as the 6 in "0E 6", is an error in the test itself and throws.
  if (!digits.empty()) throw std::invalid_argument("odd number of hex digits");
  return bytes;
}

std::string to_hex(std::string_view bytes) {
  std::string hex;
  char cell[4];
  // Reading as unsigned char keeps 0xF7 at two digits; a negative char would be widened to more
  // digits than the cell holds.
  for (unsigned char b : bytes) {
    std::snprintf(cell, sizeof cell, "%02X", b);
    if (!hex.empty()) hex += ' ';
    hex += cell;
  }
  return hex;
}

std::string listing(std::string_view code) {
  char* text = quillpat::list_program(reinterpret_cast<const unsigned char*>(code.data()),
                                      static_cast<std::uint32_t>(code.size()));
  std::string out = text != nullptr ? text : "(no memory for the listing)\n";
  // The lister's text is released here after being copied; free accepts the null of a failed
  // listing.
  std::free(text);
  return out;
}

std::string describe_mismatch(std::string_view expected, std::string_view actual) {
  return "expected program:\n" + listing(expected) + "  " + to_hex(expected) +
         "\nactual program:\n" + listing(actual) + "  " + to_hex(actual) + "\n";
}

search_pattern::search_pattern(std::string_view pattern, std::uint32_t syntax,
                               unsigned char* char_map, bool with_fastmap) {
  record.char_map = char_map;
  // The map lives inside this object, so the record only borrows it and the destructor must detach
  // it.
  record.fastmap = with_fastmap ? fastmap : nullptr;
  record.newline_anchors = 1;
  result = quillpat::compile_program(pattern.data(), static_cast<std::int32_t>(pattern.size()),
                                     syntax, &record);
}

search_pattern::~search_pattern() {
  record.char_map = nullptr;
  // regfree would otherwise free an array that is a member of this object.
  record.fastmap = nullptr;
  quillpat::regfree(&record);
}

std::string registers_text(const quillpat::match_registers& regs, std::uint32_t slots) {
  std::string text;
  for (std::uint32_t i = 0; i < slots && i < regs.slot_count; ++i) {
    if (!text.empty()) text += ' ';
    // Both ends must be -1 for "_"; an empty group such as 1-1 is printed with its positions.
    if (regs.starts[i] == -1 && regs.ends[i] == -1)
      text += '_';
    else
      text += std::to_string(regs.starts[i]) + "-" + std::to_string(regs.ends[i]);
  }
  return text;
}

namespace {

outcome run_with_registers(search_pattern& pattern, bool search, std::string_view part1,
                           std::string_view part2, std::int32_t at, std::int32_t range,
                           std::int32_t stop) {
  subject_part one(part1);
  subject_part two(part2);
  quillpat::match_registers regs{0, nullptr, nullptr};
  // A match can change the mode, so each run sets it back and has arrays allocated for its own
  // empty regs.
  pattern.record.register_mode = quillpat::ARRAYS_NONE;
  std::int32_t value =
      search ? quillpat::re_search_2(&pattern.record, one.data(), one.size(), two.data(),
                                     two.size(), at, range, &regs, stop)
             : quillpat::re_match_2(&pattern.record, one.data(), one.size(), two.data(),
                                    two.size(), at, &regs, stop);
  // The value is a start for a search and a length for a match, and 0 is a success for both.
  // re_nsub + 1 covers the whole match and each group.
  outcome out{value, value >= 0 ? registers_text(regs, pattern.record.re_nsub + 1) : ""};
  std::free(regs.starts);
  std::free(regs.ends);
  return out;
}

}  // namespace

outcome match_2(search_pattern& pattern, std::string_view part1, std::string_view part2,
                std::int32_t pos, std::int32_t stop) {
  // The range of 0 only fills the parameter; the match branch does not read it.
  return run_with_registers(pattern, false, part1, part2, pos, 0, stop);
}

outcome search_2(search_pattern& pattern, std::string_view part1, std::string_view part2,
                 std::int32_t start, std::int32_t range, std::int32_t stop) {
  return run_with_registers(pattern, true, part1, part2, start, range, stop);
}

}  // namespace program_fixture
