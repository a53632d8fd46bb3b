// Bracket expressions: members, ranges, classes, the newline rule, double-byte characters and
// their merged ranges, and the shortened bitmap.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "program_fixture.h"

namespace {

using namespace quillpat;
using program_fixture::compile;
using program_fixture::describe_mismatch;
using program_fixture::from_hex;

using code_ranges = std::vector<std::pair<unsigned, unsigned>>;

// Every byte from first to last, for writing members.
std::string span(unsigned first, unsigned last) {
  std::string bytes;
  // The counter is wider than a byte, so a last of 0xFF still ends the loop, and a first above
  // last gives an empty string. A NUL is appended like any other byte, which span(0, 0x1F) relies
  // on.
  for (unsigned b = first; b <= last; ++b) bytes += static_cast<char>(b);
  return bytes;
}

// The set instruction with exactly these members, worked out from the format: the bitmap up to
// its last non-zero byte, then the ranges high byte first.
std::string set_instruction(bool complement, const std::string& members,
                            const code_ranges& ranges = {}) {
  unsigned char bitmap[32] = {};
  // Member b is bit b % 8 of byte b / 8, lowest bit first: a to c are 97 to 99, bits 1 to 3 of
  // byte 12, so that byte becomes 0x0E. Taking the members as unsigned char keeps bytes above 127
  // from giving negative indexes. Order and duplicates in members make no difference.
  for (unsigned char b : members) bitmap[b / 8] |= static_cast<unsigned char>(1u << (b % 8));
  // The length ends as the index of the last non-zero byte plus one, 13 for a to c. With no
  // single-byte member it drops to 0, and no bitmap bytes follow it.
  int length = 32;
  while (length > 0 && bitmap[length - 1] == 0) --length;
  std::string out;
  out += static_cast<char>(complement ? OP_SET_NOT : OP_SET);
  out += static_cast<char>(length);
  out.append(reinterpret_cast<const char*>(bitmap), length);
  // The count of ranges goes low byte first, unlike the bounds behind it, and is written even when
  // it is zero. One range from 0x889F to 0x88FC gives 01 00 88 9F 88 FC.
  out += static_cast<char>(ranges.size() & 0xFF);
  out += static_cast<char>(ranges.size() >> 8);
  // Ranges are written as given, neither sorted nor merged here, so a row has to list them in the
  // order and the merged form it expects from the compiler.
  for (auto [first, last] : ranges) {
    out += static_cast<char>(first >> 8);
    out += static_cast<char>(first & 0xFF);
    out += static_cast<char>(last >> 8);
    out += static_cast<char>(last & 0xFF);
  }
  return out;
}

// These bytes are spelled out in hex instead of coming from set_instruction, so they check the
// compiler without relying on the helper that most other tests here use.
TEST(BracketSets, ReproduceTheFormatsExamples) {
  std::string a_to_c = from_hex("03 0D 00 00 00 00 00 00 00 00 00 00 00 00 0E 00 00");
  EXPECT_EQ(compile("[a-c]", 0).code, a_to_c) << describe_mismatch(a_to_c, compile("[a-c]", 0).code);

  program_fixture::multibyte_kind kind(MB_KIND_SJIS);
  std::string double_bytes = from_hex("03 00 01 00 88 9F 88 FC");
  auto result = compile("[\x88\x9F-\x88\xFC]", 0);
  EXPECT_EQ(result.code, double_bytes) << describe_mismatch(double_bytes, result.code);
}

TEST(BracketSets, ExcludeNewlineFromAComplementOnlyWhenAsked) {
  // Byte 1 of the bitmap is 0x04, which is bit 10, the newline; byte 12 is 0x02, the a. The set is
  // a complement, so listing newline as a member is what makes [^a] refuse it.
  std::string with_rule = from_hex("04 0D 00 04 00 00 00 00 00 00 00 00 00 00 02 00 00");
  auto result = compile("[^a]", SYNTAX_NOT_LIST_EXCLUDES_NEWLINE);
  EXPECT_EQ(result.code, with_rule) << describe_mismatch(with_rule, result.code);
  std::string without = set_instruction(true, "a");
  result = compile("[^a]", 0);
  EXPECT_EQ(result.code, without) << describe_mismatch(without, result.code);
  // The rule is for complements: [a] stays as written.
  EXPECT_EQ(compile("[a]", SYNTAX_NOT_LIST_EXCLUDES_NEWLINE).code, set_instruction(false, "a"));
}

struct set_case {
  const char* what;
  std::uint32_t syntax;
  std::int32_t kind;
  std::string pattern;
  bool complement;
  // For a complement these are the bytes listed in the brackets, not the bytes that the set
  // accepts: [^-a] has the members - and a.
  std::string members;
  code_ranges ranges = {};
  std::string after = "";  // program bytes behind the set
};

const std::uint32_t classes = SYNTAX_CHAR_CLASSES;

// Where a set closes earlier than the pattern ends, the rest shows up in after: [\]] closes at its
// first ], and the second becomes the literal 01 01 ], a run of one byte. Under SJIS the rows
// leave 0x80 to 0x9F and 0xE0 upwards out of the single-byte members, so a range from a to 0x889F
// splits into bitmap bits and a double-byte range from 0x8000. A literal such as "\x9F" "a]" is
// split because a hex escape would otherwise take the a as another digit.
const set_case set_cases[] = {
    {"a first ] is a member", 0, 0, "[]a]", false, "]a"},
    {"a first ] after ^ is a member", 0, 0, "[^]a]", true, "]a"},
    {"a last - is a member", 0, 0, "[a-]", false, "a-"},
    {"a first - is a member", 0, 0, "[-a]", false, "-a"},
    {"a - first after ^ is a member", 0, 0, "[^-a]", true, "-a"},
    {"a range whose end precedes its start is empty", 0, 0, "[z-a]", false, ""},
    {"a range may start where the last one ended", 0, 0, "[a-c-e]", false, span('a', 'e')},
    {"a range may start at a first ]", 0, 0, "[]-a]", false, span(']', 'a')},
    {"a - before the closing ] is a member", 0, 0, "[+-]]", false, "+-", {}, "\x01\x01]"},
    {"a backslash is a member by default", 0, 0, "[\\]]", false, "\\", {}, "\x01\x01]"},
    {"a backslash quotes the next character when asked", SYNTAX_BRACKET_BACKSLASH, 0, "[\\]]",
     false, "]"},
    {"a quoted character can start a range", SYNTAX_BRACKET_BACKSLASH, 0, "[\\a-c]", false,
     span('a', 'c')},
    {"a class adds its members", classes, 0, "[[:digit:]x]", false, span('0', '9') + "x"},
    {"classes combine", classes, 0, "[[:upper:][:space:]]", false,
     span('A', 'Z') + span('\t', '\r') + " "},
    {"blank is space and tab", classes, 0, "[[:blank:]]", false, " \t"},
    {"cntrl is the controls and DEL", classes, 0, "[[:cntrl:]]", false, span(0, 0x1F) + "\x7F"},
    {"punct is graph without alnum", classes, 0, "[[:punct:]]", false,
     span('!', '/') + span(':', '@') + span('[', '`') + span('{', '~')},
    {"print is graph and space", classes, 0, "[[:print:]]", false, span(' ', '~')},
    {"xdigit", classes, 0, "[[:xdigit:]]", false, span('0', '9') + span('A', 'F') + span('a', 'f')},
    {"alnum", classes, 0, "[[:alnum:]]", false, span('0', '9') + span('A', 'Z') + span('a', 'z')},
    {"a - after a class before ] is a member", classes, 0, "[[:alpha:]-]", false,
     span('A', 'Z') + span('a', 'z') + "-"},
    {"a cut-off class name is [ : and its letters", classes, 0, "[[:alp]", false, "[:alp"},
    {"a class name past six bytes is no class", classes, 0, "[[:alphabet:]]", false,
     "[:alphabet", {}, "\x01\x01]"},
    {"classes are ordinary text without class syntax", 0, 0, "[[:alpha:]]", false, "[:alph",
     {}, "\x01\x01]"},
    {"a double-byte character is a range of one", 0, MB_KIND_SJIS, "[\x88\x9F" "a]", false, "a",
     {{0x889F, 0x889F}}},
    {"ranges stay sorted", 0, MB_KIND_SJIS, "[\x89\x40\x88\x9F]", false, "",
     {{0x889F, 0x889F}, {0x8940, 0x8940}}},
    {"overlapping ranges merge", 0, MB_KIND_SJIS, "[\x88\x9F-\x88\xFC\x88\xA0-\x89\x40]", false,
     "", {{0x889F, 0x8940}}},
    {"touching ranges merge", 0, MB_KIND_SJIS, "[\x88\xA1-\x88\xB0\x88\x9F-\x88\xA0]", false, "",
     {{0x889F, 0x88B0}}},
    {"a range that bridges two entries merges all three", 0, MB_KIND_SJIS,
     "[\x88\x40\x88\x50\x88\x41-\x88\x4F]", false, "", {{0x8840, 0x8850}}},
    {"a range from a byte to a double-byte character", 0, MB_KIND_SJIS, "[a-\x88\x9F]", false,
     span('a', 0x7F) + span(0xA0, 0xDF), {{0x8000, 0x889F}}},
    {"a single-byte range skips lead bytes", 0, MB_KIND_SJIS, "[\x7F-\xA1]", false,
     span(0x7F, 0x7F) + span(0xA0, 0xA1)},
    {"under EUC every high byte leads, so a range into double bytes keeps only ASCII bits", 0,
     MB_KIND_EUC, "[\x7E-\xC1\xA1\xB0\xB0]", false, "\x7E\x7F", {{0x8000, 0xC1A1}}},
    {"a quoted double-byte character", SYNTAX_BRACKET_BACKSLASH, MB_KIND_SJIS, "[\\\x88\x9F]",
     false, "", {{0x889F, 0x889F}}},
    {"a trail byte of ] does not close the set", 0, MB_KIND_SJIS, "[\x88]]", false, "",
     {{0x885D, 0x885D}}},
};

TEST(BracketSets, BuildTheMembersOfEachExpression) {
  for (const auto& row : set_cases) {
    // The kind has to be in place before the pattern is compiled, as it decides which bytes are
    // read as pairs. Declared inside the loop, the object lasts for one row only.
    program_fixture::multibyte_kind kind(row.kind);
    auto result = compile(row.pattern, row.syntax);
    std::string expected = set_instruction(row.complement, row.members, row.ranges) + row.after;
    EXPECT_EQ(result.result, REG_OK) << row.what;
    // The whole program is compared, length included, so extra instructions behind the set fail
    // the row as well.
    EXPECT_EQ(result.code, expected) << row.what << "\n" << describe_mismatch(expected, result.code);
  }
}

// The subject is tested as translated, so every member is entered as translated, class
// members too: under case folding [[:upper:]] holds a to z.
TEST(BracketSets, TranslateEveryMember) {
  program_fixture::case_folding_map folding;
  EXPECT_EQ(compile("[A-C]", 0, folding.map).code, set_instruction(false, "abc"));
  EXPECT_EQ(compile("[[:upper:]]", classes, folding.map).code,
            set_instruction(false, span('a', 'z')));
  // The complement is built from the translated members too: a subject A arrives as a, finds its
  // bit set, and is refused.
  EXPECT_EQ(compile("[^[:upper:]]", classes, folding.map).code,
            set_instruction(true, span('a', 'z')));
  EXPECT_EQ(compile("[[:upper:]]", classes).code, set_instruction(false, span('A', 'Z')))
      << "without a map the class is its own bytes";
  // Class names are compared after translation.
  EXPECT_EQ(compile("[[:DIGIT:]]", classes, folding.map).code,
            set_instruction(false, span('0', '9')));
}

TEST(BracketSets, AreAnAtomThatRepetitionApplies) {
  std::string set = set_instruction(false, "ab");
  // The set takes 17 bytes: opcode, length, 13 bitmap bytes and the two-byte count. Displacements
  // are low byte first and count from the end of their own jump. The first is 0x14, 20 bytes, over
  // the set and the closing jump of 3; the last is 0xFFE9, or -23, back over 17 + 3 + 3 bytes to
  // the first jump.
  std::string expected = from_hex("0E 14 00") + set + from_hex("11 E9 FF");
  auto result = compile("[ab]*", 0);
  EXPECT_EQ(result.code, expected) << describe_mismatch(expected, result.code);
}

}  // namespace
