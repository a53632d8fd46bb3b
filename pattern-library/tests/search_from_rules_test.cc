// Searching and matching through the public interface only, with expected values worked out by
// hand from the rules of the matcher, the searcher and the POSIX interface. The C library's
// <regex.h> is included after quillpat.h on purpose: its names must not change quillpat's.
#include "quillpat.h"

#include <regex.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// Runs tables of patterns and subjects through quillpat's public calls and compares the answers
// with hand-worked values. A typical test builds a pattern object, which compiles under a scoped
// syntax word, puts the subject into parts of exact size and calls a match or search function,
// often with and without a fastmap and in both directions. The POSIX tests go through regcomp and
// regexec instead. The syntax word, the failure limit and the multibyte kind are shared by all
// calls, so small scope objects set them and put them back. Pattern and register objects own
// malloc storage that the library may replace.
static_assert(REG_EXTENDED == quillpat::REG_EXTENDED && REG_ICASE == quillpat::REG_ICASE);
static_assert(REG_NEWLINE == quillpat::REG_NEWLINE && REG_NOSUB == quillpat::REG_NOSUB);
// Rows further down pass the unqualified names of <regex.h> to quillpat's regcomp and regexec, so
// both sets of values have to agree. A difference stops the build here instead of showing up as a
// wrong flag in some row.
static_assert(REG_NOTBOL == quillpat::REG_NOTBOL && REG_NOTEOL == quillpat::REG_NOTEOL);
static_assert(REG_NOMATCH == quillpat::REG_NOMATCH && REG_EPAREN == quillpat::REG_EPAREN);

