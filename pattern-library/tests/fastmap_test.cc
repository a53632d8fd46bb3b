// The fastmap of a program: the bytes that can begin a match, may_match_empty, double-byte
// sets, counted loops, the work stack's limit and damaged programs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "program_fixture.h"

namespace {

using namespace quillpat;
// Qualified: the C library declares functions and variables of the same names.
using quillpat::re_compile_fastmap;
using quillpat::re_max_failures;
using program_fixture::multibyte_kind;
using program_fixture::search_pattern;

// The entries of a fastmap as text: runs of set bytes ("a-c 0a"), in hex where not printable.
std::string entries_text(const unsigned char* fastmap) {
  std::string text;
  // The loop has no step of its own: an unset byte advances by one, and a run advances past its
  // last byte. With all bytes but 0x0a set, the text is "00-09 0b-ff".
  for (unsigned b = 0; b < 256;) {
    if (!fastmap[b]) {
      ++b;
      continue;
    }
    // The bound is tested before the entry is read, so a run that reaches 0xff ends there and does
    // not read past the 256 entries.
    unsigned last = b;
    while (last + 1 < 256 && fastmap[last + 1]) ++last;
    auto show = [](unsigned c) {
      // Room for two hex digits and the terminator.
      char cell[4];
      // The blank is shown as 20, not as itself, because a blank separates the runs in the text.
      if (c > 0x20 && c < 0x7F)
        std::snprintf(cell, sizeof cell, "%c", static_cast<char>(c));
      else
        std::snprintf(cell, sizeof cell, "%02x", c);
      return std::string(cell);
    };
    if (!text.empty()) text += ' ';
    text += show(b);
    if (last > b) text += "-" + show(last);
    b = last + 1;
  }
  return text;
}

// One pattern with the fastmap it must give. The entries are in the format of entries_text, and
// kind 0 selects no double-byte encoding.
struct fastmap_case {
  const char* what;
  std::int32_t kind;
  std::uint32_t syntax;
  std::string pattern;
  const char* entries;
  bool may_match_empty;
};

const fastmap_case fastmap_cases[] = {
    {"an empty program can only match empty", 0, 0, "", "", true},
    {"a literal gives its first byte", 0, 0, "ab", "a", false},
    {"a* then b gives both", 0, 0, "a*b", "a-b", false},
    {"a* alone may match empty", 0, 0, "a*", "a", true},
    {"a? alone may match empty", 0, 0, "a?", "a", true},
    {"alternatives give each first byte", 0, SYNTAX_PLAIN_BAR, "a|b", "a-b", false},
    {"anchors give nothing", 0, 0, "^a", "a", false},
    {"dot gives every byte but newline", 0, 0, ".", "00-09 0b-ff", false},
    {"dot gives newline too when it matches it", 0, SYNTAX_DOT_MATCHES_NEWLINE, ".", "00-ff",
     false},
    {"dot keeps the newline that another alternative gives", 0, 0, "\n\\|.", "00-ff", false},
    {"a reachable back-reference makes the map untrusted", 0, 0, "\\(a*\\)\\1x", "a", true},
    {"a back-reference behind a literal is never reached", 0, 0, "\\(a\\)\\1", "a", false},
    {"a set gives its members", 0, 0, "[b-dx]", "b-d x", false},
    {"a complemented set gives the others", 0, 0, "[^\x01-\xfe]", "00 ff", false},
    {"\\w gives the word bytes", 0, 0, "\\w", "0-9 A-Z _ a-z", false},
    {"\\W gives the others", 0, 0, "\\W", "00-/ :-@ [-^ ` {-ff", false},
    {"an optional interval goes on behind it", 0, SYNTAX_INTERVALS, "a\\{0,2\\}b", "a-b", false},
    {"a required interval ends at its body", 0, SYNTAX_INTERVALS, "a\\{1,2\\}b", "a", false},
    {"an empty loop goes on behind it", 0, 0, "\\(\\)*a", "a", false},
    {"a never-matching interval is jumped over", 0, SYNTAX_INTERVALS, "a\\{0\\}b", "b", false},
    {"an empty last alternative ends the program", 0, 0, "a\\|", "a", true},
    {"an interval of zero over nothing ends the program", 0, SYNTAX_POSIX_EXTENDED, "{0}", "",
     true},
    {"an interval of zero over nothing goes on into a loop", 0, SYNTAX_POSIX_EXTENDED, "{0}a*b",
     "a-b", false},
    {"a double-byte range gives the lead bytes of its ends", MB_KIND_SJIS, 0,
     "[\x88\x9F-\x89\x40]", "88-89", false},
    {"a range to lead byte 0xff gives 0xff", MB_KIND_SJIS, 0, "[\xFE\x40-\xFF\x40]", "fe-ff",
     false},
    {"[^a] gives every lead byte and the single bytes but a", MB_KIND_SJIS, 0, "[^a]",
     "00-` b-ff", false},
    {"a complemented range leaves out the lead bytes strictly inside it", MB_KIND_SJIS, 0,
     "[^\x88\x9F-\x8A\x40]", "00-88 8a-ff", false},
    {"a complemented set of single bytes leaves out no lead byte", MB_KIND_EUC, 0, "[^\x01-\x7f]",
     "00 80-ff", false},
    {"a double-byte literal gives its lead byte", MB_KIND_EUC, 0, "\xB0\xA1", "b0", false},
};

TEST(Fastmap, GivesTheBytesThatCanBeginAMatch) {
  for (const fastmap_case& c : fastmap_cases) {
    multibyte_kind kind(c.kind);
    // The last argument gives the record a fastmap; the fixture leaves it out by default.
    search_pattern pattern(c.pattern, c.syntax, nullptr, true);
    ASSERT_EQ(pattern.result, REG_OK) << c.what;
    // The map starts full and may_match_empty starts at the wrong value, so the call has to clear
    // and write both; stale contents cannot pass for a result.
    std::memset(pattern.fastmap, 1, sizeof pattern.fastmap);
    pattern.record.may_match_empty = !c.may_match_empty;
    EXPECT_EQ(re_compile_fastmap(&pattern.record), 0) << c.what;
    EXPECT_EQ(entries_text(pattern.fastmap), c.entries) << c.what;
    EXPECT_EQ(pattern.record.may_match_empty, c.may_match_empty) << c.what;
    EXPECT_EQ(pattern.record.fastmap_valid, 1) << c.what;
  }
}

// Nested optional groups push one branch each before the literal inside them (the outermost
// branch is the end of the program and is not pushed): the stack of 5 entries doubles while
// re_max_failures is at least its capacity.
TEST(Fastmap, ReturnsMinusTwoWhenTheWorkStackWouldPassItsLimit) {
  // With limit 2000 the capacity goes 5, 10 and so on to 1280, doubles once more to 2560, and
  // stops because 2560 exceeds 2000. With limit 4 the first 5 entries are already too many to
  // double; with limit 5 they double once, to 10.
  struct limit_case {
    std::int32_t max_failures;
    int pushes_that_fit;
  } cases[] = {{2000, 2560}, {4, 5}, {5, 10}};
  for (const limit_case& c : cases) {
    // The limit is process-wide, so it is put back after both sizes have been tried.
    std::int32_t saved = re_max_failures;
    re_max_failures = c.max_failures;
    // The largest count that fits and the next one pin the limit from both sides.
    for (int pushes : {c.pushes_that_fit, c.pushes_that_fit + 1}) {
      std::string text;
      // The bound is inclusive, giving one group more than the pushes wanted, because the
      // outermost group pushes nothing.
      for (int i = 0; i <= pushes; ++i) text += "\\(";
      text += "a";
      for (int i = 0; i <= pushes; ++i) text += "\\)?";
      search_pattern pattern(text, 0, nullptr, true);
      ASSERT_EQ(pattern.result, REG_OK);
      int expected = pushes == c.pushes_that_fit ? 0 : -2;
      EXPECT_EQ(re_compile_fastmap(&pattern.record), expected)
          << "limit " << c.max_failures << ", " << pushes << " pushes";
      // When the analysis gives up, the map must not be marked valid, since it may lack bytes that
      // can begin a match.
      EXPECT_EQ(pattern.record.fastmap_valid, expected == 0 ? 1 : 0);
    }
    re_max_failures = saved;
  }
}

TEST(Fastmap, ReturnsMinusTwoForAnOpcodeBeyondTheSet) {
  // The line anchor consumes nothing, so the scan goes on past it and reaches the opcode one above
  // the last valid one. After a literal the scan would have stopped before the damage.
  unsigned char code[] = {OP_LINE_START, OP_NOT_WORD_BOUNDARY + 1};
  unsigned char fastmap[256];
  compiled_pattern pattern{};
  // The program and the map are local arrays, so this record must not be given to regfree.
  pattern.code = code;
  pattern.code_length = sizeof code;
  pattern.fastmap = fastmap;
  EXPECT_EQ(re_compile_fastmap(&pattern), -2);
  EXPECT_EQ(pattern.fastmap_valid, 0);
}

// Damaged programs whose walk would come back to a branch it has already taken, for ever.
TEST(Fastmap, ReturnsMinusTwoForABranchThatLeadsBack) {
  struct damaged {
    const char* what;
    std::vector<unsigned char> code;
  };
  const damaged programs[] = {
      {"a failure jump to itself", {OP_FAIL_JUMP, 0xFD, 0xFF, OP_EXACT, 1, 'a'}},
      {"a jump back onto an instruction that consumes nothing",
       {OP_NOP, OP_FAIL_JUMP, 3, 0, OP_EXACT, 1, 'a', OP_JUMP, 0xF6, 0xFF}},
  };
  for (const damaged& d : programs) {
    std::vector<unsigned char> code = d.code;
    unsigned char fastmap[256];
    compiled_pattern pattern{};
    pattern.code = code.data();
    pattern.code_length = static_cast<std::uint32_t>(code.size());
    pattern.fastmap = fastmap;
    EXPECT_EQ(re_compile_fastmap(&pattern), -2) << d.what;
    EXPECT_EQ(pattern.fastmap_valid, 0) << d.what;
  }
}

TEST(Fastmap, DoesNothingWithoutAFastmap) {
  search_pattern pattern("a", 0);
  // A real analysis of this pattern would set the flag to 0, so the surviving 1 shows that none
  // took place.
  pattern.record.may_match_empty = 1;
  // The result is 0 although no map was made; fastmap_valid is what tells whether there is one to
  // use.
  EXPECT_EQ(re_compile_fastmap(&pattern.record), 0);
  EXPECT_EQ(pattern.record.may_match_empty, 1);
  EXPECT_EQ(pattern.record.fastmap_valid, 0);
}

}  // namespace

