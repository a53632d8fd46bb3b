// The searcher's fast paths against the matcher alone: each path, on by itself and all together,
// gives the answer and registers of a search with no fastmap and every fast path off (which
// tries every position), unless that search gives up (-2); and the required-literal check and
// the alternatives' literals on cases worked out by hand.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "program_fixture.h"

namespace {

using namespace quillpat;
using program_fixture::case_folding_map;
using program_fixture::fast_paths_off;
using program_fixture::multibyte_kind;
using program_fixture::search_2;
using program_fixture::search_pattern;

// Stands for a stop at the end of the subject. It is negative so that it cannot be mistaken for a
// real stop, and the test replaces it by the combined length of both parts.
constexpr std::int32_t to_the_end = -1000;

// One search with its answer worked out by hand. Positions count through part1 and on into part2
// as if they were joined: abc split as za and bc is found at 1.
struct literal_case {
  const char* shows;
  std::int32_t kind;
  const char* pattern;
  bool fold;
  std::string part1, part2;
  // Starts are tried from start to start + range, both included, and downwards when range is
  // negative: start 6 with range -3 tries 6, 5, 4 and 3. A match must end at or before stop, so
  // "the of" is found with stop 6 and not with stop 5.
  std::int32_t start, range, stop;
  std::int32_t expected;
};

// Literals have to stand one behind the other without sharing bytes. For ab.*bc in "abc", ab takes
// 0 and 1, so bc would have to begin at 2 or later, but it begins at 1. Only what each match must
// contain counts as required: for \(ab\)*c a lone c is enough.
const literal_case literal_cases[] = {
    {"a line without the required byte", 0, "[0-9][0-9]*-[0-9]", false, "", "12 34 56", 0, 8,
     to_the_end, -1},
    {"with it", 0, "[0-9][0-9]*-[0-9]", false, "", "ab 12-3", 0, 7, to_the_end, 3},
    {"the required byte only before the range", 0, "[0-9]*-[0-9]", false, "", "-1 22", 2, 3,
     to_the_end, -1},
    {"the literals in the wrong order", 0, "the.*of.*and", false, "", "and of the", 0, 10,
     to_the_end, -1},
    {"the literals in order", 0, "the.*of.*and", false, "", "the of and", 0, 10, to_the_end, 0},
    {"a literal that overlaps the one before is not behind it", 0, "ab.*bc", false, "", "abc", 0,
     3, to_the_end, -1},
    {"the last literal beyond stop", 0, "the.*of", false, "", "the of", 0, 6, 5, -1},
    {"the last literal just within stop", 0, "the.*of", false, "", "the of", 0, 6, 6, 0},
    {"folded: the subject in upper case", 0, "which", true, "", "Is it WHICH?", 0, 12,
     to_the_end, 6},
    {"folded: a near miss", 0, "which", true, "", "WHICk which", 0, 5, to_the_end, -1},
    {"a literal across the two parts", 0, "x*abc", false, "za", "bc", 0, 4, to_the_end, 1},
    {"a literal all in the first part", 0, "x*abc", false, "abc", "zz", 0, 5, to_the_end, 0},
    {"backward: the literal behind the start is within reach", 0, "a[0-9]*-", false, "",
     "xa12-", 5, -5, to_the_end, 1},
    {"backward: nothing from the lowest start on", 0, "a[0-9]*-", false, "", "a-xa12", 6, -3,
     to_the_end, -1},
    {"a literal inside a loop is not required", 0, "\\(ab\\)*c", false, "", "c", 0, 1,
     to_the_end, 0},
    {"nor one in an alternative", 0, "ab\\|c", false, "", "c", 0, 1, to_the_end, 0},
    {"nor an optional one", 0, "x?y", false, "", "y", 0, 1, to_the_end, 0},
    {"double-byte: a literal behind a double-byte character", MB_KIND_SJIS, "\x83\x41-", false,
     "", "A\x83\x41-", 0, 4, to_the_end, 1},
    {"double-byte: its trail byte alone is not the character", MB_KIND_SJIS, "\x83\x41", false,
     "", "AA-\x41", 0, 4, to_the_end, -1},
    {"alternatives: the first place one of them stands", 0, "about\\|which\\|the", false, "",
     "a wh ab th which", 0, 16, to_the_end, 11},
    {"alternatives: none stands", 0, "about\\|which", false, "", "abou whic wh", 0, 12,
     to_the_end, -1},
    {"alternatives: one cut off by stop", 0, "about\\|which", false, "", "xx which", 0, 8, 7,
     -1},
    {"alternatives: one beyond the range of starts", 0, "about\\|which", false, "", "xx which",
     0, 1, to_the_end, -1},
    {"alternatives: one-byte ones too", 0, "q\\|which", false, "", "whiq", 0, 4, to_the_end,
     3},
    {"alternatives: backward, the last", 0, "ab\\|cd", false, "", "ab cd ab", 8, -8,
     to_the_end, 6},
    {"alternatives: across the two parts", 0, "ab\\|cd", false, "xa", "bcd", 0, 5, to_the_end,
     1},
};

TEST(RequiredLiterals, NoStartCanMatchWithoutThemAndTheAnswerIsTheMatchers) {
  case_folding_map folding;
  for (const literal_case& c : literal_cases) {
    multibyte_kind kind(c.kind);
    const std::int32_t stop =
        c.stop == to_the_end ? static_cast<std::int32_t>(c.part1.size() + c.part2.size()) : c.stop;
    search_pattern pattern(c.pattern, 0, c.fold ? folding.map : nullptr, true);
    ASSERT_EQ(pattern.result, REG_OK) << c.shows;
    // This search has to come before fast_paths_off is constructed below, or it would no longer
    // use the fast paths it is meant to test.
    EXPECT_EQ(search_2(pattern, c.part1, c.part2, c.start, c.range, stop).value, c.expected)
        << c.shows;
    // Lives to the end of the loop body, so the paths are off for the slow search alone and the
    // next row begins afresh.
    fast_paths_off alone;
    // The same pattern compiled again without a fastmap, so that neither a skip table nor a fast
    // path stands between the search and the matcher. Holding both searches to one expected value
    // also checks the hand-worked answer.
    search_pattern slow(c.pattern, 0, c.fold ? folding.map : nullptr, false);
    EXPECT_EQ(search_2(slow, c.part1, c.part2, c.start, c.range, stop).value, c.expected)
        << c.shows << " (the matcher alone)";
  }
}

// A fast path may answer where the matcher gives up, and only there: \(a*\)*b over a's and no b
// exhausts the matcher's budget, the check answers at once.
TEST(RequiredLiterals, AnswerWhereTheMatcherGivesUp) {
  search_pattern pattern("\\(\\(a*\\)*\\)*b", 0, nullptr, true);
  // Thirty a's give the nested loops a vast number of ways to divide the run among themselves, and
  // the missing b makes each of them fail. That same missing b is what the required-literal check
  // sees without running the matcher.
  const std::string subject = std::string(30, 'a') + "M";
  EXPECT_EQ(search_2(pattern, "", subject, 0, 31, 31).value, -1);
  fast_paths_off alone;
  // -2 means the search gave up, which is different from -1, no match. The same compiled pattern
  // serves both searches, so the switch is the only thing that differs.
  EXPECT_EQ(search_2(pattern, "", subject, 0, 31, 31).value, -2);
}

// Patterns from pieces that make literals, loops, alternatives, groups, anchors and
// back-references; subjects from the bytes that they use.
const char* const pieces[] = {"a",   "b",     "ab",   "the",  "-",     "x*",   "a*",  ".*",
                              "[0-9]", "[a-c]*", "\\(",  "\\)",  "\\|",   "^",    "$",   "\\1",
                              "b\\{1,2\\}", "\\(ab\\)*", "[^a]", "A",    " ",     "\\w",  "c+",
                              "\\{2\\}", "\\<", "\\?", "ba", "[ab]b*", "\\(a\\|b\\)"};
// The last two bytes form one double-byte character under MB_KIND_SJIS when they fall side by side
// and are two single bytes otherwise. The newline gives line anchors something to match at inside
// the subject.
const char subject_bytes[] = {'a', 'b', 'c', 'A', 'B', '-', ' ', '0', '7', 't', 'h', 'e',
                              '\n', 'x', '\x83', '\x41'};

// One fast path (or all of them) on, against the matcher alone.
struct path_choice {
  const char* name;
  unsigned on;
};
const path_choice choices[] = {
    {"required literals", FAST_PATH_REQUIRED_LITERALS},
    {"start bytes", FAST_PATH_START_BYTES},
    {"line starts", FAST_PATH_LINE_STARTS},
    {"alternatives", FAST_PATH_ALTERNATIVES},
    {"all", FAST_PATH_ALL},
};

TEST(FastPaths, EachGivesTheMatchersAnswerOverRandomPatternsAndSubjects) {
  case_folding_map folding;
  // The seed is fixed, so each run draws the same sequence and a failure can be repeated. Adding,
  // removing or reordering a draw changes every case after it.
  std::mt19937 random(20);
  int compared = 0;
  for (int p = 0; p < 1500; ++p) {
    std::string text;
    // One to five pieces are joined without regard to balance, so a text may have an open group
    // without its close; those that do not compile are skipped below.
    for (unsigned n = 1 + random() % 5; n > 0; --n) text += pieces[random() % std::size(pieces)];
    const bool fold = random() % 4 == 0;
    multibyte_kind kind(random() % 5 == 0 ? MB_KIND_SJIS : MB_KIND_NONE);
    const bool newline_anchors = random() % 2 == 0;
    search_pattern fast(text, 0, fold ? folding.map : nullptr, true);
    search_pattern slow(text, 0, fold ? folding.map : nullptr, false);
    if (fast.result != REG_OK) continue;
    // Both records get the same value. If they differed, ^ and $ could match at different places
    // and the answers would differ for a reason unrelated to the fast paths.
    fast.record.newline_anchors = newline_anchors;
    slow.record.newline_anchors = newline_anchors;
    for (int round = 0; round < 20; ++round) {
      std::string subject;
      for (unsigned n = random() % 30; n > 0; --n)
        subject += subject_bytes[random() % std::size(subject_bytes)];
      const auto size = static_cast<std::int32_t>(subject.size());
      const std::int32_t start = static_cast<std::int32_t>(random() % (subject.size() + 1));
      // The range is drawn without regard to start, so start + range may lie beyond either end of
      // the subject: size 10, start 8 and range 7 reach for 15. Both searches have to treat such a
      // range alike.
      std::int32_t range = static_cast<std::int32_t>(random() % (subject.size() + 1));
      if (random() % 3 == 0) range = -range;
      const std::int32_t stop =
          random() % 4 == 0 ? static_cast<std::int32_t>(random() % (subject.size() + 1)) : size;
      // About two times in three the split is 0 and the whole subject is in the second part;
      // otherwise a literal or a double-byte character may lie across the boundary.
      const std::size_t split = random() % 3 == 0 ? random() % (subject.size() + 1) : 0;
      const std::string part1 = subject.substr(0, split), part2 = subject.substr(split);
      program_fixture::outcome expected{};
      {
        // The inner block ends the switch-off before the fast searches start; expected is declared
        // outside it so that the answer outlives the block.
        fast_paths_off alone;
        expected = search_2(slow, part1, part2, start, range, stop);
      }
      // When the matcher gives up there is no answer to compare with, and a fast path may rightly
      // have one.
      if (expected.value == -2) continue;
      for (const path_choice& choice : choices) {
        // The object takes the paths to turn off, so the choice is inverted: one path on leaves
        // the others masked out, and for "all" the mask is 0 and nothing is turned off.
        fast_paths_off others(FAST_PATH_ALL & ~choice.on);
        auto found = search_2(fast, part1, part2, start, range, stop);
        const std::string where = text + (fold ? " folded" : "") + " in \"" + subject +
                                  "\" split " + std::to_string(split) + " from " +
                                  std::to_string(start) + " range " + std::to_string(range) +
                                  " stop " + std::to_string(stop) + ", " + choice.name;
        EXPECT_EQ(found.value, expected.value) << where;
        // A path that skips to the right start could still leave wrong group positions, which the
        // return value alone would not show.
        EXPECT_EQ(found.registers, expected.registers) << where;
        ++compared;
      }
    }
  }
  // Guards against a test that passes by skipping. At most 1500 * 20 * 5 = 150000 comparisons are
  // possible, so a third of them must really have been made despite the patterns that fail to
  // compile and the searches that give up.
  EXPECT_GT(compared, 50000);
}

}  // namespace
