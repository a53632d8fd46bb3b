// The searcher: which start positions it tries, forward and backward, in one or two parts,
// with and without a fastmap and translation, never a trail byte and never beyond stop.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "program_fixture.h"

namespace {

using namespace quillpat;
// Qualified: the C library declares functions and variables of the same names.
using quillpat::re_max_failures;
using quillpat::re_search;
using quillpat::re_search_2;
using program_fixture::multibyte_kind;
using program_fixture::search_2;
using program_fixture::search_pattern;

constexpr std::int32_t to_the_end = -1000;  // stop at the end of the subject

// The subject is part1 followed by part2, and positions count from the start of part1: with "ab"
// and "cd", position 2 is the "c". A negative range searches backward from start. An expected
// value of -1 means no match, and registers is then empty; otherwise it holds the match as
// "start-end".
struct search_case {
  const char* what;
  std::int32_t kind;
  std::string pattern;
  std::string part1;
  std::string part2;
  std::int32_t start;
  std::int32_t range;
  std::int32_t stop;
  std::int32_t expected;
  const char* registers;
};

// The range counts the further starts allowed after the first: "c" in "abc" from 0 with range 1
// tries 0 and 1, and so misses the match at 2. In the last row every byte could be a lead or a
// trail byte, so only pairing from the start of the part shows that characters begin at 0 and 2.
// Position 3 is then a trail byte, and the backward search answers 2.
const search_case search_cases[] = {
    {"range 0 tries only the start", 0, "b", "", "ab", 0, 0, to_the_end, -1, ""},
    {"range 0 at the match", 0, "b", "", "ab", 1, 0, to_the_end, 1, "1-2"},
    {"start at the end finds an empty match", 0, "a*", "", "ab", 2, 0, to_the_end, 2, "2-2"},
    {"start at the end finds nothing else", 0, "a", "", "ab", 2, 0, to_the_end, -1, ""},
    {"forward finds the first match", 0, "b+", "", "abbab", 0, 5, to_the_end, 1, "1-3"},
    {"a range past the end is cut", 0, "c", "", "abc", 0, 100, to_the_end, 2, "2-3"},
    {"a range that ends early stops there", 0, "c", "", "abc", 0, 1, to_the_end, -1, ""},
    {"a start outside the subject finds nothing", 0, "", "", "abc", 4, 0, to_the_end, -1, ""},
    {"a negative start finds nothing", 0, "", "", "abc", -1, 5, to_the_end, -1, ""},
    {"backward finds the last match", 0, "a", "", "abca", 4, -4, to_the_end, 3, "3-4"},
    {"backward reaches position 0", 0, "x", "", "xbc", 3, -3, to_the_end, 0, "0-1"},
    {"backward goes no further than 0", 0, "x", "", "abc", 3, -10, to_the_end, -1, ""},
    {"a pattern at the text start is tried at 0 only", 0, "\\`a", "", "aaaa", 0, 4, to_the_end,
     0, "0-1"},
    {"a pattern at the text start fails from elsewhere", 0, "\\`a", "", "aaaa", 3, 1, to_the_end,
     -1, ""},
    {"the second part is searched after the first", 0, "cd", "ab", "cd", 0, 4, to_the_end, 2,
     "2-4"},
    {"a match across the parts", 0, "bc", "ab", "cd", 0, 4, to_the_end, 1, "1-3"},
    {"backward into the first part", 0, "b", "ab", "cd", 4, -4, to_the_end, 1, "1-2"},
    {"no start beyond stop", 0, "\\'", "", "abc", 0, 3, 2, -1, ""},
    {"backward from beyond stop begins at stop", 0, "a*", "", "abc", 3, -3, 2, 2, "2-2"},
    {"backward entirely beyond stop finds nothing", 0, "a*", "", "abcd", 4, -1, 2, -1, ""},
    {"a trail byte is never tried forward", MB_KIND_SJIS, "A", "", "\x83\x41", 0, 2, to_the_end,
     -1, ""},
    {"a trail byte is never tried backward", MB_KIND_SJIS, "A", "", "\x83\x41", 2, -2,
     to_the_end, -1, ""},
    {"a single byte after a double-byte character is tried backward", MB_KIND_SJIS, "A", "",
     "\x83\x41\x41", 3, -3, to_the_end, 2, "2-3"},
    {"a single byte after a double-byte character is tried forward", MB_KIND_SJIS, "A", "",
     "\x83\x41\x41", 0, 3, to_the_end, 2, "2-3"},
    {"a run of lead bytes is counted from the start of its part", MB_KIND_EUC, "\xB1\xB1", "",
     "\xB0\xB0\xB1\xB1", 4, -4, to_the_end, 2, "2-4"},
};

TEST(Search, TriesTheStartPositionsOfItsRange) {
  // Both passes share one expected value per row, because a fastmap may save attempts but must not
  // change an answer.
  for (bool with_fastmap : {false, true}) {
    for (const search_case& c : search_cases) {
      // Declared before the pattern, so it is already in place when the pattern is compiled and is
      // destroyed only after it.
      multibyte_kind kind(c.kind);
      search_pattern pattern(c.pattern, 0, nullptr, with_fastmap);
      // A failed assertion leaves the whole test, so the remaining rows are not run; the
      // expectations below let the loop go on.
      ASSERT_EQ(pattern.result, REG_OK) << c.what;
      std::int32_t total = static_cast<std::int32_t>(c.part1.size() + c.part2.size());
      auto out = search_2(pattern, c.part1, c.part2, c.start, c.range,
                          c.stop == to_the_end ? total : c.stop);
      EXPECT_EQ(out.value, c.expected) << c.what << (with_fastmap ? " (fastmap)" : "");
      EXPECT_EQ(out.registers, c.registers) << c.what;
    }
  }
}

// As search_case, but without a stop, since these searches always run to the end of the subject,
// and without registers. With folding set, the pattern is compiled with the case-folding map.
struct fastmap_search_case {
  const char* what;
  std::int32_t kind;
  bool folding;
  std::string pattern;
  std::string part1;
  std::string part2;
  std::int32_t start;
  std::int32_t range;
  std::int32_t expected;
};

// The expected positions show where a skip must halt and where it must resume. In "cbcca" the
// pattern "ca" has its start byte at 0 and 2, but the match fails there and only 3 succeeds. In
// the bytes 83 41 41 the first 41 equals "A" but is a trail byte, so the answer is 2. An "x*" that
// may match empty must succeed at "b", although no match starts with that byte.
const fastmap_search_case fastmap_search_cases[] = {
    {"the skip finds one start byte", 0, false, "c", "", "abcabc", 0, 6, 2},
    {"the skip finds one of two start bytes", 0, false, "x\\|c", "", "abcx", 0, 4, 2},
    {"the skip finds one of many start bytes", 0, false, "[c-f]", "", "abfc", 0, 4, 2},
    {"the skip goes on after a failed match", 0, false, "ca", "", "cbcca", 0, 5, 3},
    {"the skip runs from the first part into the second", 0, false, "d", "abc", "xd", 0, 5, 4},
    {"the skip tries the end of the first part", 0, false, "cx", "abc", "xd", 0, 5, 2},
    {"the skip translates subject bytes", 0, true, "c", "", "ABC", 0, 3, 2},
    {"the skip takes a newline another path gives", 0, false, "\n\\|.", "", "\n", 0, 1, 0},
    {"the skip steps over a double-byte character", MB_KIND_SJIS, false, "A", "",
     "\x83\x41" "A", 0, 3, 2},
    {"the skip stops at a double-byte start byte", MB_KIND_SJIS, false, "\x83\x41", "",
     "A\x83\x41", 0, 3, 1},
    {"the skip never passes the range", MB_KIND_SJIS, false, "A", "", "x\x83\x41", 0, 1, -1},
    {"backward the fastmap rules out positions", 0, false, "b", "", "abcb", 4, -4, 3},
    {"backward the fastmap sees translated bytes", 0, true, "b", "", "aBc", 3, -3, 1},
    {"a pattern that cannot match empty is not tried at the end", 0, false, "a", "", "b", 1, 0,
     -1},
    {"a pattern that may match empty is tried everywhere", 0, false, "x*", "", "ab", 1, 1, 1},
};

TEST(Search, SkipsWithTheFastmapOnlyWhatCannotMatch) {
  // Declared outside the loop because the patterns are handed a pointer to its map, which has to
  // outlive them.
  program_fixture::case_folding_map folding;
  for (const fastmap_search_case& c : fastmap_search_cases) {
    multibyte_kind kind(c.kind);
    search_pattern pattern(c.pattern, 0, c.folding ? folding.map : nullptr, true);
    ASSERT_EQ(pattern.result, REG_OK) << c.what;
    std::int32_t total = static_cast<std::int32_t>(c.part1.size() + c.part2.size());
    EXPECT_EQ(search_2(pattern, c.part1, c.part2, c.start, c.range, total).value, c.expected)
        << c.what;
    // Checked after the search, so it also holds for rows that find nothing: the map must have
    // been computed and marked valid even then.
    EXPECT_EQ(pattern.record.fastmap_valid, 1) << c.what;
  }
}

// The skip looks for start bytes in several ways (memchr, eight bytes a step for a few bytes or
// one run of ASCII bytes, a table, the leading literal itself): each must stop where a search
// that tries every position (no fastmap) finds its match.
TEST(Search, FindsWithTheFastmapWhatASearchOfEveryPositionFinds) {
  const char* patterns[] = {"abc",      "a",    "x\\|c", "[a-d]",           "[0-9][0-9]*-",
                            "[a-z0-9]", "[^a]", "b*c",   "\\(a\\)\\1", "ab\\|ba",
                            "^a",       "^",    "^b*",   "a$",
                            "ab\\|cd\\|a0", "a-\\|b*\\|c", "bad\\|ba\\|b"};
  // Mostly bytes the patterns mention, so that matches and near misses are frequent, with capitals
  // that count differently under folding, bytes above 127, and a newline for the line anchors. The
  // array has no terminating zero, so sizeof gives exactly the number of choices.
  const char alphabet[] = {'a', 'b', 'c', 'd',    'A',    'C',    '0', '7',
                           '-', ' ', 'x', '\xE1', '\xB0', '\xB7', '\n'};
  program_fixture::case_folding_map folding;
  // The fixed seed yields the same sequence on each run, so a reported failure can be repeated.
  // Adding or reordering random() calls or patterns changes all the subjects that follow.
  std::mt19937 random(5);
  for (const char* text : patterns) {
    for (bool fold : {false, true}) {
      // The two patterns differ only in the fastmap, so any difference in their answers comes from
      // the skip.
      search_pattern with(text, 0, fold ? folding.map : nullptr, true);
      search_pattern without(text, 0, fold ? folding.map : nullptr, false);
      // Line anchors at newlines or only at the ends, alike in both.
      bool newline_anchors = random() % 2 == 0;
      with.record.newline_anchors = newline_anchors;
      without.record.newline_anchors = newline_anchors;
      ASSERT_EQ(with.result, REG_OK) << text;
      for (int round = 0; round < 300; ++round) {
        std::string subject;
        // Lengths run from 0 to 39, so empty subjects occur too.
        for (unsigned n = random() % 40; n > 0; --n)
          subject += alphabet[random() % sizeof alphabet];
        auto size = static_cast<std::int32_t>(subject.size());
        // The modulus is size + 1, which makes the end itself a possible start and keeps the
        // division valid for an empty subject, where the start is 0.
        std::int32_t start = static_cast<std::int32_t>(random() % (subject.size() + 1));
        std::int32_t range = static_cast<std::int32_t>(random() % (subject.size() + 1));
        // About a third of the ranges run backward. No range is trimmed to fit, so many reach past
        // either end of the subject and test the cut as well.
        if (random() % 3 == 0) range = -range;
        // Usually 0, which puts the whole subject in the second part. Otherwise the cut falls
        // anywhere from 0 to size, so either part may be empty and a match may straddle the two.
        std::size_t split = random() % 4 == 0 ? random() % (subject.size() + 1) : 0;
        std::string part1 = subject.substr(0, split);
        std::string part2 = subject.substr(split);
        // The search without a fastmap supplies the expected answer, so no table of results is
        // needed.
        auto expected = search_2(without, part1, part2, start, range, size);
        auto found = search_2(with, part1, part2, start, range, size);
        EXPECT_EQ(found.value, expected.value)
            << text << (fold ? " folded" : "") << " in \"" << subject << "\" split " << split
            << " from " << start << " range " << range;
        EXPECT_EQ(found.registers, expected.registers) << text;
      }
    }
  }
}

// Every start lies beyond a negative stop; backward, the fastmap must not read the byte before
// the subject for it (the sanitizers see that read).
TEST(Search, FindsNothingBeforeANegativeStop) {
  // The subject does contain a "b" at position 1, so the -1 results below come from the stop and
  // not from a missing match.
  search_pattern pattern("b", 0, nullptr, true);
  program_fixture::subject_part subject("abc");
  EXPECT_EQ(re_search_2(&pattern.record, nullptr, 0, subject.data(), 3, 3, -5, nullptr, -1), -1);
  EXPECT_EQ(re_search_2(&pattern.record, nullptr, 0, subject.data(), 3, 0, 3, nullptr, -1), -1);
}

// The first search fills the map, and the zeroed entry then acts as a probe. While the map is
// marked valid the zero persists and hides the match at 1; once the mark is cleared, the next
// search computes the map afresh and finds it again.
TEST(Search, ComputesTheFastmapOnceAndAgainAfterRecompiling) {
  search_pattern pattern("b", 0, nullptr, true);
  EXPECT_EQ(re_search(&pattern.record, "ab", 2, 0, 2, nullptr), 1);
  EXPECT_EQ(pattern.fastmap[static_cast<unsigned char>('b')], 1);
  // A map the caller changed is used as it stands while it is marked valid.
  pattern.fastmap[static_cast<unsigned char>('b')] = 0;
  EXPECT_EQ(re_search(&pattern.record, "ab", 2, 0, 2, nullptr), -1);
  pattern.record.fastmap_valid = 0;
  EXPECT_EQ(re_search(&pattern.record, "ab", 2, 0, 2, nullptr), 1);
}

// The skip's analysis of the fastmap and char_map is kept between searches: a caller who
// changes either in place, behind the same pointers, must still be skipped by what they hold.
TEST(Search, SkipsByAFastmapAndCharMapChangedInPlace) {
  program_fixture::case_folding_map folding;
  search_pattern pattern("[bcBC]", 0, folding.map, true);
  // This first search has to come before the changes: it computes the fastmap and gives the skip
  // an analysis that could go stale.
  EXPECT_EQ(re_search(&pattern.record, "aBc", 3, 0, 3, nullptr), 1);
  // The "B" at position 1 is looked up as its translation "b", so clearing that one entry rules it
  // out and the search moves on to the "c" at 2. The map stays marked valid, so the entry is not
  // restored.
  pattern.fastmap[static_cast<unsigned char>('b')] = 0;
  EXPECT_EQ(re_search(&pattern.record, "aBc", 3, 0, 3, nullptr), 2);
  // a now reads as c, to the skip as to the matcher.
  folding.map[static_cast<unsigned char>('a')] = 'c';
  EXPECT_EQ(re_search(&pattern.record, "aBc", 3, 0, 3, nullptr), 0);
  folding.map[static_cast<unsigned char>('a')] = 'a';
  // Undoing the translation must be noticed as well: position 0 drops out again, and "b" is still
  // cleared, which leaves 2.
  EXPECT_EQ(re_search(&pattern.record, "aBc", 3, 0, 3, nullptr), 2);
}

TEST(Search, PassesOnTheFailuresOfTheFastmapAndTheMatcher) {
  // The limit is a global shared with other tests, so it is put back at the end. The checks in
  // between are expectations, not assertions, so that a failing one cannot skip the restore.
  std::int32_t saved = re_max_failures;
  re_max_failures = 4;
  search_pattern nested("\\(\\(\\(\\(\\(\\(\\(a\\)?\\)?\\)?\\)?\\)?\\)?\\)?", 0, nullptr, true);
  // The subject "a" would match, so -2 reports a failure distinct from the -1 of no match. The
  // fastmap must stay marked invalid, or later searches would rely on an incomplete map.
  EXPECT_EQ(re_search(&nested.record, "a", 1, 0, 1, nullptr), -2);
  EXPECT_EQ(nested.record.fastmap_valid, 0);
  search_pattern loop("[ab]*a", 0, nullptr, true);
  // The loop can take all 100 bytes and must keep places to back up to for the final "a", far more
  // than the limit of 4 allows.
  std::string subject(100, 'a');
  program_fixture::fast_paths_off matcher_alone;
  EXPECT_EQ(re_search(&loop.record, subject.data(), 100, 0, 100, nullptr), -2);
  re_max_failures = saved;
}

}  // namespace
