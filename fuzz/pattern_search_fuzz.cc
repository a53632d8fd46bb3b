// Compiling and searching with a pattern, subject and settings from the input: a search gives a
// position inside its range, -1 or -2; each register pair of a match is unset or a span inside
// the match (start <= end); the program bytes are those the compiler wrote, after every search; the
// match at that position has the length the search found; and splitting the subject into two
// parts anywhere changes nothing. The POSIX entry points get the same pattern and subject.
//
// Input: four bytes of syntax word (low byte first), a byte choosing the multibyte kind, a
// settings byte (bit 0 a fastmap, bit 1 fixed register arrays of a size from the next byte,
// bit 2 a backward range, bit 3 the POSIX entry points), a byte of register count, a byte
// lowering re_max_failures, a byte of where the subject splits, a byte each of start and range,
// a NUL-ended field of translation pairs (two bytes each: from, to), the NUL-ended pattern, then
// the subject (the rest, NUL bytes included).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "quillpat.h"

namespace {

using quillpat::regoff_t;

std::uint32_t read_word(fuzzing::input_fields& input) {
  std::uint32_t word = 0;
  for (int i = 0; i < 4; ++i) word |= static_cast<std::uint32_t>(input.byte()) << (8 * i);
  return word;
}

struct settings {
  bool fastmap, fixed_registers, backward, posix;
  std::uint32_t register_count;
  std::int32_t start, range, split;
};

// A pair is unset (-1 -1) or one round's span of its group: start <= end, inside the match.
bool well_formed(regoff_t start, regoff_t end, regoff_t match_start, regoff_t match_end) {
  return (start == -1 && end == -1) ||
         (match_start <= start && start <= end && end <= match_end);
}

void expect_registers_inside(const quillpat::match_registers& regs, std::uint32_t slots,
                             std::int32_t total) {
  if (regs.slot_count == 0) return;
  const regoff_t match_start = regs.starts[0];
  const regoff_t match_end = regs.ends[0];
  if (match_start < 0 || match_start > match_end || match_end > total) std::abort();
  for (std::uint32_t g = 1; g < slots && g < regs.slot_count; ++g)
    if (!well_formed(regs.starts[g], regs.ends[g], match_start, match_end)) std::abort();
}

// Whether position split lies between two characters, reading the subject from its start: a
// double-byte character never spans the two parts, so a split inside one may change the answer.
bool splits_between_characters(const std::string& subject, std::size_t split) {
  std::size_t at = 0;
  while (at < split) {
    const bool lead = quillpat::mbctab[static_cast<unsigned char>(subject[at])] != 0;
    at += lead && at + 1 < subject.size() ? 2 : 1;
  }
  return at == split;
}

// Searches the subject as one part and as two parts split at split: the same answer both ways
// when the split lies between characters and neither search failed.
std::int32_t search_both_ways(quillpat::compiled_pattern& pattern, const std::string& subject,
                              const settings& chosen, quillpat::match_registers& regs) {
  const auto total = static_cast<std::int32_t>(subject.size());
  const std::int32_t split = chosen.split <= total ? chosen.split : total;
  // Each part in a block of its own length, so that a read past either part is caught.
  std::vector<char> first(subject.begin(), subject.begin() + split);
  std::vector<char> second(subject.begin() + split, subject.end());
  std::vector<char> whole(subject.begin(), subject.end());
  const std::int32_t split_result =
      quillpat::re_search_2(&pattern, first.data(), split, second.data(), total - split,
                            chosen.start, chosen.range, &regs, total);
  if (split_result >= 0) {
    expect_registers_inside(regs, pattern.re_nsub + 1, total);
    // The match at the position found has the length the search found, over the same parts.
    if (regs.slot_count > 0 &&
        quillpat::re_match_2(&pattern, first.data(), split, second.data(), total - split,
                             split_result, nullptr, total) != regs.ends[0] - split_result)
      std::abort();
  }
  quillpat::match_registers whole_regs{};
  const std::int32_t whole_result = quillpat::re_search_2(
      &pattern, whole.data(), total, nullptr, 0, chosen.start, chosen.range,
      pattern.no_groups ? nullptr : &whole_regs, total);
  std::free(whole_regs.starts);
  std::free(whole_regs.ends);
  // -2 depends on which positions were tried, and the two-part search tries the start of part
  // 2 without consulting the fastmap.
  if (whole_result != split_result && whole_result != -2 && split_result != -2 &&
      splits_between_characters(subject, static_cast<std::size_t>(split)))
    std::abort();
  return split_result;
}

void check_search(quillpat::compiled_pattern& pattern, const std::string& subject,
                  const settings& chosen) {
  const auto total = static_cast<std::int32_t>(subject.size());
  quillpat::match_registers regs{};
  if (chosen.fixed_registers && chosen.register_count > 0) {
    const std::uint32_t count = chosen.register_count;
    quillpat::re_set_registers(
        &pattern, &regs, count, static_cast<regoff_t*>(std::malloc(count * sizeof(regoff_t) + 1)),
        static_cast<regoff_t*>(std::malloc(count * sizeof(regoff_t) + 1)));
    pattern.register_mode = quillpat::ARRAYS_FIXED;
  }
  // Matching only reads the program.
  const std::string program(reinterpret_cast<const char*>(pattern.code), pattern.code_length);
  const std::int32_t found = search_both_ways(pattern, subject, chosen, regs);
  if (std::string(reinterpret_cast<const char*>(pattern.code), pattern.code_length) != program)
    std::abort();
  if (found < -2) std::abort();
  if (found >= 0) {
    const std::int32_t last = chosen.start + chosen.range;
    const std::int32_t low = chosen.range >= 0 ? chosen.start : last;
    const std::int32_t high = chosen.range >= 0 ? last : chosen.start;
    if (found < low || found > high || found > total) std::abort();
    if (regs.slot_count > 0 && regs.starts[0] != found) std::abort();
  }
  std::free(regs.starts);
  std::free(regs.ends);
}

void check_posix(const std::string& pattern_text, const std::string& subject, int cflags,
                 int eflags) {
  quillpat::regex_t compiled{};
  const int error = quillpat::regcomp(&compiled, pattern_text.c_str(), cflags);
  const std::string text = subject.c_str();  // regexec reads to the first NUL
  quillpat::regmatch_t matches[10];
  const int result = quillpat::regexec(&compiled, text.c_str(), 10, matches, eflags);
  if (error == 0 && result == 0 && (cflags & quillpat::REG_NOSUB) == 0) {
    const auto total = static_cast<regoff_t>(text.size());
    if (matches[0].rm_so < 0 || matches[0].rm_so > matches[0].rm_eo || matches[0].rm_eo > total)
      std::abort();
    for (const auto& match : matches)
      if (!well_formed(match.rm_so, match.rm_eo, matches[0].rm_so, matches[0].rm_eo)) std::abort();
  }
  char message[8];
  quillpat::regerror(error, &compiled, message, sizeof message);
  quillpat::regfree(&compiled);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::input_fields input(data, size);
  const std::uint32_t syntax = read_word(input);
  quillpat::mbcinit(input.byte() % 3);
  const unsigned char flags = input.byte();
  settings chosen{};
  chosen.fastmap = (flags & 1) != 0;
  chosen.fixed_registers = (flags & 2) != 0;
  chosen.backward = (flags & 4) != 0;
  chosen.posix = (flags & 8) != 0;
  chosen.register_count = input.byte() % 12;
  quillpat::re_max_failures = 1 + input.byte() * 8;
  chosen.split = input.byte();
  chosen.start = input.byte();
  const std::int32_t reach = input.byte();
  chosen.range = chosen.backward ? -reach : reach;
  const std::string pairs = input.field();
  const std::string pattern_text = input.field();
  const std::string subject = input.rest();

  quillpat::compiled_pattern pattern{};
  if (chosen.fastmap) pattern.fastmap = static_cast<unsigned char*>(std::malloc(256));
  if (!pairs.empty()) {
    pattern.char_map = static_cast<unsigned char*>(std::malloc(256));
    for (int c = 0; c < 256; ++c) pattern.char_map[c] = static_cast<unsigned char>(c);
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
      pattern.char_map[static_cast<unsigned char>(pairs[i])] =
          static_cast<unsigned char>(pairs[i + 1]);
  }
  quillpat::re_set_syntax(syntax);
  if (quillpat::re_compile_pattern(pattern_text.data(),
                                   static_cast<std::int32_t>(pattern_text.size()),
                                   &pattern) == nullptr) {
    check_search(pattern, subject, chosen);
  }
  quillpat::regfree(&pattern);
  if (chosen.posix) check_posix(pattern_text, subject, static_cast<int>(syntax & 15),
                                static_cast<int>((syntax >> 4) & 3));
  quillpat::re_max_failures = 2000000;  // its value at load
  return 0;
}
