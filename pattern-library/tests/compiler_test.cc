// The compiler's programs byte for byte: literals, anchors, repetition and its layouts,
// intervals, groups, alternation, back-references and the operators' syntax bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "program_fixture.h"

namespace {

using namespace quillpat;
using program_fixture::compile;
using program_fixture::describe_mismatch;
using program_fixture::from_hex;

// Both bits are needed for a bare { to open an interval: with SYNTAX_INTERVALS alone the table's
// interval is written \{2,3\}, and with neither bit a{2} is four literal bytes.
constexpr std::uint32_t braces = SYNTAX_INTERVALS | SYNTAX_PLAIN_BRACES;

// One pattern and the exact bytes it must compile to. The syntax bits and the multibyte kind
// belong to the row because the same text compiles differently under them: a+ is a loop with
// syntax 0 and the two-byte literal 61 2B under SYNTAX_BACKSLASH_PLUS_QUESTION.
struct program_case {
  const char* what;
  std::uint32_t syntax;
  std::int32_t kind;
  std::string pattern;
  // Commas separate instructions for the reader and have no byte of their own. A change to an
  // opcode number or to an operand's layout has to be carried through every row that uses it.
  const char* program;  // hex
};

// Jump offsets are signed, low byte first, and count from the end of the two offset bytes. In a*
// the 0E at 0 goes to 3 + 6 = 9, the end, and the 11 at 6 to 9 - 9 = 0. This holds even where a
// count follows the offset: in a{2,3} the first 16 reaches 3 + 18 = 21, the count field of the 15
// at 18, and the second reaches 8 + 5 = 13, that of the 14 at 10. The first stores the upper bound
// less one, the second the lower bound, which is why a{2,} stores FE 7F, 32766.
const program_case program_cases[] = {
    {"x* loops back to its fail jump", 0, 0, "a*", "0E 06 00, 01 01 61, 11 F7 FF"},
    {"x+ enters the loop past a dummy failure point", 0, 0, "a+",
     "12 03 00, 0E 06 00, 01 01 61, 11 F7 FF"},
    {"x? only fails over the operand", 0, 0, "a?", "0E 03 00, 01 01 61"},
    {".* before a newline pushes one failure point", 0, 0, ".*\n",
     "0F 04 00, 02, 0C FC FF, 01 01 0A"},
    {".* before a newline loops normally when dot matches newline", SYNTAX_DOT_MATCHES_NEWLINE, 0,
     ".*\n", "0E 04 00, 02, 11 F9 FF, 01 01 0A"},
    {".* not before a newline loops normally", 0, 0, ".*a", "0E 04 00, 02, 11 F9 FF, 01 01 61"},
    {".+ before a newline is no keep loop", 0, 0, ".+\n",
     "12 03 00, 0E 04 00, 02, 11 F9 FF, 01 01 0A"},
    {"a run of operators collapses: *+? is *", 0, 0, "a*+?", "0E 06 00, 01 01 61, 11 F7 FF"},
    {"+? collapses to *", 0, 0, "a+?", "0E 06 00, 01 01 61, 11 F7 FF"},
    {"backslash-plus repeats under the backslash syntax", SYNTAX_BACKSLASH_PLUS_QUESTION, 0,
     "a\\+", "12 03 00, 0E 06 00, 01 01 61, 11 F7 FF"},
    {"plain plus is literal under the backslash syntax", SYNTAX_BACKSLASH_PLUS_QUESTION, 0, "a+",
     "01 02 61 2B"},
    {"plus is literal under limited operators, apart from what it follows", SYNTAX_LIMITED_OPS, 0,
     "a+?", "01 01 61, 01 02 2B 3F"},
    {"* applies to the last character only", 0, 0, "ab*",
     "01 01 61, 0E 06 00, 01 01 62, 11 F7 FF"},
    {"a leading * is literal by default", 0, 0, "*a", "01 02 2A 61"},
    {"a leading * compiles to nothing when operators go anywhere", SYNTAX_OPS_ANYWHERE, 0, "*a",
     "01 01 61"},
    {"a character before ^ starts a new literal", 0, 0, "ab^c", "01 01 61, 01 03 62 5E 63"},
    {"^ and $ at the ends are anchors", 0, 0, "^a$", "08, 01 01 61, 09"},
    {"^ and $ inside are literal by default", 0, 0, "a$b^", "01 02 61 24, 01 02 62 5E"},
    {"^ and $ are anchors anywhere when asked", SYNTAX_ANCHORS_ANYWHERE, 0, "a$b^",
     "01 01 61, 09, 01 01 62, 08"},
    {"^ after an open group and $ before a close group are anchors", 0, 0, "\\(^a$\\)",
     "05 01 00, 08, 01 01 61, 09, 06 01 00"},
    {"^ after an alternation and $ before one are anchors", SYNTAX_PLAIN_BAR, 0, "a$|^b",
     "0E 07 00, 01 01 61, 09, 0D 04 00, 08, 01 01 62"},
    {"^ after a plain parenthesis is literal without plain parentheses", 0, 0, "(^",
     "01 02 28 5E"},
    {"\\w*: word characters loop like any atom", 0, 0, "\\w*", "0E 04 00, 17, 11 F9 FF"},
    {"the word, buffer and boundary assertions", 0, 0, "\\w\\W\\<\\>\\b\\B\\`\\'",
     "17 18 19 1A 1B 1C 0A 0B"},
    {"other quoted characters are literal", 0, 0, "\\.\\a", "01 02 2E 61"},
    {"an assertion is no operand: * after it is literal", 0, 0, "\\<*", "19, 01 01 2A"},

    {"a{2,3} counts its loop", braces, 0, "a{2,3}",
     "16 12 00 02 00, 16 05 00 02 00, 14 0A 00 02 00, 01 01 61, 15 F5 FF 02 00"},
    {"a backslash interval is the same", SYNTAX_INTERVALS, 0, "a\\{2,3\\}",
     "16 12 00 02 00, 16 05 00 02 00, 14 0A 00 02 00, 01 01 61, 15 F5 FF 02 00"},
    {"a{0} jumps over its operand", braces, 0, "a{0}", "0C 03 00, 01 01 61"},
    {"a{1} needs no count jump", braces, 0, "a{1}", "16 05 00 01 00, 14 05 00 01 00, 01 01 61"},
    {"a{2,} means a{2,32767}", braces, 0, "a{2,}",
     "16 12 00 FE 7F, 16 05 00 02 00, 14 0A 00 02 00, 01 01 61, 15 F5 FF FE 7F"},
    {"an interval repeats a whole group", braces | SYNTAX_PLAIN_PARENS, 0, "(a){1}",
     "16 05 00 01 00, 14 0B 00 01 00, 05 01 00, 01 01 61, 06 01 00"},
    {"a{,} is literal with plain braces", braces, 0, "a{,}", "01 04 61 7B 2C 7D"},
    {"a{x} is literal with plain braces", braces, 0, "a{x}", "01 04 61 7B 78 7D"},
    {"a{3,2} is literal with plain braces", braces, 0, "a{3,2}", "01 06 61 7B 33 2C 32 7D"},
    {"a{,5} is literal with plain braces", braces, 0, "a{,5}", "01 05 61 7B 2C 35 7D"},
    {"an unclosed plain interval is literal", braces, 0, "a{2", "01 03 61 7B 32"},
    {"a plain interval with nothing before it is literal", braces, 0, "{2}", "01 03 7B 32 7D"},
    {"a backslash-{ that is the whole pattern is a literal {", SYNTAX_INTERVALS, 0, "\\{",
     "01 01 7B"},
    {"a backslash interval with nothing before it is literal", SYNTAX_INTERVALS, 0, "\\{2\\}",
     "01 03 7B 32 7D"},
    {"braces are literal without intervals", 0, 0, "a{2}", "01 04 61 7B 32 7D"},
    {"a literal before an interval stands alone", braces, 0, "ab{0}",
     "01 01 61, 0C 03 00, 01 01 62"},
    {"an interval with nothing before it counts the empty expression",
     braces | SYNTAX_OPS_ANYWHERE, 0, "{2}",
     "16 0F 00 01 00, 16 05 00 02 00, 14 07 00 02 00, 15 F8 FF 01 00"},

    {"(a) is a group", SYNTAX_PLAIN_PARENS, 0, "(a)", "05 01 00, 01 01 61, 06 01 00"},
    {"a group counts the groups inside it", 0, 0, "\\(\\(a\\)\\)",
     "05 01 01, 05 02 00, 01 01 61, 06 02 00, 06 01 01"},
    {"* after a group repeats the whole group", 0, 0, "\\(a\\)*",
     "0E 0C 00, 05 01 00, 01 01 61, 06 01 00, 11 F1 FF"},
    {"parentheses are literal without a backslash by default", 0, 0, "(a)", "01 03 28 61 29"},
    {"backslash-parentheses are literal with plain parentheses", SYNTAX_PLAIN_PARENS, 0,
     "\\(a\\)", "01 03 28 61 29"},
    {"an unmatched close is literal when asked", SYNTAX_UNMATCHED_CLOSE_LITERAL, 0, "a\\)",
     "01 02 61 29"},
    {"an unmatched plain close is literal when asked",
     SYNTAX_PLAIN_PARENS | SYNTAX_UNMATCHED_CLOSE_LITERAL, 0, "a)", "01 02 61 29"},

    {"a|b fails over to the second alternative", SYNTAX_PLAIN_BAR, 0, "a|b",
     "0E 06 00, 01 01 61, 0D 03 00, 01 01 62"},
    {"backslash-bar alternates by default", 0, 0, "a\\|b",
     "0E 06 00, 01 01 61, 0D 03 00, 01 01 62"},
    {"three alternatives chain their jumps", SYNTAX_PLAIN_BAR, 0, "a|b|c",
     "0E 06 00, 01 01 61, 0D 06 00, 0E 06 00, 01 01 62, 0D 03 00, 01 01 63"},
    {"a newline alternates when asked", SYNTAX_NEWLINE_IS_ALT, 0, "a\nb",
     "0E 06 00, 01 01 61, 0D 03 00, 01 01 62"},
    {"alternatives in a group meet at a dummy failure point", 0, 0, "\\(a\\|b\\)",
     "05 01 00, 0E 06 00, 01 01 61, 0D 03 00, 01 01 62, 13, 06 01 00"},
    {"an empty last alternative jumps to the end", SYNTAX_PLAIN_BAR, 0, "a|",
     "0E 06 00, 01 01 61, 0D 00 00"},
    {"an empty last alternative in a group jumps to its dummy failure point",
     SYNTAX_PLAIN_PARENS | SYNTAX_PLAIN_BAR, 0, "(a|)",
     "05 01 00, 0E 06 00, 01 01 61, 0D 00 00, 13, 06 01 00"},
    {"a literal close still ends the alternative, whose jump the end patches again",
     SYNTAX_POSIX_EXTENDED, 0, "a|b)", "0E 06 00, 01 01 61, 0D 07 00, 01 01 62, 13, 01 01 29"},
    {"the bar is literal under limited operators", SYNTAX_LIMITED_OPS | SYNTAX_PLAIN_BAR, 0,
     "a|b", "01 03 61 7C 62"},
    {"backslash-bar is literal with the plain bar", SYNTAX_PLAIN_BAR, 0, "a\\|b",
     "01 03 61 7C 62"},

    {"a back-reference to a closed group", 0, 0, "\\(a\\)\\1",
     "05 01 00, 01 01 61, 06 01 00, 07 01"},
    {"a back-reference inside its own group is the digit", 0, 0, "\\(\\1\\)",
     "05 01 00, 01 01 31, 06 01 00"},
    {"a back-reference to a closed group between open ones, and one to its own open group", 0,
     0, "\\(\\(a\\)\\(\\2\\3\\)\\)",
     "05 01 02, 05 02 00, 01 01 61, 06 02 00, 05 03 00, 07 02, 01 01 33, 06 03 00, 06 01 02"},
    {"backslash-digit is the digit without back-references", SYNTAX_NO_BACKREFS, 0,
     "\\(a\\)\\1", "05 01 00, 01 01 61, 06 01 00, 01 01 31"},

    {"a double-byte character is one literal of two bytes", 0, MB_KIND_SJIS, "a\x88\x9F" "b",
     "01 04 61 88 9F 62"},
    {"* after a double-byte character repeats both bytes", 0, MB_KIND_SJIS, "\x88\x9F*",
     "0E 07 00, 01 02 88 9F, 11 F6 FF"},
    {"a trail byte is never an operator", 0, MB_KIND_SJIS, "\x88*", "01 02 88 2A"},
    {"kind 2 leaves 0xA5 a single byte", 0, MB_KIND_SJIS, "\xA5*",
     "0E 06 00, 01 01 A5, 11 F7 FF"},
};

TEST(Compiler, ProducesTheProgramOfEachPatternByteForByte) {
  for (const auto& row : program_cases) {
    // The kind reaches the compiler through this object and not as an argument, so it has to exist
    // before the compile call. Under MB_KIND_SJIS the bytes 88 2A are one character and the star
    // in them is no operator.
    program_fixture::multibyte_kind kind(row.kind);
    auto result = compile(row.pattern, row.syntax);
    // The expectation is a std::string and not a C string because most programs contain zero
    // bytes, for instance in the high half of a short jump, and a comparison that stopped at the
    // first zero would miss what follows.
    std::string expected = from_hex(row.program);
    // EXPECT and not ASSERT, so that one wrong row does not hide the rows after it; the row's text
    // tells which one failed.
    EXPECT_EQ(result.result, REG_OK) << row.what;
    EXPECT_EQ(result.code, expected) << row.what << "\n" << describe_mismatch(expected, result.code);
  }
}

// A literal's length is held in one byte, so 255 is the most one instruction can carry. The 300
// characters become 255 and 45, each with two bytes in front, 304 bytes in all.
TEST(Compiler, SplitsALongLiteralInto255ByteInstructions) {
  std::string pattern;
  // Neighbouring characters differ, so a byte lost, doubled or swapped at the split changes the
  // program; a run of one letter would show only a wrong length.
  for (int i = 0; i < 300; ++i) pattern += static_cast<char>('a' + i % 26);
  // FF is the full first length and 2D is 45, the rest. The pattern text is joined with + because
  // a hex escape swallows any hex digits that follow it inside the same string literal.
  std::string expected = "\x01\xFF" + pattern.substr(0, 255) + "\x01\x2D" + pattern.substr(255);
  auto result = compile(pattern, 0);
  EXPECT_EQ(result.code, expected) << describe_mismatch(expected, result.code);
}

TEST(Compiler, NeverSplitsADoubleByteCharacterAcrossTwoLiterals) {
  program_fixture::multibyte_kind kind(MB_KIND_SJIS);
  // The two lengths lie on either side of the limit. After 253 single bytes the pair fits exactly,
  // 253 + 2 = 255. After 254 only its lead byte would fit, so the first literal has to close at
  // 254 (FE) and the pair starts a literal of its own.
  for (std::size_t before : {253u, 254u}) {
    std::string singles(before, 'a');
    auto result = compile(singles + "\x88\x9F", 0);
    std::string expected =
        before == 253 ? "\x01\xFF" + singles + "\x88\x9F"
                      : "\x01\xFE" + singles + std::string("\x01\x02\x88\x9F", 4);
    EXPECT_EQ(result.code, expected) << before << " single bytes first\n"
                                     << describe_mismatch(expected, result.code);
  }
}

// There is no end instruction: a program ends where its length says, so nothing to match means
// zero bytes, and that is a success and not an error.
TEST(Compiler, AnEmptyPatternGivesAnEmptyProgram) {
  auto result = compile("", SYNTAX_POSIX_EXTENDED);
  EXPECT_EQ(result.result, REG_OK);
  EXPECT_EQ(result.code, "");
  EXPECT_EQ(result.re_nsub, 0u);
}

// Folding has to happen character by character and not byte by byte. Mapping a trail byte would
// turn one double-byte character into another, here C1 41 into C1 61.
TEST(Compiler, TranslatesLiteralsThroughTheCharMapButNeverLeadOrTrailBytes) {
  program_fixture::case_folding_map folding;
  program_fixture::multibyte_kind kind(MB_KIND_EUC);
  // 0xC1 0x41 is one character: its trail byte A stays A.
  auto result = compile("Ab\\C\xC1\x41", 0, folding.map);
  // Five bytes in one literal: A becomes 61, b stays 62, the quoted C loses its backslash and is
  // still folded to 63, and the pair C1 41 is copied untouched.
  std::string expected = from_hex("01 05 61 62 63 C1 41");
  EXPECT_EQ(result.code, expected) << describe_mismatch(expected, result.code);
}

// Group numbers are one byte in the program, while re_nsub is a wider count. Groups past 255 are
// therefore still counted and their contents still compiled, but no start or stop instruction is
// written for them.
TEST(Compiler, CountsThreeHundredGroupsButGivesInstructionsToTheFirst255) {
  std::string pattern;
  for (int i = 0; i < 300; ++i) pattern += "\\(a\\)";
  auto result = compile(pattern, 0);
  ASSERT_EQ(result.result, REG_OK);
  EXPECT_EQ(result.re_nsub, 300u);
  std::string expected;
  for (int g = 1; g <= 255; ++g) {
    // The narrowing keeps the bit pattern: groups 128 to 255 may be negative as a char, yet they
    // compare equal to the program's bytes.
    char group = static_cast<char>(g);
    // Nine bytes for each numbered group: start, number, inner count 0, the literal, then stop,
    // number and count again. The zero is added as a char because a string literal would end at
    // it, and "a" stands apart because it is a hex digit that the escape before it would take in.
    expected += std::string("\x05") + group + '\0' + "\x01\x01" "a" "\x06" + group + '\0';
  }
  // The 45 groups left over leave just their operand, and each remains a literal of its own: the
  // parentheses still end the literal before them, so the a's are not joined into one run of 45.
  for (int g = 256; g <= 300; ++g) expected += "\x01\x01" "a";
  EXPECT_EQ(result.code, expected) << describe_mismatch(expected, result.code);
}

// The inner count is a byte too. Group 1 holds 299 other groups, which would wrap to 43, so the
// count has to stay at 255.
TEST(Compiler, InnerCountsOfNestedGroupsStopAt255InsteadOfWrapping) {
  std::string pattern;
  for (int i = 0; i < 300; ++i) pattern += "\\(";
  pattern += "a";
  for (int i = 0; i < 300; ++i) pattern += "\\)";
  auto result = compile(pattern, 0);
  ASSERT_EQ(result.result, REG_OK);
  EXPECT_EQ(result.re_nsub, 300u);
  // Three bytes to start and three to stop each of the 255 numbered groups, plus the three of the
  // literal in the middle; groups 256 to 300 add nothing. This is an ASSERT because the loop below
  // indexes the program from both of its ends.
  ASSERT_EQ(result.code.size(), 255u * 6 + 3);
  for (int g = 1; g <= 255; ++g) {
    // Starts stand in opening order from the front, group 1 at 0 and group 2 at 3. Stops mirror
    // them from the back, because the outermost group closes last: group 1's stop is the final
    // three bytes.
    std::size_t start = 3u * (g - 1);
    std::size_t end = result.code.size() - 3u * g;
    // Group g encloses all the groups opened after it, 300 - g of them. Groups 1 to 45 give 255,
    // the first 44 by the cap and group 45 exactly; group 46 gives 254 and group 255 gives 45.
    int inner = std::min(300 - g, 255);
    // The cast to unsigned char matters where char is signed, since a stored 255 would otherwise
    // read as -1. The same holds for the two checks below.
    EXPECT_EQ(static_cast<unsigned char>(result.code[start + 2]), inner) << "group " << g;
    EXPECT_EQ(static_cast<unsigned char>(result.code[end + 1]), g) << "group " << g;
    EXPECT_EQ(static_cast<unsigned char>(result.code[end + 2]), inner) << "group " << g;
  }
}

}  // namespace