// A word test looks at the subject byte itself, the searcher's skip at its translation: under a
// map that turns a word byte into another kind of byte, the entry of the translation stands for
// it, and the search finds what trying every position finds.
TEST(Fastmap, GivesTheTranslationsOfTheBytesAWordTestTakes) {
  unsigned char map[256];
  for (unsigned b = 0; b < 256; ++b) map[b] = static_cast<unsigned char>(b);
  map[static_cast<unsigned char>('\n')] = 'a';  // a non-word byte seen as a word byte
  map[static_cast<unsigned char>('_')] = '-';   // and a word byte seen as a non-word one
  struct case_t {
    const char* pattern;
    const char* subject;
    std::int32_t found;
  } cases[] = {
      {"\\W", "ab\n", 2},
      {"\\w", "--_", 2},
  };
  for (const case_t& c : cases) {
    search_pattern pattern(c.pattern, 0, map, true);
    ASSERT_EQ(pattern.result, REG_OK) << c.pattern;
    const auto size = static_cast<std::int32_t>(std::strlen(c.subject));
    EXPECT_EQ(re_search(&pattern.record, c.subject, size, 0, size, nullptr), c.found) << c.pattern;
    EXPECT_EQ(re_search(&pattern.record, c.subject, size, size, -size, nullptr), c.found)
        << c.pattern << " backward";
  }
}
