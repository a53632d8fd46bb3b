// The POSIX interface (regcomp and regexec with their flags and regmatch_t) and the
// one-pattern interface re_comp / re_exec with its saved pattern.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "program_fixture.h"

namespace {

using namespace quillpat;
// Qualified: the C library declares functions and variables of the same names.
using quillpat::re_comp;
using quillpat::re_exec;
using quillpat::re_set_syntax;
using quillpat::regcomp;
using quillpat::regexec;
using quillpat::regfree;
using quillpat::regmatch_t;
using quillpat::regex_t;

// Compiles pattern with cflags and releases it at the end of the scope.
struct posix_pattern {
  // The record is declared ahead of result because members are initialized in declaration order
  // and result's initializer hands &record to regcomp. It carries no initial value, so regcomp has
  // to set every field that is read later.
  regex_t record;
  int result;
  posix_pattern(const char* pattern, int cflags) : result(regcomp(&record, pattern, cflags)) {}
  // This runs after a failed regcomp too, so a failure must still leave a record that regfree can
  // release.
  ~posix_pattern() { regfree(&record); }
  // A copy would hold the same storage in its record, and the two destructors would release it
  // twice.
  posix_pattern(const posix_pattern&) = delete;
  posix_pattern& operator=(const posix_pattern&) = delete;
};

// "0" or "1" for regexec's result, then each wanted entry as "so-eo".
std::string execute(const posix_pattern& pattern, const char* subject, std::uint32_t nmatch,
                    int eflags = 0) {
  // Filling with 7-7 keeps an entry that regexec did not write apart from one it set to -1. The
  // array has four entries, so nmatch must not exceed 4.
  regmatch_t pmatch[4] = {{7, 7}, {7, 7}, {7, 7}, {7, 7}};
  int result = regexec(&pattern.record, subject, nmatch, pmatch, eflags);
  std::string text = std::to_string(result);
  // The entries are printed after a failed match as well; that is how "1 7-7" shows that pmatch
  // was left alone.
  for (std::uint32_t i = 0; i < nmatch; ++i)
    text += " " + std::to_string(pmatch[i].rm_so) + "-" + std::to_string(pmatch[i].rm_eo);
  return text;
}

// One row is one regcomp and one regexec. A cflags of 0 selects the basic syntax, where groups and
// intervals need backslashes.
struct posix_case {
  const char* what;
  const char* pattern;
  int cflags;
  const char* subject;
  int eflags;
  std::uint32_t nmatch;
  // In "0 1-4 1-3" the first number is the return value, 1-4 is the whole match and 1-3 is group
  // 1.
  const char* expected;  // regexec's result and the entries
};

// The first row traced: in "xaab" the match starts at 1, a* takes bytes 1 and 2 so the group is
// 1-3, and b ends the match at 4. In the last row all three alternatives start at 1 and the
// longest one, abc, ends at 4.
const posix_case posix_cases[] = {
    {"basic syntax groups with backslashes", "\\(a*\\)b", 0, "xaab", 0, 2, "0 1-4 1-3"},
    {"extended syntax groups without", "(a|b)+c", REG_EXTENDED, "abac", 0, 2, "0 0-4 2-3"},
    {"no match leaves pmatch alone", "z", 0, "abc", 0, 1, "1 7-7"},
    {"entries beyond the groups are unset", "(a)", REG_EXTENDED, "a", 0, 4,
     "0 0-1 0-1 -1--1 -1--1"},
    {"REG_NOSUB reports no positions", "a", REG_NOSUB, "xa", 0, 1, "0 7-7"},
    {"nmatch 0 reports no positions", "a", 0, "xa", 0, 0, "0"},
    {"dot takes a newline by default", "a.b", 0, "a\nb", 0, 1, "0 0-3"},
    {"REG_NEWLINE keeps dot off a newline", "a.b", REG_NEWLINE, "a\nb", 0, 1, "1 7-7"},
    {"[^a] takes a newline by default", "[^a]", 0, "\n", 0, 1, "0 0-1"},
    {"REG_NEWLINE keeps [^a] off a newline", "[^a]", REG_NEWLINE, "\n", 0, 1, "1 7-7"},
    {"^ matches only at the start by default", "^b", 0, "a\nb", 0, 1, "1 7-7"},
    {"REG_NEWLINE lets ^ match after a newline", "^b", REG_NEWLINE, "a\nb", 0, 1, "0 2-3"},
    {"REG_NEWLINE lets $ match before a newline", "a$", REG_NEWLINE, "a\nb", 0, 1, "0 0-1"},
    {"REG_NOTBOL: the start is no line start", "^a", 0, "a", REG_NOTBOL, 1, "1 7-7"},
    {"REG_NOTBOL leaves line starts after newlines", "^a", REG_NEWLINE, "a\na", REG_NOTBOL, 1,
     "0 2-3"},
    {"REG_NOTEOL: the end is no line end", "a$", 0, "a", REG_NOTEOL, 1, "1 7-7"},
    {"REG_ICASE folds the subject and the pattern", "aBc", REG_ICASE, "xAbC", 0, 1, "0 1-4"},
    {"REG_ICASE folds back-references", "\\(a\\)\\1", REG_ICASE, "aA", 0, 1, "0 0-2"},
    {"a) is a literal in basic syntax", "a)", 0, "xa)", 0, 1, "0 1-3"},
    {"a) is a literal in extended syntax", "a)", REG_EXTENDED, "xa)", 0, 1, "0 1-3"},
    {"intervals in basic syntax", "a\\{2\\}", 0, "aaa", 0, 1, "0 0-2"},
    {"intervals in extended syntax", "a{2}", REG_EXTENDED, "aaa", 0, 1, "0 0-2"},
    {"the longest match at the first position", "a|ab|abc", REG_EXTENDED, "xabcd", 0, 1,
     "0 1-4"},
};

TEST(Regexec, ReportsMatchesAndPositionsUnderEachFlag) {
  for (const posix_case& c : posix_cases) {
    posix_pattern pattern(c.pattern, c.cflags);
    // A pattern that does not compile ends the test here, because the empty program left behind
    // would match and give a misleading second failure.
    ASSERT_EQ(pattern.result, REG_OK) << c.what;
    EXPECT_EQ(execute(pattern, c.subject, c.nmatch, c.eflags), c.expected) << c.what;
  }
}

// No subject is run here; each row checks the code that regcomp returns. In basic syntax the stray
// close group "a\\)" and the open one "\\(a" share REG_EPAREN.
TEST(Regcomp, ReportsAnUnmatchedCloseGroupAsAnUnmatchedOpenOne) {
  struct error_case {
    const char* pattern;
    int cflags;
    int expected;
  } cases[] = {
      {"(a", REG_EXTENDED, REG_EPAREN},
      {"\\(a", 0, REG_EPAREN},
      {"a\\)", 0, REG_EPAREN},
      {"a\\{1", 0, REG_EBRACE},
      {"[a", REG_EXTENDED, REG_EBRACK},
  };
  for (const error_case& c : cases) {
    posix_pattern pattern(c.pattern, c.cflags);
    EXPECT_EQ(pattern.result, c.expected) << c.pattern;
  }
}

TEST(Regcomp, SetsTheRecordForRegexec) {
  regex_t record;
  std::memset(&record, 0xA5, sizeof record);  // regcomp takes no field as given
  ASSERT_EQ(regcomp(&record, "a", REG_ICASE | REG_NOSUB | REG_NEWLINE), REG_OK);
  // The fastmap is worked out here, through the translation: only a (A is seen as a).
  ASSERT_NE(record.fastmap, nullptr);
  EXPECT_EQ(record.fastmap_valid, 1);
  for (unsigned b = 0; b < 256; ++b) EXPECT_EQ(record.fastmap[b], b == 'a' ? 1 : 0) << b;
  ASSERT_NE(record.char_map, nullptr);
  for (unsigned b = 0; b < 256; ++b)
    EXPECT_EQ(record.char_map[b], b >= 'A' && b <= 'Z' ? b + 32 : b) << b;
  EXPECT_EQ(record.no_groups, 1);
  EXPECT_EQ(record.newline_anchors, 1);
  EXPECT_EQ(record.syntax,
            (SYNTAX_POSIX_BASIC & ~SYNTAX_DOT_MATCHES_NEWLINE) | SYNTAX_NOT_LIST_EXCLUDES_NEWLINE);
  regfree(&record);
  EXPECT_EQ(record.char_map, nullptr);
  EXPECT_EQ(record.code, nullptr);
  EXPECT_EQ(record.fastmap, nullptr);

  ASSERT_EQ(regcomp(&record, "a", REG_EXTENDED), REG_OK);
  EXPECT_EQ(record.char_map, nullptr);
  EXPECT_EQ(record.no_groups, 0);
  EXPECT_EQ(record.newline_anchors, 0);
  EXPECT_EQ(record.syntax, SYNTAX_POSIX_EXTENDED);
  regfree(&record);
}

TEST(Regcomp, LeavesAnEmptyProgramAfterAFailureThatMatchesEverywhere) {
  posix_pattern pattern("\\(", 0);
  EXPECT_EQ(pattern.result, REG_EPAREN);
  // A length of 0 is the empty program, which matches zero bytes at position 0, hence "0 0-0"
  // below.
  EXPECT_EQ(pattern.record.code_length, 0u);
  EXPECT_EQ(execute(pattern, "xyz", 1), "0 0-0");
}

TEST(Regexec, LeavesThePatternAsItWas) {
  posix_pattern pattern("^b", REG_NEWLINE);
  const regex_t before = pattern.record;
  unsigned char fastmap[256];
  std::memcpy(fastmap, pattern.record.fastmap, sizeof fastmap);
  EXPECT_EQ(execute(pattern, "a\nb", 1, REG_NOTBOL | REG_NOTEOL), "0 2-3");
  EXPECT_EQ(std::memcmp(&before, &pattern.record, sizeof before), 0);
  EXPECT_EQ(std::memcmp(fastmap, pattern.record.fastmap, sizeof fastmap), 0);
  EXPECT_EQ(pattern.record.register_mode, ARRAYS_NONE);
}

// A fastmap that cannot be computed (more pending branches than the limit) leaves none: the
// pattern is searched at every position, and regcomp succeeds.
TEST(Regcomp, GoesWithoutAFastmapWhenItCannotBeComputed) {
  std::int32_t saved = quillpat::re_max_failures;
  quillpat::re_max_failures = 4;
  // Six alternatives nested at the front are pending at once before a literal ends the path.
  posix_pattern pattern("((((((a|b)|c)|d)|e)|f)|g)", REG_EXTENDED);
  quillpat::re_max_failures = saved;
  ASSERT_EQ(pattern.result, REG_OK);
  EXPECT_EQ(pattern.record.fastmap, nullptr);
  EXPECT_EQ(execute(pattern, "xxg", 1), "0 2-3");
}

// The expectations depend on their order: re_comp keeps its pattern between calls, so the first
// two hold only before any pattern has been compiled in this process.
TEST(ReComp, KeepsOnePatternForReExec) {
  EXPECT_STREQ(re_comp(nullptr), "No previous regular expression");
  EXPECT_EQ(re_exec("anything"), 1) << "the empty program before any re_comp matches";
  EXPECT_EQ(re_comp("b\\(c\\)"), nullptr);
  // A null pattern compiles nothing and, now that a pattern exists, reports no error.
  EXPECT_EQ(re_comp(nullptr), nullptr);
  EXPECT_EQ(re_exec("abc"), 1);
  EXPECT_EQ(re_exec("acb"), 0);
  // Lines are anchored at newlines.
  EXPECT_EQ(re_comp("^x"), nullptr);
  // x stands at 2, right behind the newline; in "ax" it follows a letter and is refused.
  EXPECT_EQ(re_exec("a\nx"), 1);
  EXPECT_EQ(re_exec("ax"), 0);
  // The syntax word applies.
  std::uint32_t saved = re_set_syntax(SYNTAX_POSIX_EXTENDED);
  EXPECT_EQ(re_comp("(a|b)c"), nullptr);
  EXPECT_EQ(re_exec("xbc"), 1);
  // The old syntax must be back before the next compile, which relies on backslash-parenthesis
  // opening a group.
  re_set_syntax(saved);
  // A failed compile leaves the empty program, which matches at once.
  EXPECT_STREQ(re_comp("\\("), "Unmatched ( or \\(");
  EXPECT_EQ(re_comp(nullptr), nullptr) << "the storage of the earlier calls is still there";
  EXPECT_EQ(re_exec("zzz"), 1);
}

}  // namespace
