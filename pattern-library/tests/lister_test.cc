// The program lister: one instruction a line with resolved jump targets, and a damaged program
// listed up to the damage.
#include <gtest/gtest.h>

#include <string>

#include "program_fixture.h"

namespace {

using namespace quillpat;
using program_fixture::compile;
using program_fixture::from_hex;
using program_fixture::listing;

TEST(Lister, ListsEachInstructionWithItsOperands) {
  // The backslash inside the brackets is an ordinary member, so the set holds the backslash and n.
  // The last character of the pattern is a real newline.
  auto result = compile("\\(a\\|[b-d\\n]\\)\\{2,3\\}\\1.*\n", SYNTAX_INTERVALS);
  ASSERT_EQ(result.result, REG_OK);
  // The count setters name the count field, 3 bytes into a counted loop: 52 belongs to the loop
  // end at 49, and 13 to the loop entry at 10.
  EXPECT_EQ(listing(result.code),
            "    0  count_set at 52 value 2\n"
            "    5  count_set at 13 value 2\n"
            "   10  count_enter to 54 count 2\n"
            "   15  group_start 1 inner 0\n"
            "   18  fail_jump to 27\n"
            "   21  exact 1 \"a\"\n"
            "   24  alt_jump to 45\n"
            "   27  set L=14 {\\x5c b-d n}\n"
            "   45  push_dummy\n"
            "   46  group_end 1 inner 0\n"
            "   49  count_jump to 10 count 2\n"
            "   54  backref 1\n"
            "   56  fail_jump_keep to 63\n"
            "   59  any\n"
            "   60  jump to 59\n"
            "   63  exact 1 \"\\x0a\"\n");
}

TEST(Lister, ShowsDoubleByteRangesAndTheEmptyProgram) {
  // No bitmap bytes, a range count of 2 with its low byte first, then a low and a high character
  // for each range.
  EXPECT_EQ(listing(from_hex("04 00 02 00 88 9F 88 FC 89 40 89 40")),
            "    0  set_not L=0 {} ranges {889f-88fc 8940-8940}\n");
  EXPECT_EQ(listing(""), "");
}

TEST(Lister, StopsAtAnInvalidOpcodeOrACutOffInstruction) {
  EXPECT_EQ(listing(from_hex("02 1D 02")), "    0  any\n    1  invalid opcode 0x1d\n");
  // The jump has one of its two offset bytes.
  EXPECT_EQ(listing(from_hex("02 0E 06")), "    0  any\n    1  fail_jump (cut off)\n");
  // The literal announces five bytes and has two.
  EXPECT_EQ(listing(from_hex("01 05 61 62")), "    0  exact (cut off)\n");
  // The set announces 13 bitmap bytes and has one.
  EXPECT_EQ(listing(from_hex("03 0D 00")), "    0  set (cut off)\n");
}

}  // namespace
