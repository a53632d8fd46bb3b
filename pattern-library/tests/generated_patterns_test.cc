// Hostile patterns made of operator-heavy pieces, under random syntax words, multibyte kinds and
// translation: each compile either fails with a compiler's error code and leaves no program, or
// gives a program that a matcher can walk: every instruction whole, every jump on an
// instruction, every count setter on a counted loop's count.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "program_fixture.h"

namespace {

using namespace quillpat;
using program_fixture::compile;
using program_fixture::listing;

// Works out how far the next instruction lies from the opcode and, where the length varies, from
// the operand bytes. Both passes of fault_in step with it, so a change to an instruction's layout
// has to be made here as well.
std::uint32_t instruction_size(const std::string& code, std::uint32_t at) {
  auto byte = [&](std::uint32_t i) { return static_cast<unsigned char>(code[i]); };
  switch (byte(at)) {
    case OP_EXACT: return 2u + byte(at + 1);
    case OP_SET:
    case OP_SET_NOT: {
      std::uint32_t bitmap = byte(at + 1);
      // The range count is two bytes, low byte first, right behind the bitmap. A set with no
      // bitmap and two ranges takes 4 + 0 + 4 * 2 = 12 bytes.
      std::uint32_t ranges = byte(at + 2 + bitmap) | (byte(at + 3 + bitmap) << 8);
      return 4 + bitmap + 4 * ranges;
    }
    case OP_BACKREF: return 2;
    case OP_GROUP_START:
    case OP_GROUP_END: return 3;
    // An opcode, a two-byte offset and a two-byte count.
    case OP_COUNT_ENTER:
    case OP_COUNT_JUMP:
    case OP_COUNT_SET: return 5;
    default: return byte(at) >= OP_JUMP && byte(at) <= OP_DUMMY_FAIL_JUMP ? 3 : 1;
  }
}

// Empty when the program is well formed, else what is wrong with it.
std::string fault_in(const std::string& code) {
  // The extra entry stands for the end of the program, which is a valid jump target.
  std::vector<bool> starts(code.size() + 1, false);
  std::uint32_t at = 0;
  while (at < code.size()) {
    starts[at] = true;
    unsigned char op = static_cast<unsigned char>(code[at]);
    // This comes before the size is taken, since the size of an unknown opcode means nothing.
    if (op > OP_NOT_WORD_BOUNDARY) return "an opcode above the set at " + std::to_string(at);
    if (op == OP_EXACT && code[at + 1] == 0) return "an empty literal at " + std::to_string(at);
    at += instruction_size(code, at);
  }
  // A truncated last instruction makes the step overshoot, so the position ends beyond the size
  // instead of on it.
  if (at != code.size()) return "the last instruction runs past the end";
  starts[code.size()] = true;
  // Targets need a second pass, because a forward jump may land on an instruction the first pass
  // had not yet marked.
  for (at = 0; at < code.size(); at += instruction_size(code, at)) {
    unsigned char op = static_cast<unsigned char>(code[at]);
    if (op < OP_JUMP || op == OP_PUSH_DUMMY || op > OP_COUNT_SET) continue;
    auto low = static_cast<unsigned char>(code[at + 1]);
    auto high = static_cast<unsigned char>(code[at + 2]);
    // Offsets are signed and count from the byte after the operand. A jump at 60 with offset -4
    // goes to 60 + 3 - 4 = 59.
    std::int32_t target = static_cast<std::int32_t>(at) + 3 +
                          static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
    // A count setter points at a count, not at an opcode. The count lies 3 bytes into its
    // instruction, so the instruction must start at target - 3 and be one of the two counted
    // loops: target 52 means a loop at 49.
    bool lands = op == OP_COUNT_SET
                     ? target >= 3 && static_cast<std::size_t>(target) <= code.size() &&
                           starts[target - 3] &&
                           (code[target - 3] == OP_COUNT_ENTER || code[target - 3] == OP_COUNT_JUMP)
                     : target >= 0 && static_cast<std::size_t>(target) <= code.size() &&
                           starts[target];
    if (!lands) return "the jump at " + std::to_string(at) + " lands off an instruction";
  }
  return "";
}

TEST(GeneratedPatterns, EitherFailCleanlyOrGiveAWalkableProgram) {
  const std::string pieces[] = {
      "a", "b", "A", "(", ")", "[", "]", "{", "}", "|", "\\", "*", "+", "?", "^", "$", ".",
      "-", ":", ",", "0", "1", "2", "9", "w", "<", "`", "\n", "\x88", "\x9F", "\xE0", "\xA5",
      "[:alpha:]", "[:xx:]", "[:alphabet:]", "\\{", "\\}", "\\(", "\\)", "\\|", "{1,3}",
      "\\{2\\}", "{0}", "{,}", "{2,}", "[^", ".*\n", "\\+", "\\?", "\\1"};
  program_fixture::case_folding_map folding;
  // The fixed seed makes each run try the same patterns, so a failure can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 20000; ++round) {
    std::string pattern;
    // Between 0 and 15 pieces, so the empty pattern is tried too.
    for (unsigned n = random() % 16; n > 0; --n) pattern += pieces[random() % std::size(pieces)];
    std::uint32_t syntax = random() & 0x3FFFF;
    program_fixture::multibyte_kind kind(static_cast<std::int32_t>(random() % 3));
    auto result = compile(pattern, syntax, random() % 4 == 0 ? folding.map : nullptr);
    if (result.result != REG_OK) {
      EXPECT_TRUE(result.result >= REG_ECTYPE && result.result <= REG_ECLOSE)
          << "error " << result.result << " for \"" << pattern << "\" under " << syntax;
      EXPECT_EQ(result.code, "") << pattern;
      continue;
    }
    std::string fault = fault_in(result.code);
    // The first malformed program ends the test, and its listing is printed with the fault.
    ASSERT_EQ(fault, "") << "\"" << pattern << "\" under " << syntax << "\n"
                         << listing(result.code);
  }
}

}  // namespace