namespace {

using quillpat::compiled_pattern;
using quillpat::match_registers;
using namespace std::string_literals;

// Under syntax word 0 the rows group with \( \) and alternate with \|. BAR makes a plain |
// alternate, and INTERVALS makes \{m,n\} a count; a row adds them where its pattern needs them.
constexpr std::uint32_t BAR = quillpat::SYNTAX_PLAIN_BAR;
constexpr std::uint32_t INTERVALS = quillpat::SYNTAX_INTERVALS;

// re_compile_pattern takes no syntax argument but reads the word set by re_set_syntax. That call
// returns the previous word, which the destructor puts back, also when an ASSERT leaves the test
// early.
struct syntax_scope {
  std::uint32_t previous;
  explicit syntax_scope(std::uint32_t syntax) : previous(quillpat::re_set_syntax(syntax)) {}
  ~syntax_scope() { quillpat::re_set_syntax(previous); }
};

// The old limit is saved by the member initializer, before the constructor's body overwrites it. A
// test may assign re_max_failures again while the object lives; the destructor still brings back
// the value from before the scope.
struct failure_limit {
  std::int32_t previous = quillpat::re_max_failures;
  explicit failure_limit(std::int32_t limit) { quillpat::re_max_failures = limit; }
  ~failure_limit() { quillpat::re_max_failures = previous; }
};

// Must be alive while a pattern is compiled as well as while it is searched, since both depend on
// the lead-byte table. The destructor goes back to single bytes, not to the kind that was set
// before, so these scopes are not meant to be nested.
struct kind_scope {
  explicit kind_scope(std::int32_t kind) { quillpat::mbcinit(kind); }
  ~kind_scope() { quillpat::mbcinit(quillpat::MB_KIND_NONE); }
};

// A pattern compiled by re_compile_pattern, with a fastmap (from malloc, as regfree releases it)
// when asked for and a case-folding char_map when asked for.
struct pattern {
  // Zeroed first, so the compiler starts with no storage, and regfree in the destructor has only
  // null or malloc pointers to release.
  compiled_pattern record{};
  const char* error;
  pattern(std::string_view text, std::uint32_t syntax, bool with_fastmap = true,
          bool fold_case = false) {
    if (with_fastmap) record.fastmap = static_cast<unsigned char*>(std::malloc(256));
    if (fold_case) {
      // Has to be in the record before re_compile_pattern runs, because the pattern is folded
      // through it too. The map sends 'B' (66) to 'b' (98) and leaves every byte outside A to Z as
      // it is.
      record.char_map = static_cast<unsigned char*>(std::malloc(256));
      for (unsigned b = 0; b < 256; ++b)
        record.char_map[b] = static_cast<unsigned char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
    }
    // Needed only while compiling: the finished program no longer depends on the syntax word, so
    // the old one is back before the caller searches.
    syntax_scope scope(syntax);
    error = quillpat::re_compile_pattern(text.data(), static_cast<std::int32_t>(text.size()),
                                         &record);
  }
  ~pattern() { quillpat::regfree(&record); }
  pattern(const pattern&) = delete;
  pattern& operator=(const pattern&) = delete;
};

// Registers that the library allocates (ARRAYS_NONE) or the test hands over, freed at the end.
struct registers {
  // Empty arrays with slot_count 0 suit both ARRAYS_NONE and ARRAYS_GROWABLE. Because the
  // destructor calls free, arrays handed in must come from malloc; tests with arrays on the stack
  // use a bare match_registers instead.
  match_registers regs{};
  ~registers() {
    std::free(regs.starts);
    std::free(regs.ends);
  }
  // "0-3 1-2 _" for slots 0 to slots - 1, "_" where a slot is (-1, -1).
  std::string text(std::uint32_t slots) const {
    std::string out;
    // Stops at slot_count as well, so asking for more slots than there are gives a shorter text,
    // and a comparison fails instead of reading past the arrays.
    for (std::uint32_t s = 0; s < slots && s < regs.slot_count; ++s) {
      if (!out.empty()) out += ' ';
      if (regs.starts[s] == -1 && regs.ends[s] == -1)
        out += '_';
      else
        out += std::to_string(regs.starts[s]) + "-" + std::to_string(regs.ends[s]);
    }
    return out;
  }
};

// A subject part in a block of exactly its size, so that a sanitizer sees a read past it.
struct part {
  std::vector<char> bytes;
  explicit part(std::string_view text) : bytes(text.begin(), text.end()) {}
  // An empty part hands over a null pointer with size 0. Splits at either end of a subject
  // therefore also check that the library copes with a missing part.
  const char* data() const { return bytes.empty() ? nullptr : bytes.data(); }
  std::int32_t size() const { return static_cast<std::int32_t>(bytes.size()); }
};

std::string visible(std::string_view text) {
  std::string out;
  // Reading the bytes as unsigned keeps 0x83 from becoming negative, so it prints as \x83. Four
  // characters and the terminator fit the buffer of 8.
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

std::int32_t size_of(std::string_view s) { return static_cast<std::int32_t>(s.size()); }

// ---- Searches over a subject split at every position ------------------------------------------

struct split_case {
  std::uint32_t syntax;
  std::string_view pattern;
  // A std::string, not a view of a literal, so that rows written with the s suffix can hold a NUL:
  // "\0a"s has two bytes, whereas a view made from the bare literal would be empty.
  std::string subject;
  std::int32_t forward;         // re_search_2 from 0 over the whole subject
  std::string_view regs;        // the registers of that match, slots 0 to re_nsub
  // The highest start at which the pattern matches, which often differs from forward: a* on "baaa"
  // matches empty at 0 going forward and empty at 4 going backward.
  std::int32_t backward;        // re_search_2 from the end down to 0
  const char* shows;
  bool fold_case = false;       // compiled with a char_map folding upper to lower case
};

// Groups keep the values of the last round that set them. For \(\(a\)\|b\)* on "ab", round one
// takes a and sets groups 1 and 2 to 0-1; round two takes b and sets only group 1, to 1-2. That
// gives "0-2 1-2 0-1". Backward, the first position tried is 2, where zero rounds match, so the
// answer is 2.
const split_case split_cases[] = {
    {0, "x.*y.*z", "x-y-z-", 0, "0-5", 0, "a match runs across the seam"},
    {0, "\\(ab\\)\\1", "cabab", 1, "1-5 1-3", 1, "a back-reference compares across the seam"},
    {0, "\\<b", "ab b", 3, "3-4", 3, "word start looks at the byte before the seam"},
    {0, "b\\>", "ab bb", 1, "1-2", 4, "word end: a blank follows, or the end of the subject"},
    {0, "\\bx", "axx x", 4, "4-5", 4, "a boundary needs a change of word-ness"},
    {0, "\\Bx", "x ax", 3, "3-4", 3, "the start of the subject is a boundary"},
    {0, "^b", "a\nb", 2, "2-3", 2, "a line start after a newline in the other part"},
    {0, "a$", "a\nba", 0, "0-1", 3, "a line end before a newline in the other part"},
    {0, "\\(a\\|ab\\)\\(c\\|bcd\\)", "abcd", 0, "0-4 0-1 1-4", 0,
     "the longest way through wins, not the first alternative"},
    {BAR, "a|ab", "ab", 0, "0-2", 0, "the longer alternative reaches the end"},
    {BAR, "a|ab", "abc", 0, "0-2", 0, "a longer later match is kept though it ends before stop"},
    {0, "\\(a\\)b\\|a\\(b\\)", "abc", 0, "0-2 0-1 _", 0,
     "a tie keeps the first match found and its groups"},
    {0, "\\(a\\)\\|\\(ab\\)", "abc", 0, "0-2 _ 0-2", 0,
     "the group of the shorter alternative is undone"},
    {0, "\\(\\(a\\)\\|b\\)*", "ab", 0, "0-2 1-2 0-1", 2,
     "an inner group keeps its position from an earlier round"},
    {0, "\\(ab\\)*", "ababx", 0, "0-4 2-4", 5, "a repeated group reports its last round"},
    {0, "\\(a\\(b\\)\\)*c", "ababc", 0, "0-5 2-4 3-4", 4, "nested groups in a loop"},
    {0, "\\(a*\\)*b", "b", 0, "0-1 0-0", 0, "an empty round of the group"},
    {0, "\\(a*\\)*b", "ab", 0, "0-2 0-1", 1, "the empty second round is undone"},
    {0, "a\\(x\\)*b", "ab", 0, "0-2 _", 0, "a group that took no part"},
    {0, "\\(a\\)\\|b\\1", "bab", 1, "1-2 1-2", 1,
     "a back-reference to a group that took no part fails"},
    {0, "\\(\\)\\1*x", "ax", 1, "1-2 1-1", 1, "a loop over an empty back-reference ends"},
    {INTERVALS, "a\\{0\\}*b", "ab", 1, "1-2", 1, "a loop over a body that never matches ends"},
    {0, "\n\\|.", "\n", 0, "0-1", 0, "newline is a first byte although . excludes it"},
    {0, "a*", "baaa", 0, "0-0", 4, "an empty match at the start, and at the end"},
    {0, "\\`a", "aa", 0, "0-1", 0, "text start, tried backward as well"},
    {0, "a\\'", "aa", 1, "1-2", 1, "text end is the end of the second part"},
    {0, "x*", "", 0, "0-0", 0, "an empty subject"},
    {0, "q", "abc", -1, "", -1, "no match anywhere"},
    {0, "\\(\\)*x", "ax", 1, "1-2 1-1", 1, "a loop around an empty group ends"},
    {0, "\\(a\\|\\)*b", "aab", 0, "0-3 1-2", 2, "the empty last round of a group is undone"},
    {0, "x*\\(x\\)", "xxx", 0, "0-3 2-3", 2, "a loop gives back what a group behind it needs"},
    {0, "[^x]*$", "a\nbx", 0, "0-1", 4, "a set loop gives back a newline to $"},
    {0, "[ab]*b", "abab", 0, "0-4", 3, "a set loop gives back its last byte"},
    {0, "\\w+", "  ab_9 ", 2, "2-6", 5, "word bytes"},
    {INTERVALS, "a\\{2,3\\}", "baaaa", 1, "1-4", 3, "a bounded count, used again and again"},
    {INTERVALS, "\\(ab\\)\\{2\\}", "xababab", 1, "1-5 3-5", 3, "a counted group"},
    {INTERVALS, "a\\{1,2\\}b", "aaab", 1, "1-4", 2, "a count that backtracks"},
    {INTERVALS, "\\(a\\{2\\}\\)\\{2\\}", "aaaaa", 0, "0-4 2-4", 1, "nested counts"},
    {quillpat::SYNTAX_DOT_NOT_NUL, ".", "\0a"s, 1, "1-2", 1, ". skips a NUL byte"},
    {0, ".", "\0a"s, 0, "0-1", 1, ". takes a NUL byte by default"},
    {0, "abc", "xxabcx", 2, "2-5", 2, "a literal across the seam"},
    {0, "abc", "abcabc", 0, "0-3", 3, "a literal found first and last"},
    {0, "abc\\|bcd", "xbcdabc", 1, "1-4", 4, "literal alternatives: the first start wins"},
    {0, "abc.*", "ababc-", 2, "2-6", 2, "a leading literal and a loop"},
    {0, "ABC", "xabcx", 1, "1-4", 1, "a folded literal", true},
    {0, "\\(ab\\)\\1", "cABab", 1, "1-5 1-3", 1, "a folded back-reference", true},
    {0, "x.*Y", "X-y-", 0, "0-3", 0, "folded bytes on both sides of the seam", true},
    {0, "\\<B", "ab b", 3, "3-4", 3, "a folded word start", true},
};

// A subject of n bytes is cut at each k from 0 to n, which puts the seam inside every literal,
// loop, group and anchor context in turn. The expected values do not mention k: positions count
// over both parts together, so the answer must not move with the cut.
TEST(SearchAcrossParts, GivesTheSameAnswerWhereverTheSubjectIsSplit) {
  for (const auto& row : split_cases) {
    for (bool with_fastmap : {true, false}) {
      pattern p(row.pattern, row.syntax, with_fastmap, row.fold_case);
      ASSERT_EQ(p.error, nullptr) << visible(row.pattern);
      const std::int32_t n = size_of(row.subject);
      for (std::int32_t k = 0; k <= n; ++k) {
        const std::string_view subject = row.subject;
        part one(subject.substr(0, k)), two(subject.substr(k));
        const std::string where = visible(row.pattern) + " in \"" + visible(row.subject) +
                                  "\" split at " + std::to_string(k) +
                                  (with_fastmap ? "" : " without fastmap") + ": " + row.shows;
        registers r;
        EXPECT_EQ(quillpat::re_search_2(&p.record, one.data(), one.size(), two.data(),
                                        two.size(), 0, n, &r.regs, n),
                  row.forward)
            << where;
        // The library allocates the arrays only when something matched; without a match there is
        // no slot 0 to read below.
        if (row.forward >= 0) {
          EXPECT_EQ(r.text(p.record.re_nsub + 1), row.regs) << where;
          // The search above has already switched the record to ARRAYS_GROWABLE, so this match
          // gets empty arrays in that mode and has to grow them from slot_count 0. Matching at the
          // start that the search found must give the same length and the same groups.
          registers m;
          const std::int32_t length = r.regs.ends[0] - r.regs.starts[0];
          EXPECT_EQ(quillpat::re_match_2(&p.record, one.data(), one.size(), two.data(),
                                         two.size(), row.forward, &m.regs, n),
                    length)
              << where;
          EXPECT_EQ(m.text(p.record.re_nsub + 1), row.regs) << where;
        }
        // Starts at n and goes down to 0, so position n itself is tried first and can give an
        // empty match. Null registers ask for the position alone.
        EXPECT_EQ(quillpat::re_search_2(&p.record, one.data(), one.size(), two.data(),
                                        two.size(), n, -n, nullptr, n),
                  row.backward)
            << where << " (backward)";
      }
    }
  }
}

// ---- Matching at one position, stop and pos ------------------------------------------------------

struct match_case {
  std::uint32_t syntax;
  std::string_view pattern;
  std::string_view subject;
  // Positions count from the start of the subject. stop is where reading ends for the match, not
  // where the subject ends, and the anchors in the rows depend on that difference.
  std::int32_t pos, stop;
  // The length of the match, so 0 is a success with an empty match and -1 means no match.
  std::int32_t expected;
  const char* shows;
};

// stop limits what is consumed but not what an anchor looks at. With a$ on "a\nb" and stop 1, the
// match ends at 1 and the newline beyond stop makes it a line end, so the result is 1. On "ab"
// with the same stop the next byte is b, and the result is -1.
const match_case match_cases[] = {
    {0, "a*", "aaa", 0, 3, 3, "a loop takes all it can"},
    {0, "a*", "", 0, 0, 0, "an empty match"},
    {0, "a*ab", "aaab", 0, 4, 4, "backtracking into the loop"},
    {0, "a*", "aaa", 0, 2, 2, "stop ends the match"},
    {0, "a\\'", "ab", 0, 1, -1, "text end is not at stop"},
    {0, "a\\'", "a", 0, 1, 1, "text end at the end of the subject"},
    {0, "a$", "ab", 0, 1, -1, "line end is not at stop"},
    {0, "a$", "a\nb", 0, 1, 1, "line end at stop when a newline follows"},
    {0, "", "abc", 3, 3, 0, "an empty match at the end"},
    {0, "", "abc", 4, 4, -1, "pos past the subject"},
    {0, "", "abc", -1, 3, -1, "pos below 0"},
    {0, "", "abc", 2, 1, -1, "pos past stop"},
    {0, "b", "abc", 1, 1, -1, "nothing to read at stop"},
};

TEST(MatchAtOnePosition, FollowsPosAndStop) {
  for (const auto& row : match_cases) {
    pattern p(row.pattern, row.syntax);
    ASSERT_EQ(p.error, nullptr);
    part s(row.subject);
    EXPECT_EQ(quillpat::re_match_2(&p.record, s.data(), s.size(), nullptr, 0, row.pos, nullptr,
                                   row.stop),
              row.expected)
        << visible(row.pattern) << " in \"" << visible(row.subject) << "\" at " << row.pos
        << " stop " << row.stop << ": " << row.shows;
  }
}

// abc begins at 2. Range 1 from 0 tries starts 0 and 1 and misses it, range 2 reaches it; from 5,
// range -3 tries 5, 4, 3 and 2, while -2 ends at 3. The range limits starts only: from 2 with
// range 0 the match still runs on to 5.
TEST(SearchAcrossParts, KeepsToTheRangeWhereverTheSubjectIsSplit) {
  struct {
    std::int32_t start, range, expected;
  } const rows[] = {{0, 1, -1}, {0, 2, 2}, {2, 0, 2}, {3, 3, -1}, {5, -3, 2}, {5, -2, -1}};
  for (bool with_fastmap : {true, false}) {
    pattern p("abc", 0, with_fastmap);
    const std::string_view subject = "xxabcx";
    for (std::int32_t k = 0; k <= 6; ++k) {
      part one(subject.substr(0, k)), two(subject.substr(k));
      for (const auto& row : rows)
        EXPECT_EQ(quillpat::re_search_2(&p.record, one.data(), one.size(), two.data(),
                                        two.size(), row.start, row.range, nullptr, 6),
                  row.expected)
            << "split at " << k << " from " << row.start << " range " << row.range
            << (with_fastmap ? "" : " without fastmap");
    }
  }
}

// The pattern is empty and would match at position 0, so a result of -1 here comes from the
// negative size and not from the pattern.
TEST(MatchAtOnePosition, NegativeSizesFindNothing) {
  pattern empty("", 0);
  EXPECT_EQ(quillpat::re_match_2(&empty.record, "abc", -1, nullptr, 0, 0, nullptr, 0), -1);
  EXPECT_EQ(quillpat::re_match_2(&empty.record, "abc", 3, "d", -1, 0, nullptr, 0), -1);
  EXPECT_EQ(quillpat::re_search(&empty.record, "abc", -1, 0, 1, nullptr), -1);
}

// The subject is "abc" over two parts and stop is 1. c lies at 2, past stop. b lies at 1, a
// permitted start, but no byte may be read there. A backward search from 2 passes over the start
// beyond stop instead of giving up, and so still finds a at 0.
TEST(SearchAcrossParts, NeverTriesAStartBeyondStop) {
  pattern c("c", 0), b("b", 0), a("a", 0), empty("", 0);
  part one("ab"), two("c");
  EXPECT_EQ(quillpat::re_search_2(&c.record, one.data(), 2, two.data(), 1, 0, 3, nullptr, 1), -1);
  EXPECT_EQ(quillpat::re_search_2(&b.record, one.data(), 2, two.data(), 1, 2, -2, nullptr, 1), -1);
  EXPECT_EQ(quillpat::re_search_2(&a.record, one.data(), 2, two.data(), 1, 2, -2, nullptr, 1), 0);
  // Even an empty match is refused at 2 and 3, both beyond stop; the same pattern is accepted at 0
  // in the next check.
  EXPECT_EQ(quillpat::re_search_2(&empty.record, one.data(), 2, two.data(), 1, 2, 1, nullptr, 1),
            -1);
  EXPECT_EQ(quillpat::re_search_2(&empty.record, one.data(), 2, two.data(), 1, 0, 3, nullptr, 1),
            0);
}

// ---- re_search: start and range --------------------------------------------------------------

struct range_case {
  std::string_view pattern;
  std::string_view subject;
  // A range of r tries the start and up to |r| further positions, towards the end when r is
  // positive and towards 0 when it is negative.
  std::int32_t start, range;
  std::int32_t expected;
  const char* shows;
};

// From 2 with range 1 the starts are 2 and 3, and b is found at 3. A range that leaves the subject
// is cut to fit, as with 100 or -100, but a start outside 0 to the subject's size finds nothing.
// Start 4 in "abcb" is still inside: only an empty match is possible there.
const range_case range_cases[] = {
    {"b", "abcb", 0, 4, 1, "forward over everything"},
    {"b", "abcb", 2, 2, 3, "forward from the middle"},
    {"b", "abcb", 0, 1, 1, "range 1 tries two positions"},
    {"b", "abcb", 2, 1, 3, "range 1 from the middle"},
    {"b", "abcb", 0, 0, -1, "range 0 tries only the start"},
    {"b", "abcb", 1, 0, 1, "range 0 at a match"},
    {"b", "abcb", 0, 100, 1, "a range past the end is cut"},
    {"b", "abcb", 3, -3, 3, "backward finds the nearest start"},
    {"b", "abcb", 2, -2, 1, "backward from the middle"},
    {"b", "abcb", 2, -1, 1, "range -1 tries two positions"},
    {"b", "abcb", 4, -4, 3, "backward from the end"},
    {"b", "abcb", 4, -1, 3, "backward from the end, one step"},
    {"b", "abcb", 0, -1, -1, "backward never goes below 0"},
    {"a", "abcb", 3, -100, 0, "a range below 0 is cut"},
    {"a", "abcb", 1, 3, -1, "the match lies before the start"},
    {"a", "bbb", 3, -3, -1, "backward over everything, nothing found"},
    {"b", "abcb", 4, 0, -1, "at the end only an empty match can be found"},
    {"x*", "abcb", 4, 0, 4, "an empty match at the end"},
    {"x*", "abcb", 4, -4, 4, "backward, an empty match at once"},
    {"x*", "abcb", 2, 5, 2, "an empty match at the start"},
    {"b", "abcb", 5, 0, -1, "start past the end"},
    {"b", "abcb", 5, -5, -1, "start past the end, backward"},
    {"b", "abcb", -1, 5, -1, "start below 0"},
    {"\\`a", "aaa", 0, 3, 0, "text start is found at 0"},
    {"\\`a", "aaa", 1, 2, -1, "text start searched from 1"},
    {"\\`a", "aaa", 2, -2, 0, "text start searched backward"},
    {"\\`b", "ab", 0, 2, -1, "text start: position 1 is not the start"},
};

TEST(SearchOnePart, TriesThePositionsOfStartAndRange) {
  for (const auto& row : range_cases) {
    // The fastmap may only skip starts that cannot match, so each row must give the same answer
    // without it.
    for (bool with_fastmap : {true, false}) {
      pattern p(row.pattern, 0, with_fastmap);
      ASSERT_EQ(p.error, nullptr);
      part s(row.subject);
      EXPECT_EQ(quillpat::re_search(&p.record, s.data(), s.size(), row.start, row.range, nullptr),
                row.expected)
          << visible(row.pattern) << " in \"" << row.subject << "\" from " << row.start
          << " range " << row.range << (with_fastmap ? "" : " without fastmap") << ": "
          << row.shows;
    }
  }
}

// ---- Registers in each mode -------------------------------------------------------------------

TEST(Registers, ArraysNoneAllocatesAtLeastThirtySlotsAndBecomesGrowable) {
  // Two groups need 3 slots and one behind them, 4 in all, which is below the minimum of 30. The
  // slots past the last group must hold -1, not whatever malloc returned.
  pattern p("\\(a\\)\\(b\\)", 0);
  ASSERT_EQ(p.record.register_mode, quillpat::ARRAYS_NONE);
  registers r;
  part s("xab");
  ASSERT_EQ(quillpat::re_search(&p.record, s.data(), 3, 0, 3, &r.regs), 1);
  EXPECT_EQ(r.regs.slot_count, 30u);
  EXPECT_EQ(r.text(3), "1-3 1-2 2-3");
  for (std::uint32_t slot = 3; slot < 30; ++slot) {
    EXPECT_EQ(r.regs.starts[slot], -1) << slot;
    EXPECT_EQ(r.regs.ends[slot], -1) << slot;
  }
  EXPECT_EQ(p.record.register_mode, quillpat::ARRAYS_GROWABLE);

  // Thirty groups need 31 slots and one behind them: 32.
  std::string many;
  // One group more than the minimum allocation has room for, so the size now follows from the
  // pattern. Group 30 takes the last a, at 29, and slot 31 is the spare one.
  for (int g = 0; g < 30; ++g) many += "\\(a\\)";
  pattern wide(many, 0);
  registers w;
  std::string thirty(30, 'a');
  ASSERT_EQ(quillpat::re_match(&wide.record, thirty.data(), 30, 0, &w.regs), 30);
  EXPECT_EQ(w.regs.slot_count, 32u);
  EXPECT_EQ(w.regs.starts[30], 29);
  EXPECT_EQ(w.regs.starts[31], -1);
}

TEST(Registers, GrowableArraysAreEnlargedWhenTooSmallAndKeptOtherwise) {
  pattern p("\\(a\\)\\(b\\)\\(c\\)", 0);
  registers r;
  // From malloc because the library may enlarge the arrays in growable mode and the registers
  // object frees whatever pointers it ends up with. After the match below, starts and ends may be
  // stale, so the test reads only through r.regs.
  auto* starts = static_cast<quillpat::regoff_t*>(std::malloc(2 * sizeof(quillpat::regoff_t)));
  auto* ends = static_cast<quillpat::regoff_t*>(std::malloc(2 * sizeof(quillpat::regoff_t)));
  quillpat::re_set_registers(&p.record, &r.regs, 2, starts, ends);
  EXPECT_EQ(p.record.register_mode, quillpat::ARRAYS_GROWABLE);
  EXPECT_EQ(r.regs.slot_count, 2u);
  EXPECT_EQ(r.regs.starts, starts);
  part s("abc");
  ASSERT_EQ(quillpat::re_match(&p.record, s.data(), 3, 0, &r.regs), 3);
  // Three groups need 4 slots and one behind them, so the arrays grow from 2 to 5 slots and the
  // spare one reads as unset.
  EXPECT_EQ(r.regs.slot_count, 5u);
  EXPECT_EQ(r.text(5), "0-3 0-1 1-2 2-3 _");

  // Ten slots are more than the 5 needed, so the count stays 10 and slots 4 to 9 are filled with
  // -1.
  registers big;
  auto* s10 = static_cast<quillpat::regoff_t*>(std::malloc(10 * sizeof(quillpat::regoff_t)));
  auto* e10 = static_cast<quillpat::regoff_t*>(std::malloc(10 * sizeof(quillpat::regoff_t)));
  quillpat::re_set_registers(&p.record, &big.regs, 10, s10, e10);
  ASSERT_EQ(quillpat::re_match(&p.record, s.data(), 3, 0, &big.regs), 3);
  EXPECT_EQ(big.regs.slot_count, 10u);
  EXPECT_EQ(big.text(10), "0-3 0-1 1-2 2-3 _ _ _ _ _ _");

  registers none;
  // A value other than 0, so that the check below sees re_set_registers reset it. A count of 0
  // hands over no arrays and puts the record back to ARRAYS_NONE.
  none.regs.slot_count = 7;
  quillpat::re_set_registers(&p.record, &none.regs, 0, nullptr, nullptr);
  EXPECT_EQ(p.record.register_mode, quillpat::ARRAYS_NONE);
  EXPECT_EQ(none.regs.slot_count, 0u);
  EXPECT_EQ(none.regs.starts, nullptr);
  EXPECT_EQ(none.regs.ends, nullptr);
}

TEST(Registers, FixedArraysAreFilledAsFarAsTheyGo) {
  pattern p("\\(a\\)\\(b\\)\\(c\\)", 0);
  // Set after compiling, since re_compile_pattern resets the mode. Fixed arrays may live on the
  // stack: the library fills them but neither grows nor replaces them.
  p.record.register_mode = quillpat::ARRAYS_FIXED;
  quillpat::regoff_t starts[6], ends[6];
  // 77 is no position or unset mark that a match on "abc" could write, so a slot still holding it
  // was not touched.
  for (int i = 0; i < 6; ++i) starts[i] = ends[i] = 77;
  match_registers two{2, starts, ends};
  part s("abc");
  ASSERT_EQ(quillpat::re_match(&p.record, s.data(), 3, 0, &two), 3);
  EXPECT_EQ(two.slot_count, 2u);
  EXPECT_EQ(starts[0], 0);
  EXPECT_EQ(ends[1], 1);
  EXPECT_EQ(starts[2], 77) << "a slot beyond slot_count was written";

  // Same arrays with a larger count: slots 0 to 3 get the match and its three groups, and 4 and 5
  // are set to -1. In the first call, groups 2 and 3 were simply left out.
  match_registers six{6, starts, ends};
  ASSERT_EQ(quillpat::re_match(&p.record, s.data(), 3, 0, &six), 3);
  EXPECT_EQ(starts[3], 2);
  EXPECT_EQ(starts[4], -1);
  EXPECT_EQ(ends[5], -1);
  EXPECT_EQ(p.record.register_mode, quillpat::ARRAYS_FIXED);
}

// Group 255 is the last whose position is recorded, at 254-255. Groups 256 to 300 still count in
// re_nsub and still get slots, hence 300 + 2 = 302, but they read -1 although each of them matched
// an a.
TEST(Registers, GroupsBeyond255AreCountedButNeverSet) {
  std::string text;
  for (int g = 0; g < 300; ++g) text += "\\(a\\)";
  pattern p(text, 0);
  ASSERT_EQ(p.error, nullptr);
  ASSERT_EQ(p.record.re_nsub, 300u);
  registers r;
  std::string subject(300, 'a');
  ASSERT_EQ(quillpat::re_match(&p.record, subject.data(), 300, 0, &r.regs), 300);
  ASSERT_EQ(r.regs.slot_count, 302u);
  EXPECT_EQ(r.regs.starts[255], 254);
  EXPECT_EQ(r.regs.ends[255], 255);
  for (std::uint32_t slot = 256; slot < 302; ++slot) EXPECT_EQ(r.regs.starts[slot], -1) << slot;
}

TEST(Registers, RecompilingResetsTheRegisterModeAndNoGroups) {
  pattern p("\\(a\\)", 0);
  // Each field is given a value that the compile has to change, so a field left alone would show
  // below. Code that wants no_groups or a register mode must therefore set it after compiling, as
  // the neighbouring tests do.
  p.record.no_groups = 1;
  p.record.register_mode = quillpat::ARRAYS_FIXED;
  p.record.newline_anchors = 0;
  ASSERT_EQ(quillpat::re_compile_pattern("b", 1, &p.record), nullptr);
  EXPECT_EQ(p.record.no_groups, 0);
  EXPECT_EQ(p.record.register_mode, quillpat::ARRAYS_NONE);
  EXPECT_EQ(p.record.newline_anchors, 1);
  EXPECT_EQ(p.record.re_nsub, 0u);
}

// The search still reports its position, 0, while both arrays keep their 77. no_groups takes
// precedence over the register mode and over the registers passed in.
TEST(Registers, NoGroupsLeavesThemUntouched) {
  pattern p("\\(a\\)", 0);
  p.record.no_groups = 1;
  quillpat::regoff_t starts[2] = {77, 77}, ends[2] = {77, 77};
  match_registers regs{2, starts, ends};
  p.record.register_mode = quillpat::ARRAYS_FIXED;
  part s("a");
  EXPECT_EQ(quillpat::re_search(&p.record, s.data(), 1, 0, 1, &regs), 0);
  EXPECT_EQ(starts[0], 77);
  EXPECT_EQ(ends[1], 77);
}

// ---- The failure limit -----------------------------------------------------------------------

TEST(FailureLimit, ABacktrackingStackOverItsLimitGivesMinusTwo) {
  // .*x pushes one failure point of 4 items per byte (the loop cannot drop it: x may follow any
  // byte). With re_max_failures 10 the stack may grow while its capacity is at most 4 * 10
  // items: 5, 10, 20, 40, 80, so 20 points fit and the 21st gives -2.
  pattern p(".*x", 0, false);
  failure_limit limit(10);
  // The loop pushes a point at each position it reaches, the end included: 19 bytes need 20
  // points, which just fit the 80 items, and 20 bytes need 21.
  std::string nineteen(19, 'a'), twenty(20, 'a');
  EXPECT_EQ(quillpat::re_match(&p.record, nineteen.data(), 19, 0, nullptr), -1);
  EXPECT_EQ(quillpat::re_match(&p.record, twenty.data(), 20, 0, nullptr), -2);
  // The search returns the -2 of its first start. Had it gone on to start 1, with 19 bytes left,
  // the answer would have been a plain -1.
  EXPECT_EQ(quillpat::re_search(&p.record, twenty.data(), 20, 0, 20, nullptr), -2);

  // The registers are left as they were when the stack runs over.
  quillpat::regoff_t starts[1] = {77}, ends[1] = {77};
  match_registers fixed{1, starts, ends};
  p.record.register_mode = quillpat::ARRAYS_FIXED;
  EXPECT_EQ(quillpat::re_match(&p.record, twenty.data(), 20, 0, &fixed), -2);
  EXPECT_EQ(starts[0], 77);
  EXPECT_EQ(ends[0], 77);

  // The limit is compared unsigned: -1 means no limit; 0 still lets the first point in.
  quillpat::re_max_failures = -1;
  EXPECT_EQ(quillpat::re_match(&p.record, twenty.data(), 20, 0, nullptr), -1);
  quillpat::re_max_failures = 0;
  EXPECT_EQ(quillpat::re_match(&p.record, "", 0, 0, nullptr), -1);
  // With limit 0 the initial 5 items cannot grow and hold one point of 4 items. The empty subject
  // needs one point and fails normally; "a" needs a second.
  EXPECT_EQ(quillpat::re_match(&p.record, "a", 1, 0, nullptr), -2);

  // Lowering the limit step by step reaches -2 for a subject that the default handles.
  std::string subject(300, 'a');
  subject += 'x';
  bool reached = false;
  for (std::int32_t failures = 2000; failures >= 0 && !reached; failures /= 2) {
    quillpat::re_max_failures = failures;
    const std::int32_t r = quillpat::re_match(&p.record, subject.data(), size_of(subject), 0,
                                              nullptr);
    if (failures == 2000) {
      EXPECT_EQ(r, 301);
    }
    ASSERT_TRUE(r == 301 || r == -2) << failures << ": " << r;
    reached = r == -2;
    // 0 / 2 is 0 again, so the loop's own condition would not end it.
    if (failures == 0) break;
  }
  EXPECT_TRUE(reached);
}

// 101 bytes need far more than the 20 points that limit 10 allows. regexec turns the matcher's -2
// into REG_ESPACE, which a caller must not take for "no match"; with a higher limit the same
// compiled pattern succeeds.
TEST(FailureLimit, RegexecReportsMinusTwoAsOutOfSpace) {
  quillpat::regex_t re{};
  ASSERT_EQ(quillpat::regcomp(&re, ".*x", 0), 0);
  failure_limit limit(10);
  std::string subject(100, 'a');
  subject += 'x';
  EXPECT_EQ(quillpat::regexec(&re, subject.c_str(), 0, nullptr, 0), quillpat::REG_ESPACE);
  quillpat::re_max_failures = 2000;
  EXPECT_EQ(quillpat::regexec(&re, subject.c_str(), 0, nullptr, 0), 0);
  quillpat::regfree(&re);
}

// No time is measured: a search that backtracks without bound would show as a test that does not
// end. Running out of failure points is as acceptable here as an answer, so all three results
// pass.
TEST(FailureLimit, HostilePatternsAnswerPromptly) {
  std::string as(10000, 'a');
  std::string eqs(10000, '=');
  for (auto [text, subject] : {std::pair{"\\(a*\\)*b", &as}, std::pair{".*.*=.*", &eqs}}) {
    pattern p(text, 0);
    const std::int32_t r =
        quillpat::re_search(&p.record, subject->data(), size_of(*subject), 0, 10000, nullptr);
    EXPECT_TRUE(r == 0 || r == -1 || r == -2) << text << ": " << r;
  }
}

// ---- The fastmap ------------------------------------------------------------------------------

struct fastmap_case {
  std::int32_t kind;
  std::uint32_t syntax;
  std::string_view pattern;
  std::string_view entries;  // the bytes whose entry is 1; "all" and "all but" spelled out below
  bool all_but;              // entries lists the bytes whose entry is 0 instead
  bool may_match_empty;
  const char* shows;
};

constexpr std::string_view WORD_BYTES =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_";

// may_match_empty also covers maps that cannot be relied on, such as the one after a
// back-reference. For the Shift-JIS set [^\x88\x40-\x8A\x40], lead bytes 0x88 and 0x8A still begin
// characters outside the range, since the range covers only some of their trail bytes. Every
// character led by 0x89 lies inside it, so only 0x89 is left out.
const fastmap_case fastmap_cases[] = {
    {0, 0, "", "", false, true, "an empty program"},
    {0, 0, "a", "a", false, false, "a literal gives its first byte"},
    {0, 0, "abc", "a", false, false, "only the first byte of a literal"},
    {0, 0, "a*b", "ab", false, false, "a loop and what follows it"},
    {0, 0, "a*", "a", false, true, "a loop alone can match empty"},
    {0, 0, "a?", "a", false, true, "an optional literal"},
    {0, 0, "a\\?", "a", false, false, "backslash-? is a literal ? in the default syntax"},
    {0, 0, "a+", "a", false, false, "one or more"},
    {0, BAR, "a|b", "ab", false, false, "both alternatives"},
    {0, 0, "^a", "a", false, false, "anchors contribute nothing"},
    {0, 0, "\\`a\\|\\bc", "ac", false, false, "assertions contribute nothing"},
    {0, 0, ".", "\n", true, false, ". without newline"},
    {0, quillpat::SYNTAX_DOT_MATCHES_NEWLINE, ".", "", true, false, ". with newline"},
    {0, 0, "\n\\|.", "", true, false, "newline set by one path stays"},
    {0, 0, ".\\|\n", "", true, false, "newline set after . stays"},
    {0, 0, "\\(a*\\)\\1b", "a", false, true, "a back-reference makes the map untrusted"},
    {0, 0, "[a-c]", "abc", false, false, "a set gives its members"},
    {0, 0, "[^a]", "a", true, false, "a complemented set"},
    {0, 0, "x\\w", "x", false, false, "only the first instruction counts"},
    {0, 0, "\\(\\)b", "b", false, false, "an empty group is passed over"},
    {0, INTERVALS, "a\\{2,3\\}", "a", false, false, "an interval with a lower bound"},
    {0, INTERVALS, "a\\{0,3\\}b", "ab", false, false, "an interval that may be skipped"},
    {0, INTERVALS, "a\\{0\\}", "", false, true, "an interval that never matches"},
    {0, INTERVALS, "a\\{0\\}*b", "b", false, false, "a loop over a body that never matches"},
    {0, 0, "\\w", WORD_BYTES, false, false, "word bytes"},
    {0, 0, "\\W", WORD_BYTES, true, false, "bytes that are not word bytes"},
    {0, quillpat::SYNTAX_DOT_MATCHES_NEWLINE | BAR, "a*|.", "", true, true,
     ". after an empty path ends the walk with every entry"},
    {quillpat::MB_KIND_SJIS, 0, "[^\x88\x40-\x8A\x40]", "\x89", true, false,
     "a complemented range leaves out the lead bytes strictly inside it"},
    {quillpat::MB_KIND_SJIS, 0, "[\x88\x40-\x88\x50]", "\x88", false, false,
     "a range within one lead byte"},
    {quillpat::MB_KIND_SJIS, 0, "[\x88\x9F-\x89\x40]", "\x88\x89", false, false,
     "a double-byte range gives its lead bytes"},
    {quillpat::MB_KIND_SJIS, 0, "[^a]", "a", true, false,
     "a complemented set gives every lead byte"},
    {quillpat::MB_KIND_SJIS, 0, "\x83\x41", "\x83", false, false,
     "a double-byte literal gives its lead byte"},
};

TEST(Fastmap, HoldsTheBytesThatCanBeginAMatch) {
  for (const auto& row : fastmap_cases) {
    // Declared before the pattern, so the kind is set for compiling and for the fastmap walk, and
    // reset after the pattern is released.
    kind_scope kind(row.kind);
    pattern p(row.pattern, row.syntax);
    ASSERT_EQ(p.error, nullptr) << visible(row.pattern);
    ASSERT_EQ(quillpat::re_compile_fastmap(&p.record), 0) << visible(row.pattern);
    EXPECT_EQ(p.record.fastmap_valid, 1) << visible(row.pattern);
    bool listed[256] = {};
    for (unsigned char c : row.entries) listed[c] = true;
    std::string wrong;
    for (unsigned b = 0; b < 256; ++b) {
      // Differing from all_but turns the list round: with entries "a" and all_but true, byte a is
      // listed and expected 0, and b is not listed and expected 1.
      const bool expected = listed[b] != row.all_but;
      // Wrong bytes are collected rather than reported singly, so one message shows the whole
      // difference of a row.
      if ((p.record.fastmap[b] != 0) != expected) wrong += visible(std::string(1, char(b)));
    }
    EXPECT_EQ(wrong, "") << visible(row.pattern) << ": " << row.shows;
    EXPECT_EQ(p.record.may_match_empty, row.may_match_empty ? 1 : 0)
        << visible(row.pattern) << ": " << row.shows;
  }
}

// The range ends at the highest byte value, where a counter one byte wide would wrap to 0.
// Checking all 256 entries shows a missing 0xFF as well as stray entries at the low end.
TEST(Fastmap, ARangeEndingInLeadByteFFEndsTheWalk) {
  kind_scope kind(quillpat::MB_KIND_SJIS);
  pattern p("[\xE0\x40-\xFF\x40]", 0);
  ASSERT_EQ(p.error, nullptr);
  ASSERT_EQ(quillpat::re_compile_fastmap(&p.record), 0);
  for (unsigned b = 0; b < 256; ++b)
    EXPECT_EQ(p.record.fastmap[b], b >= 0xE0 ? 1 : 0) << b;
}

TEST(Fastmap, TooManyPendingBranchesGiveMinusTwoAndAreComputedAgainLater) {
  // Seven nested loops leave six branch targets pending before the first literal: more than
  // the initial five, which a limit of 4 does not let grow.
  pattern p("\\(\\(\\(\\(\\(\\(\\(x*\\)*\\)*\\)*\\)*\\)*\\)*\\)*y", 0);
  ASSERT_EQ(p.error, nullptr);
  part s("--xy");
  {
    // The limit applies to the fastmap walk as well as to matching. The failed walk leaves
    // fastmap_valid at 0, and the search, which computes a missing map itself, passes on the -2.
    failure_limit limit(4);
    EXPECT_EQ(quillpat::re_compile_fastmap(&p.record), -2);
    EXPECT_EQ(p.record.fastmap_valid, 0);
    EXPECT_EQ(quillpat::re_search(&p.record, s.data(), 4, 0, 4, nullptr), -2);
  }
  // With the usual limit back, the search sees fastmap_valid 0 and computes the map again. It can
  // then skip both dashes, and it finds x at 2.
  EXPECT_EQ(quillpat::re_search(&p.record, s.data(), 4, 0, 4, nullptr), 2);
  EXPECT_EQ(p.record.fastmap_valid, 1);
  EXPECT_EQ(p.record.fastmap[unsigned{'x'}], 1);
  EXPECT_EQ(p.record.fastmap[unsigned{'y'}], 1);
  EXPECT_EQ(p.record.fastmap[unsigned{'-'}], 0);
}

// ---- A damaged program -------------------------------------------------------------------------

TEST(DamagedProgram, AnUnknownOpcodeGivesMinusTwo) {
  for (unsigned char op : {static_cast<unsigned char>(29), static_cast<unsigned char>(0xFF)}) {
    compiled_pattern p{};
    // Built by hand because the compiler does not emit such a program. The block comes from malloc
    // since regfree releases it at the end of the round.
    p.code = static_cast<unsigned char*>(std::malloc(4));
    p.code[0] = 1;  // OP_EXACT "a", then the bad opcode
    p.code[1] = 1;
    p.code[2] = 'a';
    p.code[3] = op;
    p.code_capacity = 4;
    p.code_length = 4;
    // Begins with a so that the matcher gets past the valid literal and reaches the bad opcode
    // behind it.
    part s("ab");
    EXPECT_EQ(quillpat::re_match(&p, s.data(), 2, 0, nullptr), -2) << int(op);
    EXPECT_EQ(quillpat::re_search(&p, s.data(), 2, 0, 2, nullptr), -2) << int(op);
    // Now the program is the bad opcode alone, which the fastmap walk meets at once. The earlier
    // calls had no fastmap and so tested the matcher; from here the search fails while preparing
    // its map.
    p.code[0] = op;
    p.code_length = 1;
    p.fastmap = static_cast<unsigned char*>(std::malloc(256));
    EXPECT_EQ(quillpat::re_compile_fastmap(&p), -2) << int(op);
    EXPECT_EQ(p.fastmap_valid, 0) << int(op);
    EXPECT_EQ(quillpat::re_search(&p, s.data(), 2, 0, 2, nullptr), -2) << int(op);
    quillpat::regfree(&p);
  }
}

// ---- Translation maps -----------------------------------------------------------------------------

struct folding_case {
  std::string_view pattern;
  std::string_view subject;
  std::int32_t expected;
  const char* shows;
};

// The members of a set go through the map when the pattern is compiled, and subject bytes when
// they are read. [[:upper:]] therefore holds a to z, and both C and c reach it as c. For the same
// reason its complement rejects letters of either case: in "aB-" the first match is the dash at 2.
const folding_case folding_cases[] = {
    {"abc", "xABC", 1, "a lower-case pattern finds upper case"},
    {"ABC", "xabc", 1, "an upper-case pattern is folded too"},
    {"[A-C]x", "-bX", 1, "a range is folded"},
    {"\\(a\\)\\1", "-aA", 1, "a back-reference compares folded bytes"},
    {"[[:upper:]]", "-C-", 1, "a class is folded: upper case matches an upper-case letter"},
    {"[[:upper:]]", "-c-", 1, "and a lower-case one, since both fold to the same byte"},
    {"[[:lower:]]", "-C-", 1, "lower case matches every letter too"},
    {"[^[:upper:]]", "aB-", 2, "its complement matches no letter"},
    {"[^[:lower:]]", "Ab-", 2, "nor does that of lower case"},
    {"[A-Z]", "-b-", 1, "a range of capitals holds the small letters too"},
    {"q", "xQ", 1, "the fastmap skip translates the subject"},
};

TEST(TranslationMap, FoldsPatternAndSubject) {
  for (const auto& row : folding_cases) {
    for (bool with_fastmap : {true, false}) {
      // SYNTAX_CHAR_CLASSES makes [:upper:] inside brackets a class name; the rows with classes
      // depend on it.
      pattern p(row.pattern, quillpat::SYNTAX_CHAR_CLASSES, with_fastmap, true);
      ASSERT_EQ(p.error, nullptr) << row.pattern;
      part s(row.subject);
      EXPECT_EQ(quillpat::re_search(&p.record, s.data(), s.size(), 0, s.size(), nullptr),
                row.expected)
          << row.pattern << " in " << row.subject << (with_fastmap ? "" : " without fastmap")
          << ": " << row.shows;
      // Each subject has exactly one start that matches, so the backward search has to find the
      // same position. size() is signed, so its negation is a valid range.
      EXPECT_EQ(quillpat::re_search(&p.record, s.data(), s.size(), s.size(), -s.size(), nullptr),
                row.expected)
          << row.pattern << " in " << row.subject << (with_fastmap ? "" : " without fastmap")
          << " (backward): " << row.shows;
    }
  }
}

// ---- Double-byte subjects -------------------------------------------------------------------

struct double_byte_case {
  std::int32_t kind;
  std::string_view pattern;
  std::string_view subject;
  std::int32_t forward, backward;  // re_search over the whole subject both ways
  const char* shows;
};

// Characters are counted in pairs from the start of a run of lead-byte values. In \x83\x83\x41 the
// first two bytes form one character, so A at 2 stands alone and matches; with three 0x83 bytes
// the last one pairs with the 0x41, and there is no match. Literals such as "\x83" "AB" are
// written in two pieces because a hex escape would otherwise take A and B as further digits.
const double_byte_case double_byte_cases[] = {
    {quillpat::MB_KIND_SJIS, "A", "\x83\x41", -1, -1, "a trail byte is never a start"},
    {quillpat::MB_KIND_EUC, "A", "\xC1\x41", -1, -1, "the same under EUC"},
    {quillpat::MB_KIND_NONE, "A", "\x83\x41", 1, 1, "single bytes: every byte is a start"},
    {quillpat::MB_KIND_SJIS, "A", "\xA5\x41", 1, 1, "0xA5 is a single byte in Shift-JIS"},
    {quillpat::MB_KIND_EUC, "A", "\xA5\x41", -1, -1, "0xA5 is a lead byte in EUC"},
    {quillpat::MB_KIND_SJIS, "[A-Z]", "\x83\x41", -1, -1, "a set never sees the trail byte"},
    {quillpat::MB_KIND_SJIS, "x*A", "\x83\x41", -1, -1, "nor does a pattern that may be empty"},
    {quillpat::MB_KIND_SJIS, "A", "\x83\x83\x41", 2, 2, "a lead-byte value as trail byte"},
    {quillpat::MB_KIND_SJIS, "A", "\x83\x83\x83\x41", -1, -1, "an odd run of lead-byte values"},
    {quillpat::MB_KIND_SJIS, "A", "\x83\x41\x41", 2, 2, "a single byte after the pair"},
    {quillpat::MB_KIND_SJIS, "\x83\x41", "A\x83\x41", 1, 1, "a double-byte literal"},
    {quillpat::MB_KIND_SJIS, ".A", "\x83\x41\x41", 0, 0, ". takes both bytes"},
    {quillpat::MB_KIND_SJIS, "[^a]A", "\x81\x41\x41", 0, 0, "a complemented set takes both"},
    {quillpat::MB_KIND_EUC, ".", "\xC1", -1, -1, "a lone lead byte at the end is no character"},
    {quillpat::MB_KIND_SJIS, "[^a]", "\x81", 0, 0, "except for a complemented set"},
    {quillpat::MB_KIND_SJIS, ".", "\x81\n", -1, -1, "a pair with a newline trail byte"},
    {quillpat::MB_KIND_SJIS, "\\w", "\x83\x41", -1, -1, "word bytes: the trail is not tried"},
    {quillpat::MB_KIND_SJIS, "AB", "\x83" "AB", -1, -1, "a literal never starts on a trail byte"},
    {quillpat::MB_KIND_SJIS, "AB", "\x83\x83" "AB", 2, 2, "but after a whole pair it does"},
    {quillpat::MB_KIND_SJIS, "foo\\|bar", "x\x83" "bar", -1, -1, "nor do literal alternatives"},
    {quillpat::MB_KIND_SJIS, "foo\\|bar", "\x83\x83" "bar", 2, 2, "alternatives after a pair"},
    {quillpat::MB_KIND_SJIS, "\x83\x41", "\x83\x83\x41", -1, -1,
     "a double-byte literal behind a lead byte that is a trail"},
    {quillpat::MB_KIND_SJIS, "\x83\x41", "\x83\x83\x83\x41", 2, 2,
     "a double-byte literal after a pair"},
    {quillpat::MB_KIND_EUC, "\xC1\xC2", "\xC1\xC1\xC2", -1, -1,
     "the same under EUC"},
};

TEST(DoubleByte, ACharacterSplitByTheSeam) {
  kind_scope kind(quillpat::MB_KIND_SJIS);
  // One character, 0x83 0x41, with its lead byte ending the first part and its trail byte alone in
  // the second. The rows show which instructions compare plain bytes and can cross the seam, and
  // which need both bytes in one part.
  part one("\x83"), two("\x41");
  struct {
    const char* pattern;
    bool fold_case;
    std::int32_t expected;
    const char* shows;
  } const rows[] = {
      {"\x83\x41", false, 2, "a literal compares byte by byte across the seam"},
      {"\x83\x41", true, -1, "under a char_map a double-byte character never spans the parts"},
      {".", false, -1, ". never takes a lead byte that ends its part"},
      {"[^a]", false, 1, "a complemented set takes the lead byte alone"},
  };
  for (const auto& row : rows) {
    pattern p(row.pattern, 0, true, row.fold_case);
    EXPECT_EQ(quillpat::re_match_2(&p.record, one.data(), 1, two.data(), 1, 0, nullptr, 2),
              row.expected)
        << visible(row.pattern) << ": " << row.shows;
  }
}

// From 0 with range 1 the last start allowed is 1. The search skips the pair as a whole and lands
// on 2, beyond the range, so A is not reported. With range 2 position 2 is allowed, and A is
// found.
TEST(DoubleByte, ASkippedPairMayRunPastTheRange) {
  kind_scope kind(quillpat::MB_KIND_SJIS);
  part s("\x83\x41" "A");
  for (bool with_fastmap : {true, false}) {
    pattern p("A", 0, with_fastmap);
    EXPECT_EQ(quillpat::re_search(&p.record, s.data(), 3, 0, 1, nullptr), -1) << with_fastmap;
    EXPECT_EQ(quillpat::re_search(&p.record, s.data(), 3, 0, 2, nullptr), 2) << with_fastmap;
  }
}

TEST(DoubleByte, APairSplitByTheSeamIsNotRecognisedFromItsTrailByte) {
  // Forward, the skip steps over the lead byte and its trail; backward, the lead-byte count
  // stops at the start of the second part, so the trail byte counts as a character start.
  kind_scope kind(quillpat::MB_KIND_SJIS);
  pattern p("A", 0);
  part one("\x83"), two("\x41");
  EXPECT_EQ(quillpat::re_search_2(&p.record, one.data(), 1, two.data(), 1, 0, 2, nullptr, 2), -1);
  EXPECT_EQ(quillpat::re_search_2(&p.record, one.data(), 1, two.data(), 1, 2, -2, nullptr, 2), 1);
}

TEST(DoubleByte, SearchesStartOnlyOnCharacters) {
  for (const auto& row : double_byte_cases) {
    for (bool with_fastmap : {true, false}) {
      // A char_map changes how bytes are compared but must not change where characters begin, so
      // each row is expected to give the same positions with folding and without.
      for (bool fold : {false, true}) {
        kind_scope kind(row.kind);
        pattern p(row.pattern, 0, with_fastmap, fold);
        ASSERT_EQ(p.error, nullptr) << visible(row.pattern);
        part s(row.subject);
        const std::string where = visible(row.pattern) + " in " + visible(row.subject) +
                                  " kind " + std::to_string(row.kind) +
                                  (with_fastmap ? "" : " without fastmap") +
                                  (fold ? " folding case" : "") + ": " + row.shows;
        EXPECT_EQ(quillpat::re_search(&p.record, s.data(), s.size(), 0, s.size(), nullptr),
                  row.forward)
            << where;
        EXPECT_EQ(quillpat::re_search(&p.record, s.data(), s.size(), s.size(), -s.size(), nullptr),
                  row.backward)
            << where << " (backward)";
      }
    }
  }
}

// Two dots over a double-byte character and a single byte take 2 + 1 = 3 bytes: lengths count
// bytes, not characters.
TEST(DoubleByte, MatchLengthsCountBothBytes) {
  kind_scope kind(quillpat::MB_KIND_SJIS);
  pattern dot(".", 0), two("..", 0), folded("\x82\x61", 0, true, true);
  // 0x41 would fold to 0x61 if it stood alone as a letter. Here it is the trail byte of another
  // character, so treating the two as equal would confuse two different characters.
  part pair("\x81\x40"), three("\x81\x40\x41"), upper_trail("\x82\x41");
  EXPECT_EQ(quillpat::re_match(&dot.record, pair.data(), 2, 0, nullptr), 2);
  EXPECT_EQ(quillpat::re_match(&two.record, three.data(), 3, 0, nullptr), 3);
  // The trail byte of a double-byte character is compared exactly, never folded.
  EXPECT_EQ(quillpat::re_match(&folded.record, upper_trail.data(), 2, 0, nullptr), -1);
}

// ---- re_comp and re_exec ------------------------------------------------------------------------

// Each test runs in a process of its own under ctest, so this one sees the pattern as loaded.
TEST(OnePatternInterface, BeforeAnyReCompThereIsNoPreviousPatternAndReExecMatches) {
  EXPECT_STREQ(quillpat::re_comp(nullptr), "No previous regular expression");
  EXPECT_EQ(quillpat::re_exec("anything"), 1);
}

TEST(OnePatternInterface, UsesTheSavedPattern) {
  EXPECT_EQ(quillpat::re_comp("b\\(c\\)"), nullptr);
  EXPECT_EQ(quillpat::re_exec("abc"), 1);
  EXPECT_EQ(quillpat::re_exec("acb"), 0);
  // A null argument compiles nothing. With a pattern already saved it reports no error, and the
  // next line shows that the pattern is still usable.
  EXPECT_EQ(quillpat::re_comp(nullptr), nullptr);
  EXPECT_EQ(quillpat::re_exec("bc"), 1);

  EXPECT_EQ(quillpat::re_comp("^b"), nullptr);
  EXPECT_EQ(quillpat::re_exec("a\nb"), 1) << "line anchors match at newlines";
  EXPECT_EQ(quillpat::re_exec("ab"), 0);

  {
    // Ends before re_exec is called: the saved program keeps the meaning of | it was compiled
    // with, so "b" matches and a lone "|" does not.
    syntax_scope syntax(BAR);
    EXPECT_EQ(quillpat::re_comp("x|b"), nullptr);
  }
  EXPECT_EQ(quillpat::re_exec("b"), 1) << "compiled under re_syntax_options";
  EXPECT_EQ(quillpat::re_exec("|"), 0);

  // A failed compile leaves an empty program, which matches at once.
  EXPECT_STREQ(quillpat::re_comp("\\(b"), "Unmatched ( or \\(");
  EXPECT_EQ(quillpat::re_exec("xyz"), 1);
  // After the failed compile a null argument still gives no error: the empty program counts as the
  // previous expression.
  EXPECT_EQ(quillpat::re_comp(nullptr), nullptr);
  EXPECT_STREQ(quillpat::re_comp("a\\"), "Trailing backslash");
  EXPECT_EQ(quillpat::re_exec(""), 1);
}

// ---- regcomp and regexec -------------------------------------------------------------------------

struct posix_case {
  std::string_view pattern;
  int cflags;
  std::string_view subject;
  int eflags;
  int expected;            // regexec's result
  std::string_view match;  // pmatch[0..2] as "so-eo", "_" for (-1, -1)
  const char* shows;
};

// In the row a.*\nb on "a\nc\nb", .* cannot pass the first newline, so it takes nothing, the
// newline matches at 1 and b is then compared with c, which fails. On "axx\nb" it takes xx and the
// match is 0-5. Entries beyond the pattern's groups must read -1, shown as "_".
const posix_case posix_cases[] = {
    {"a\\(b*\\)c", 0, "xabbc", 0, 0, "1-5 2-4 _", "basic groups, an entry beyond them"},
    {"a(b*)c|d", REG_EXTENDED, "xd", 0, 0, "1-2 _ _", "extended groups and alternation"},
    {"a(b*)c", 0, "a(bb)c", 0, 0, "0-6 _ _", "parentheses are literal in basic syntax"},
    {"a+", REG_EXTENDED, "baaa", 0, 0, "1-4 _ _", "+ in extended syntax"},
    {"a\\{2\\}", 0, "aaa", 0, 0, "0-2 _ _", "intervals in basic syntax"},
    {"a{2}", REG_EXTENDED, "aaa", 0, 0, "0-2 _ _", "intervals in extended syntax"},
    {"abc", REG_ICASE, "xABC", 0, 0, "1-4 _ _", "ignoring case"},
    {"[a-c]+", REG_EXTENDED | REG_ICASE, "XBCA", 0, 0, "1-4 _ _", "a folded range"},
    {"ABC", 0, "abc", 0, REG_NOMATCH, "", "case counts without REG_ICASE"},
    {".", REG_NEWLINE, "\n", 0, REG_NOMATCH, "", ". never matches a newline"},
    {"[^a]", REG_NEWLINE, "\n", 0, REG_NOMATCH, "", "[^a] never matches a newline"},
    {"^b", REG_NEWLINE, "a\nb", 0, 0, "2-3 _ _", "^ after a newline"},
    {"a$", REG_NEWLINE, "a\nb", 0, 0, "0-1 _ _", "$ before a newline"},
    {".", 0, "\n", 0, 0, "0-1 _ _", ". matches a newline without REG_NEWLINE"},
    {"[^a]", 0, "\n", 0, 0, "0-1 _ _", "so does [^a]"},
    {"^b", 0, "a\nb", 0, REG_NOMATCH, "", "^ only at the start without REG_NEWLINE"},
    {"a$", 0, "a\nb", 0, REG_NOMATCH, "", "$ only at the end without REG_NEWLINE"},
    {"^a", 0, "a", REG_NOTBOL, REG_NOMATCH, "", "REG_NOTBOL: the start is no line start"},
    {"^a", REG_NEWLINE, "b\na", REG_NOTBOL, 0, "2-3 _ _", "but a newline still is"},
    {"a$", 0, "a", REG_NOTEOL, REG_NOMATCH, "", "REG_NOTEOL: the end is no line end"},
    {"a$", REG_NEWLINE, "a\nb", REG_NOTEOL, 0, "0-1 _ _", "but a newline still is"},
    {"a)", 0, "a)", 0, 0, "0-2 _ _", ") alone is literal in basic syntax"},
    {"a)", REG_EXTENDED, "a)", 0, 0, "0-2 _ _", "and in extended syntax"},
    {"\\(a\\)\\1", 0, "xaa", 0, 0, "1-3 1-2 _", "a back-reference"},
    {"x*", 0, "abc", 0, 0, "0-0 _ _", "an empty match at the start"},
    {"^$", 0, "", 0, 0, "0-0 _ _", "an empty string is a line"},
    {"^", 0, "", REG_NOTBOL, REG_NOMATCH, "", "REG_NOTBOL on an empty string"},
    {"$", 0, "", REG_NOTEOL, REG_NOMATCH, "", "REG_NOTEOL on an empty string"},
    {"\\(a\\)\\1", REG_ICASE, "aA", 0, 0, "0-2 0-1 _", "a back-reference ignoring case"},
    {"a.*\nb", REG_NEWLINE, "axx\nb", 0, 0, "0-5 _ _", ".* before a newline"},
    {"a.*\nb", REG_NEWLINE, "a\nc\nb", 0, REG_NOMATCH, "", ".* never crosses a newline"},
    {"a.*", REG_NEWLINE, "abc\ndef", 0, 0, "0-3 _ _", ".* ends at the newline"},
};

std::string pmatch_text(const quillpat::regmatch_t* pm, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    if (!out.empty()) out += ' ';
    if (pm[i].rm_so == -1 && pm[i].rm_eo == -1)
      out += '_';
    else
      out += std::to_string(pm[i].rm_so) + "-" + std::to_string(pm[i].rm_eo);
  }
  return out;
}

TEST(Posix, RegexecFollowsTheFlags) {
  for (const auto& row : posix_cases) {
    quillpat::regex_t re{};
    // regcomp and regexec read up to a NUL, which a string_view does not promise, so both texts
    // are copied into strings.
    std::string pattern_text(row.pattern), subject(row.subject);
    ASSERT_EQ(quillpat::regcomp(&re, pattern_text.c_str(), row.cflags), 0) << row.pattern;
    quillpat::regmatch_t pm[3];
    const int r = quillpat::regexec(&re, subject.c_str(), 3, pm, row.eflags);
    const std::string where = visible(row.pattern) + " in " + visible(row.subject) + ": " +
                              row.shows;
    EXPECT_EQ(r, row.expected) << where;
    // regexec leaves pm alone when nothing matches, and pm has no initial values here, so it is
    // read only after a match.
    if (r == 0 && row.expected == 0) {
      EXPECT_EQ(pmatch_text(pm, 3), row.match) << where;
    }
    quillpat::regfree(&re);
  }
}

// REG_NOTBOL holds for one call only. If it stayed in the record, the second regexec would fail to
// match ^ at the start of "ab" too.
TEST(Posix, RegexecLeavesTheRecordAsItWas) {
  quillpat::regex_t re{};
  ASSERT_EQ(quillpat::regcomp(&re, "^a\\(b\\)", 0), 0);
  const unsigned char mode = re.register_mode;
  quillpat::regmatch_t pm[2];
  EXPECT_EQ(quillpat::regexec(&re, "ab", 2, pm, REG_NOTBOL), REG_NOMATCH);
  EXPECT_EQ(re.not_line_start, 0);
  EXPECT_EQ(re.register_mode, mode);
  EXPECT_EQ(quillpat::regexec(&re, "ab", 2, pm, 0), 0);
  EXPECT_EQ(pmatch_text(pm, 2), "0-2 1-2");
  quillpat::regfree(&re);
}

// REG_NOSUB still tells a match from no match but writes no positions even when two entries are
// offered. Without the flag, nmatch alone decides: 0 writes none of them and 1 writes just the
// first.
TEST(Posix, NoSubAndZeroEntriesLeavePmatchUntouched) {
  quillpat::regex_t re{};
  ASSERT_EQ(quillpat::regcomp(&re, "\\(b\\)", REG_NOSUB), 0);
  quillpat::regmatch_t pm[2] = {{77, 77}, {77, 77}};
  EXPECT_EQ(quillpat::regexec(&re, "abc", 2, pm, 0), 0);
  EXPECT_EQ(pmatch_text(pm, 2), "77-77 77-77");
  EXPECT_EQ(quillpat::regexec(&re, "xyz", 2, pm, 0), REG_NOMATCH);
  quillpat::regfree(&re);

  ASSERT_EQ(quillpat::regcomp(&re, "\\(b\\)", 0), 0);
  EXPECT_EQ(quillpat::regexec(&re, "abc", 0, pm, 0), 0);
  EXPECT_EQ(pmatch_text(pm, 2), "77-77 77-77");
  EXPECT_EQ(quillpat::regexec(&re, "abc", 1, pm, 0), 0);
  EXPECT_EQ(pmatch_text(pm, 2), "1-2 77-77") << "one entry asked for, one written";
  quillpat::regfree(&re);
}

// The interval {3,2} is an error in basic syntax but is accepted in extended syntax, and a leading
// * is accepted in both.
TEST(Posix, RegcompReportsErrorsAndLeavesAnEmptyProgram) {
  struct {
    const char* pattern;
    int cflags;
    int expected;
  } const rows[] = {
      {"(a", REG_EXTENDED, REG_EPAREN}, {"\\(a", 0, REG_EPAREN},
      {"a\\)", 0, REG_EPAREN},  // an unmatched close group is reported as an open one
      {"a\\{1", 0, REG_EBRACE},         {"a\\{3,2\\}", 0, REG_BADBR},
      {"[a", 0, REG_EBRACK},            {"a\\", 0, REG_EESCAPE},
      {"\\1", 0, REG_ESUBREG},          {"[[:foo:]]", 0, REG_ECTYPE},
      {"[z-a]", 0, REG_ERANGE},         {"[z-a]", REG_EXTENDED, REG_ERANGE},
      {"a{3,2}", REG_EXTENDED, 0},      {"*a", REG_EXTENDED, 0},
      {"*a", 0, 0},
  };
  for (const auto& row : rows) {
    quillpat::regex_t re{};
    EXPECT_EQ(quillpat::regcomp(&re, row.pattern, row.cflags), row.expected) << row.pattern;
    if (row.expected != 0) {
      // A failed regcomp leaves a record that may be passed on. Its empty program matches at 0 on
      // any subject, so a caller that ignores the error gets a match rather than a failure.
      EXPECT_EQ(re.code_length, 0u) << row.pattern;
      quillpat::regmatch_t pm[1] = {{77, 77}};
      EXPECT_EQ(quillpat::regexec(&re, "xyz", 1, pm, 0), 0) << row.pattern;
      EXPECT_EQ(pmatch_text(pm, 1), "0-0") << row.pattern;
    }
    // Runs after a failed regcomp as well, since the record may still own storage.
    quillpat::regfree(&re);
  }
}

TEST(Posix, RegfreeReleasesAndNullsTheStorage) {
  quillpat::regex_t re{};
  ASSERT_EQ(quillpat::regcomp(&re, "\\(a\\)\\(b\\)", REG_ICASE), 0);
  EXPECT_NE(re.char_map, nullptr);
  EXPECT_NE(re.fastmap, nullptr) << "regcomp computes the fastmap";
  quillpat::regfree(&re);
  EXPECT_EQ(re.code, nullptr);
  EXPECT_EQ(re.code_capacity, 0u);
  EXPECT_EQ(re.code_length, 0u);
  EXPECT_EQ(re.char_map, nullptr);
  EXPECT_EQ(re.fastmap, nullptr);
  // regfree clears the storage fields but leaves re_nsub, so the group count can still be read
  // afterwards.
  EXPECT_EQ(re.re_nsub, 2u);
}

TEST(Posix, RegerrorGivesEachMessageAndItsSize) {
  const char* const messages[] = {"Success",
                                  "No match",
                                  "Invalid regular expression",
                                  "Invalid collation character",
                                  "Invalid character class name",
                                  "Trailing backslash",
                                  "Invalid back reference",
                                  "Unmatched [ or [^",
                                  "Unmatched ( or \\(",
                                  "Unmatched \\{",
                                  "Invalid content of \\{\\}",
                                  "Invalid range end",
                                  "Memory exhausted",
                                  "Invalid preceding regular expression",
                                  "Premature end of regular expression",
                                  "Regular expression too big",
                                  "Unmatched ) or \\)"};
  // The array index is the error code, so the order of the messages is part of what is checked.
  // The result counts the terminating NUL: "Success" gives 8.
  for (int code = 0; code <= 16; ++code) {
    char buf[64];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(quillpat::regerror(code, nullptr, buf, sizeof buf),
              std::strlen(messages[code]) + 1)
        << code;
    EXPECT_STREQ(buf, messages[code]) << code;
  }
  char small[10];
  std::memset(small, 'x', sizeof small);
  // "Invalid regular expression" has 26 characters, so 27 is returned whatever the buffer holds.
  // With size 8 there is room for 7 characters and the NUL, which leaves "Invalid".
  EXPECT_EQ(quillpat::regerror(REG_BADPAT, nullptr, small, 8), 27u);
  EXPECT_STREQ(small, "Invalid");
  EXPECT_EQ(small[8], 'x') << "nothing past errbuf_size";
  // Size 1 has room for the NUL alone, so the buffer becomes an empty string.
  EXPECT_EQ(quillpat::regerror(REG_BADPAT, nullptr, small, 1), 27u);
  EXPECT_EQ(small[0], '\0');
  small[0] = 'x';
  EXPECT_EQ(quillpat::regerror(REG_BADPAT, nullptr, small, 0), 27u);
  EXPECT_EQ(small[0], 'x') << "size 0 only asks for the size";
  EXPECT_EQ(quillpat::regerror(quillpat::REG_NOMATCH, nullptr, small, 9), 9u);
  EXPECT_STREQ(small, "No match") << "a message that just fits";
}

}  // namespace
