// The matcher at one position: the longest match and its groups, loops that match empty,
// back-references, anchors and word tests, double-byte characters, translation, subjects in
// two parts, the register modes, the failure limit and damaged programs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "program_fixture.h"

namespace {

using namespace quillpat;
// Qualified: the C library declares functions and variables of the same names.
using quillpat::re_match;
using quillpat::re_match_2;
using quillpat::re_max_failures;
using quillpat::re_search;
using quillpat::re_set_registers;
using program_fixture::match_2;
using program_fixture::multibyte_kind;
using program_fixture::search_pattern;

// Without this flag the alternation rows of the tables have to be written with \|; the rows that
// pass it use a bare | instead.
constexpr std::uint32_t bar = SYNTAX_PLAIN_BAR;
constexpr std::uint32_t intervals = SYNTAX_INTERVALS;

// A row holds one pattern and one starting position. The expected value is the length of the
// match, not its end: b* started at 1 in "abb" gives 2, while slot 0 reads 1-3. A failed match is
// -1 with empty register text. Pattern and subject are std::string so that a NUL byte can be part
// of them.
struct match_case {
  const char* what;
  std::int32_t kind;
  std::uint32_t syntax;
  std::string pattern;
  std::string subject;
  std::int32_t pos;
  std::int32_t expected;
  const char* registers;  // slots 0 to re_nsub; "_" for an unset one
};

// Two rules decide many of these rows. The longest match wins, so a|ab on "abc" gives 2 although
// the first alternative already matched one byte; on equal lengths the first match keeps its
// groups. A loop round that consumes nothing is undone: for \(a*\)*b on "ab" the first round sets
// group 1 to 0-1, and an empty second round at 1 must not replace that with 1-1.
const match_case match_cases[] = {
    {"a* takes every a", 0, 0, "a*", "aaa", 0, 3, "0-3"},
    {"a* matches the empty subject", 0, 0, "a*", "", 0, 0, "0-0"},
    {"a*ab gives back one a", 0, 0, "a*ab", "aaab", 0, 4, "0-4"},
    {"a+ needs one a", 0, 0, "a+", "b", 0, -1, ""},
    {"the longer alternative wins when it reaches the end", 0, bar, "a|ab", "ab", 0, 2, "0-2"},
    {"the longer alternative wins also short of the end", 0, bar, "a|ab", "abc", 0, 2, "0-2"},
    {"a tie keeps the first match and its groups", 0, 0, "\\(a\\)\\|\\(a\\)", "ab", 0, 1,
     "0-1 0-1 _"},
    {"a group loop that matched nothing leaves the group empty", 0, 0, "\\(a*\\)*b", "b", 0, 1,
     "0-1 0-0"},
    {"the empty last round of a group loop is undone", 0, 0, "\\(a*\\)*b", "ab", 0, 2,
     "0-2 0-1"},
    {"a group in a loop keeps its last round", 0, 0, "\\(a\\|b\\)*c", "abac", 0, 4, "0-4 2-3"},
    {"a back-reference repeats the group's text", 0, 0, "\\(a*\\)b\\1", "aabaa", 0, 5,
     "0-5 0-2"},
    {"a back-reference needs the whole text", 0, 0, "\\(ab\\)\\1", "aba", 0, -1, ""},
    {"a back-reference to a group that took no part fails", 0, 0, "\\(a\\)\\|b\\1", "b", 0, -1,
     ""},
    {"a repeated empty back-reference ends", 0, 0, "\\(\\)\\1*", "x", 0, 0, "0-0 0-0"},
    {"a repeated empty back-reference ends before a literal", 0, 0, "\\(\\)\\1*b", "b", 0, 1,
     "0-1 0-0"},
    {"a repeated never-matching interval ends", 0, intervals, "a\\{0\\}*", "aa", 0, 0, "0-0"},
    {"a repeated optional interval ends", 0, intervals, "a\\{0,1\\}*", "aab", 0, 2, "0-2"},
    {"an alternative that skips a zero-count operand goes on into a loop", 0, intervals,
     "x\\|a\\{0\\}b*c", "bc", 0, 2, "0-2"},
    {"an interval takes at most its upper count", 0, intervals, "a\\{2,3\\}", "aaaa", 0, 3,
     "0-3"},
    {"an interval needs its lower count", 0, intervals, "a\\{2,3\\}", "a", 0, -1, ""},
    {"an interval can run again in a later match", 0, intervals, "a\\{2\\}b", "aab", 0, 3,
     "0-3"},
    {".* before a newline runs to the newline", 0, 0, ".*\n", "ab\n", 0, 3, "0-3"},
    {".* before a newline needs the newline", 0, 0, ".*\n", "ab", 0, -1, ""},
    {"a match may start inside the subject", 0, 0, "b*", "abb", 1, 2, "1-3"},
    {"dot takes NUL by default", 0, 0, ".", std::string("\0", 1), 0, 1, "0-1"},
    {"dot refuses NUL when asked", 0, SYNTAX_DOT_NOT_NUL, ".", std::string("\0", 1), 0, -1, ""},
    {"dot refuses a newline by default", 0, 0, ".", "\n", 0, -1, ""},
    {"dot takes a newline when asked", 0, SYNTAX_DOT_MATCHES_NEWLINE, ".", "\n", 0, 1, "0-1"},
    {"^ matches after a newline", 0, 0, "^b", "a\nb", 2, 1, "2-3"},
    {"^ fails inside a line", 0, 0, "^b", "ab", 1, -1, ""},
    {"$ matches before a newline", 0, 0, "a$", "a\nb", 0, 1, "0-1"},
    {"\\` matches only at the start", 0, 0, "\\`a", "ba", 1, -1, ""},
    {"\\' matches only at the end", 0, 0, "a\\'", "ab", 0, -1, ""},
    {"\\< needs a non-word byte before", 0, 0, "\\<b", "ab", 1, -1, ""},
    {"\\< after a blank", 0, 0, "\\<b", "a b", 2, 1, "2-3"},
    {"\\> needs a non-word byte after", 0, 0, "a\\>", "ab", 0, -1, ""},
    {"\\> at the end of the subject", 0, 0, "a\\>", "a", 0, 1, "0-1"},
    {"\\b at the end of the subject", 0, 0, "a\\b", "a", 0, 1, "0-1"},
    {"\\B inside a word", 0, 0, "a\\Bb", "ab", 0, 2, "0-2"},
    {"\\B fails between a word and a blank", 0, 0, "a\\B", "a ", 0, -1, ""},
    {"\\w and \\W", 0, 0, "\\w\\W", "a-", 0, 2, "0-2"},
    {"\\W refuses a letter", 0, 0, "\\W", "a", 0, -1, ""},
    {"dot takes a double-byte character", MB_KIND_SJIS, 0, ".", "\x81\x40", 0, 2, "0-2"},
    {"dot refuses a double-byte character with a newline trail", MB_KIND_SJIS, 0, ".", "\x81\n",
     0, -1, ""},
    {"dot refuses a lead byte at the end", MB_KIND_EUC, 0, ".", "\xC1", 0, -1, ""},
    {"a single-byte katakana is one character", MB_KIND_SJIS, 0, "..", "\xA5\xA5", 0, 2, "0-2"},
    {"[^a] takes a lead byte at the end", MB_KIND_SJIS, 0, "[^a]", "\x81", 0, 1, "0-1"},
    {"a double-byte range takes its characters", MB_KIND_SJIS, 0, "[\x88\x9F-\x88\xFC]x",
     "\x88\xA0x", 0, 3, "0-3"},
    {"a double-byte range refuses others", MB_KIND_SJIS, 0, "[\x88\x9F-\x88\xFC]", "\x89\xA0",
     0, -1, ""},
    {"a double-byte character in a literal", MB_KIND_EUC, 0, "a\xB0\xA1*b", "a\xB0\xA1\xB0\xA1" "b",
     0, 6, "0-6"},
};

// Each row runs twice on one compiled pattern, first with the whole subject as the second part,
// then as the first part. Equal answers show that neither the split nor an earlier match
// influences the result.
TEST(Matcher, GivesTheLongestMatchAndItsGroups) {
  for (const match_case& c : match_cases) {
    // Declared ahead of the pattern, so the double-byte kind is in place for the compile as well
    // as for both matches.
    multibyte_kind kind(c.kind);
    search_pattern pattern(c.pattern, c.syntax);
    ASSERT_EQ(pattern.result, REG_OK) << c.what;
    // The length comes from the string object, not from a search for a terminator, because two
    // rows have a NUL byte as their subject.
    auto size = static_cast<std::int32_t>(c.subject.size());
    auto out = match_2(pattern, "", c.subject, c.pos, size);
    EXPECT_EQ(out.value, c.expected) << c.what;
    EXPECT_EQ(out.registers, c.registers) << c.what;
    // The same match again: the program's rewritten loops and counts give the same answer.
    auto again = match_2(pattern, c.subject, "", c.pos, size);
    EXPECT_EQ(again.value, c.expected) << c.what << " (again, subject as the first part)";
    EXPECT_EQ(again.registers, c.registers) << c.what;
  }
}

// Both pos and stop are offsets into the two parts read as one text, and so are the expected
// registers. With "ab" and "cd", position 2 is the first byte of the second part, and a match of c
// there reports 2-3.
struct two_part_case {
  const char* what;
  std::int32_t kind;
  std::string pattern;
  std::string part1;
  std::string part2;
  std::int32_t pos;
  std::int32_t stop;
  std::int32_t expected;
  const char* registers;
};

// The stop limits what a match may consume but not what the anchors see. With stop 1, a$ matches
// in "a\n" because the byte at the stop is a newline, and fails in "ab"; \' fails at a stop that
// is not the real end. A stop past the end is cut back, so 9 acts as 3 for "aa" plus "a", whereas
// a start that is negative, beyond the stop or beyond the subject gives -1.
const two_part_case two_part_cases[] = {
    {"a match runs across the parts", 0, "x.*y.*z", "x-", "y-z-", 0, 6, 5, "0-5"},
    {"a literal runs across the parts", 0, "abcd", "ab", "cd", 0, 4, 4, "0-4"},
    {"a group's text spans the parts", 0, "a\\(b.\\)\\1", "ab", "cbc", 0, 5, 5, "0-5 1-3"},
    {"a back-reference reads across the parts", 0, "\\(ab\\)\\1", "aba", "b", 0, 4, 4,
     "0-4 0-2"},
    {"a start in the second part", 0, "c", "ab", "cd", 2, 4, 1, "2-3"},
    {"a start at the end of the first part", 0, "c", "ab", "c", 2, 3, 1, "2-3"},
    {"stop ends the match before the end", 0, "ab*", "abbb", "", 0, 2, 2, "0-2"},
    {"stop in the first part ends the match there", 0, "ab*", "abb", "bb", 0, 2, 2, "0-2"},
    {"\\' fails at a stop before the end", 0, "a\\'", "ab", "", 0, 1, -1, ""},
    {"$ at a stop before a newline", 0, "a$", "a\n", "", 0, 1, 1, "0-1"},
    {"$ fails at a stop before another byte", 0, "a$", "ab", "", 0, 1, -1, ""},
    {"^ sees the newline at the end of the first part", 0, "^b", "a\n", "b", 2, 3, 1, "2-3"},
    {"a word boundary between the parts", 0, "a\\b", "a", "-", 0, 2, 1, "0-1"},
    {"no word boundary between the parts", 0, "a\\b", "a", "b", 0, 2, -1, ""},
    {"a literal double-byte character across the parts", MB_KIND_SJIS, "\x81\x40", "\x81",
     "\x40", 0, 2, 2, "0-2"},
    {"dot never takes a double-byte character across the parts", MB_KIND_SJIS, ".", "\x81",
     "\x40", 0, 2, -1, ""},
    {"a start beyond stop matches nothing", 0, "", "ab", "", 2, 1, -1, ""},
    {"a start beyond the subject matches nothing", 0, "", "ab", "", 3, 2, -1, ""},
    {"a negative start matches nothing", 0, "", "ab", "", -1, 2, -1, ""},
    {"a stop beyond the subject counts as its end", 0, "a*", "aa", "a", 0, 9, 3, "0-3"},
};

TEST(Matcher, TreatsTheTwoPartsAsOneTextUpToStop) {
  for (const two_part_case& c : two_part_cases) {
    multibyte_kind kind(c.kind);
    search_pattern pattern(c.pattern, 0);
    ASSERT_EQ(pattern.result, REG_OK) << c.what;
    auto out = match_2(pattern, c.part1, c.part2, c.pos, c.stop);
    EXPECT_EQ(out.value, c.expected) << c.what;
    EXPECT_EQ(out.registers, c.registers) << c.what;
  }
}

// There is no register text and no position here: the matches start at 0 and only the returned
// length is compared.
struct translated_case {
  const char* what;
  std::int32_t kind;
  std::string pattern;
  std::string subject;
  std::int32_t expected;
};

// Bytes 0x41 and 0x61 are the two cases of one letter, so they would be equal if the map were
// applied to them. As the trail of a double-byte character they have to stay different: the
// pattern 81 41 must not match the subject 81 61, neither as a literal nor through a
// back-reference.
const translated_case translated_cases[] = {
    {"a literal in the other case", 0, "ab", "AB", 2},
    {"a set in the other case", 0, "[a-c]", "B", 1},
    {"a back-reference in the other case", 0, "\\(a\\)\\1", "aA", 2},
    {"dot sees the translated byte", 0, "x.", "X\n", -1},
    {"a trail byte is compared untranslated", MB_KIND_SJIS, "\x81\x41", "\x81\x61", -1},
    {"a double-byte character matches itself", MB_KIND_SJIS, "a\x81\x41", "A\x81\x41", 3},
    {"a back-reference steps over a double-byte character", MB_KIND_SJIS,
     "\\(\x81\x41\\)\\1", "\x81\x41\x81\x41", 4},
    {"a back-reference compares a trail byte untranslated", MB_KIND_SJIS, "\\(.\\)\\1",
     "\x81\x41\x81\x61", -1},
};

TEST(Matcher, TranslatesSingleBytesThroughCharMap) {
  // One map serves all rows and is declared outside the loop, so it outlives the patterns that are
  // compiled with it.
  program_fixture::case_folding_map folding;
  for (const translated_case& c : translated_cases) {
    multibyte_kind kind(c.kind);
    search_pattern pattern(c.pattern, 0, folding.map);
    ASSERT_EQ(pattern.result, REG_OK) << c.what;
    auto size = static_cast<std::int32_t>(c.subject.size());
    EXPECT_EQ(match_2(pattern, "", c.subject, 0, size).value, c.expected) << c.what;
  }
}

TEST(Matcher, AllocatesThirtySlotsAndGrowsThemLater) {
  search_pattern pattern("\\(a\\)\\(b\\)", 0);
  // Zero slots and null arrays leave the allocation to the matcher, which also switches the record
  // to growable mode. The arrays then belong to the caller, who releases them with std::free.
  match_registers regs{0, nullptr, nullptr};
  ASSERT_EQ(re_match(&pattern.record, "ab", 2, 0, &regs), 2);
  EXPECT_EQ(pattern.record.register_mode, ARRAYS_GROWABLE);
  // The two groups would need only re_nsub + 2 = 4 slots, so 30 is the minimum the matcher
  // allocates. The assertion stops the test before 30 slots are read from arrays of another size.
  ASSERT_EQ(regs.slot_count, 30u);
  std::string expected = "0-2 0-1 1-2";
  for (int slot = 3; slot < 30; ++slot) expected += " _";
  EXPECT_EQ(program_fixture::registers_text(regs, 30), expected);
  std::free(regs.starts);
  std::free(regs.ends);

  // Growable arrays that are too small are enlarged to re_nsub + 2 slots.
  search_pattern three("\\(a\\)\\(b\\)\\(c\\)", 0);
  // These come from malloc because growable arrays may be enlarged by the matcher and are released
  // with std::free afterwards; arrays on the stack would not do.
  auto* starts = static_cast<regoff_t*>(std::malloc(2 * sizeof(regoff_t)));
  auto* ends = static_cast<regoff_t*>(std::malloc(2 * sizeof(regoff_t)));
  // This has to come before the next match, since regs still holds the two pointers freed above.
  // Two slots are too few for three groups, which forces the growth.
  re_set_registers(&three.record, &regs, 2, starts, ends);
  EXPECT_EQ(three.record.register_mode, ARRAYS_GROWABLE);
  ASSERT_EQ(re_match(&three.record, "abc", 3, 0, &regs), 3);
  // Three groups plus two make 5 slots: slot 0 for the whole match, 1 to 3 for the groups, and one
  // more that stays unset. The minimum of 30 does not apply when existing arrays are enlarged.
  ASSERT_EQ(regs.slot_count, 5u);
  EXPECT_EQ(program_fixture::registers_text(regs, 5), "0-3 0-1 1-2 2-3 _");
  std::free(regs.starts);
  std::free(regs.ends);

  // A count of zero detaches the arrays, so regs no longer refers to the memory that was just
  // released.
  re_set_registers(&three.record, &regs, 0, nullptr, nullptr);
  EXPECT_EQ(three.record.register_mode, ARRAYS_NONE);
  EXPECT_EQ(regs.slot_count, 0u);
  EXPECT_EQ(regs.starts, nullptr);
  EXPECT_EQ(regs.ends, nullptr);
}

TEST(Matcher, FillsOnlyTheFixedSlotsAndNothingWithoutGroups) {
  search_pattern pattern("\\(a\\)\\(b\\)", 0);
  // The value 7 is a marker: a match in these one- and two-byte subjects can only store offsets
  // from 0 to 2, or -1 for unset, so a surviving 7 proves that the slot was not written.
  regoff_t starts[4] = {7, 7, 7, 7};
  regoff_t ends[4] = {7, 7, 7, 7};
  match_registers regs{2, starts, ends};
  // The mode is set by hand because re_set_registers would make the arrays growable, and the
  // matcher must not try to enlarge arrays that live on the stack. Group 2 matches but has no
  // slot, so its offsets are dropped.
  pattern.record.register_mode = ARRAYS_FIXED;
  ASSERT_EQ(re_match(&pattern.record, "ab", 2, 0, &regs), 2);
  EXPECT_EQ(program_fixture::registers_text(regs, 2), "0-2 0-1");
  EXPECT_EQ(starts[2], 7) << "beyond slot_count nothing is written";
  EXPECT_EQ(pattern.record.register_mode, ARRAYS_FIXED);

  // Fixed slots beyond the groups are unset.
  match_registers wide{4, starts, ends};
  search_pattern one("\\(a\\)", 0);
  one.record.register_mode = ARRAYS_FIXED;
  // Slots 2 and 3 still hold 7 from the first match, so reading them as unset shows that the
  // matcher stored -1 there and did not merely skip them.
  ASSERT_EQ(re_match(&one.record, "a", 1, 0, &wide), 1);
  EXPECT_EQ(program_fixture::registers_text(wide, 4), "0-1 0-1 _ _");

  // One array stands for both starts and ends, so a write to either would show. With no_groups
  // set, the match still returns its length but leaves the registers alone.
  regoff_t untouched[1] = {7};
  match_registers none_wanted{1, untouched, untouched};
  one.record.no_groups = 1;
  EXPECT_EQ(re_match(&one.record, "a", 1, 0, &none_wanted), 1);
  EXPECT_EQ(untouched[0], 7);
}

// A loop whose body may give back what follows it keeps one failure point of 4 items per
// round; the stack of 5 items doubles while its capacity is at most 4 * re_max_failures.
TEST(Matcher, ReturnsMinusTwoWhenTheFailureStackWouldPassItsLimit) {
  // The set can match the final a as well, so the loop cannot know where to stop and has to keep a
  // failure point for each byte it takes.
  search_pattern pattern("[ab]*a", 0);
  // For a limit of 10 the bound is 40 items: the capacity goes 5, 10, 20, 40 and, as 40 is still
  // allowed to double, 80. That holds 20 points of 4 items, one of them beyond the rounds, so 19
  // bytes fit. For 2000 the bound is 8000: 5120 doubles to 10240, which holds 2560 points, so 2559
  // bytes fit.
  struct limit_case {
    std::int32_t max_failures;
    std::int32_t longest_that_fits;  // rounds + 1 pushes of 4 items fill the last capacity
  } cases[] = {{2000, 2559}, {10, 19}};
  for (const limit_case& c : cases) {
    // The limit is a global that other tests rely on, so it is put back after each case. The check
    // inside is an EXPECT, because a failing ASSERT would return before the value is restored.
    std::int32_t saved = re_max_failures;
    re_max_failures = c.max_failures;
    for (std::int32_t size : {c.longest_that_fits, c.longest_that_fits + 1}) {
      // The only a is the last byte: the loop first runs over the whole subject, then gives back
      // one byte. One byte more than fits turns the result from a match into -2.
      std::string subject(static_cast<std::size_t>(size) - 1, 'b');
      subject += 'a';
      std::int32_t expected = size == c.longest_that_fits ? size : -2;
      EXPECT_EQ(re_match(&pattern.record, subject.data(), size, 0, nullptr), expected)
          << "limit " << c.max_failures << ", " << size << " bytes";
    }
    re_max_failures = saved;
  }
}

// The compiler gives no group instructions beyond group 255 and caps a group's inner count at
// 255: a loop around 300 groups saves and resets only groups that exist.
TEST(Matcher, KeepsGroupsBeyondTwoHundredAndFiftyFiveUnset) {
  // The outer group is number 1 and the 300 inner ones are 2 to 301. Since one round consumes 300
  // bytes, the 600 x bytes below make exactly two rounds before the y.
  std::string text = "\\(";
  for (int g = 0; g < 300; ++g) text += "\\(x\\)";
  text += "\\)*y";
  search_pattern pattern(text, 0);
  ASSERT_EQ(pattern.result, REG_OK);
  ASSERT_EQ(pattern.record.re_nsub, 301u);
  std::string subject = std::string(600, 'x') + "y";
  match_registers regs{0, nullptr, nullptr};
  ASSERT_EQ(re_match(&pattern.record, subject.data(), 601, 0, &regs), 601);
  // Here 301 + 2 exceeds the minimum of 30, so the first allocation already follows the number of
  // groups.
  ASSERT_EQ(regs.slot_count, 303u);
  // The second round of the loop: group 1 from 300, group g (2 to 255) at 300 + g - 2.
  EXPECT_EQ(regs.starts[1], 300);
  EXPECT_EQ(regs.ends[1], 600);
  EXPECT_EQ(regs.starts[2], 300);
  EXPECT_EQ(regs.ends[255], 554);
  // Slots 256 to 301 belong to groups that took part in the match but have no instructions to
  // record them; slot 302 is the additional one after the last group.
  for (std::uint32_t g = 256; g < 303; ++g) EXPECT_EQ(regs.starts[g], -1) << g;
  std::free(regs.starts);
  std::free(regs.ends);
}

TEST(Matcher, ReturnsMinusTwoForAnOpcodeBeyondTheSet) {
  // A hand-written program: match the one-byte literal a, then meet a value one past the last
  // opcode. On "ab" the literal succeeds and the bad byte is reached, giving -2; on "b" the
  // literal fails first, which is an ordinary -1.
  unsigned char code[] = {OP_EXACT, 1, 'a', OP_NOT_WORD_BOUNDARY + 1};
  compiled_pattern pattern{};
  pattern.code = code;
  pattern.code_length = sizeof code;
  EXPECT_EQ(re_match(&pattern, "ab", 2, 0, nullptr), -2);
  EXPECT_EQ(re_match(&pattern, "b", 1, 0, nullptr), -1) << "the damage is never reached";
}

// Damaged programs whose control comes back to where it was without consuming a byte and
// without a failure point more: each would run for ever.
TEST(Matcher, ReturnsMinusTwoForAJumpBackThatClosesNoLoop) {
  struct damaged {
    const char* what;
    std::vector<unsigned char> code;
  };
  // Jump distances are signed, low byte first, and count from the byte after them: FD FF is -3,
  // which leads from byte 3 back to byte 0. In the last program the sets at bytes 5 and 10 point
  // to bytes 3 and 18, the count fields of the loop's entry and of its jump. Both counts therefore
  // return to 3 in every round, and the loop never runs out.
  const damaged programs[] = {
      {"a jump to itself", {OP_JUMP, 0xFD, 0xFF}},
      {"a jump back onto an instruction that consumes nothing", {OP_NOP, OP_JUMP, 0xFC, 0xFF}},
      {"a failure jump to itself", {OP_FAIL_JUMP, 0xFD, 0xFF, OP_EXACT, 1, 'z'}},
      {"a loop whose exit lies inside it", {OP_FAIL_JUMP, 0, 0, OP_POP_JUMP, 0xFA, 0xFF}},
      {"a count set behind its own loop",
       {OP_COUNT_ENTER, 17, 0, 3, 0, OP_COUNT_SET, 0xFB, 0xFF, 3, 0, OP_COUNT_SET, 5, 0, 3, 0,
        OP_COUNT_JUMP, 0xEE, 0xFF, 3, 0}},
  };
  for (const damaged& d : programs) {
    // The record takes a pointer to writable bytes, so the const table entry is copied; the copy
    // has to live until the match is done.
    std::vector<unsigned char> code = d.code;
    compiled_pattern pattern{};
    pattern.code = code.data();
    pattern.code_length = static_cast<std::uint32_t>(code.size());
    EXPECT_EQ(re_match(&pattern, "a", 1, 0, nullptr), -2) << d.what;
  }
}

// Matching only reads the program: the bytes after any number of matches are the compiler's,
// and a loop end that may drop its round's failure point still runs in constant stack.
TEST(Matcher, NeverWritesIntoTheProgram) {
  // The patterns cover simple loops, group loops, intervals, nested intervals and a repeated
  // back-reference, the constructs whose state changes from round to round. That state has to be
  // kept outside the code bytes.
  const char* patterns[] = {"a*b", "a*a", "\\(a*\\)*b", "a\\{2,3\\}b", "\\(ab\\|a\\)\\{2\\}c",
                            "x\\(a\\{0,1\\}\\)\\{3\\}y", "\\(a\\)*\\1"};
  const char* subjects[] = {"", "aab", "aaab", "ababc", "xaay", "aaaa", "b"};
  for (const char* text : patterns) {
    search_pattern pattern(text, intervals);
    ASSERT_EQ(pattern.result, REG_OK) << text;
    // The copy is taken after the compile and before the first match, so any later difference can
    // only come from matching or searching.
    const std::vector<unsigned char> compiled(pattern.record.code,
                                              pattern.record.code + pattern.record.code_length);
    // Results are ignored here, as only the code bytes are of interest. The positions include size
    // itself, so the program is also started at the very end of each subject, the empty one
    // included.
    for (const char* subject : subjects) {
      auto size = static_cast<std::int32_t>(std::strlen(subject));
      for (std::int32_t pos = 0; pos <= size; ++pos)
        re_match(&pattern.record, subject, size, pos, nullptr);
      re_search(&pattern.record, subject, size, 0, size, nullptr);
    }
    EXPECT_EQ(std::vector<unsigned char>(pattern.record.code,
                                         pattern.record.code + pattern.record.code_length),
              compiled)
        << text;
  }

  // The loop's body cannot begin what follows it: its end drops its failure point each round,
  // so far more rounds than the failure limit allows points still match.
  search_pattern pattern("a*b", 0);
  std::int32_t saved = re_max_failures;
  // With this same limit the loop of [ab]*a gets through only 19 rounds. The 100000 rounds here
  // succeed because a cannot start the b that follows, which lets the loop discard its failure
  // point each time.
  re_max_failures = 10;
  std::string long_run(100000, 'a');
  long_run += 'b';
  EXPECT_EQ(re_match(&pattern.record, long_run.data(), static_cast<std::int32_t>(long_run.size()),
                     0, nullptr),
            static_cast<std::int32_t>(long_run.size()));
  re_max_failures = saved;
}

}  // namespace
