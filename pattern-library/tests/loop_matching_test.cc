// What regexec finds for loops and the groups inside them: counted repetitions of loops,
// optional operands and groups; well-formed registers and the longest match; rounds that
// consume nothing; classes under case folding; the bounds of the failure stack and of
// backtracking on long lines; and a table of classic matching cases.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "program_fixture.h"

namespace {

using namespace quillpat;
// Qualified: the C library declares functions and variables of the same names.
using quillpat::regcomp;
using quillpat::regexec;
using quillpat::regfree;
using quillpat::regmatch_t;
using quillpat::regex_t;

constexpr int ere = REG_EXTENDED;
constexpr int bre = 0;

// regexec's whole answer: "nomatch", "espace", or each entry up to re_nsub as "so-eo", with
// "_" for an unset one.
std::string answer(const char* pattern, int cflags, const std::string& subject) {
  regex_t re;
  int code = regcomp(&re, pattern, cflags);
  if (code != REG_OK) {
    regfree(&re);
    return "regcomp " + std::to_string(code);
  }
  regmatch_t pmatch[10];
  const std::uint32_t wanted = re.re_nsub + 1 < 10 ? re.re_nsub + 1 : 10;
  int result = regexec(&re, subject.c_str(), wanted, pmatch, 0);
  regfree(&re);
  if (result == REG_NOMATCH) return "nomatch";
  if (result == REG_ESPACE) return "espace";
  if (result != 0) return "regexec " + std::to_string(result);
  std::string text;
  for (std::uint32_t i = 0; i < wanted; ++i) {
    if (!text.empty()) text += ' ';
    text += pmatch[i].rm_so < 0 ? std::string("_")
                                : std::to_string(pmatch[i].rm_so) + "-" +
                                      std::to_string(pmatch[i].rm_eo);
  }
  return text;
}

struct loop_case {
  const char* pattern;
  int cflags;
  const char* subject;
  const char* expected;  // the match and its groups, or "nomatch"
  const char* shows;
};

void check(const loop_case& row) {
  EXPECT_EQ(answer(row.pattern, row.cflags, row.subject), row.expected)
      << row.pattern << " on \"" << row.subject << "\": " << row.shows;
}

// Counts are part of what backtracking restores: a round given back restores the count of the
// round before it.
const loop_case counted_cases[] = {
    {"a+{2}", ere, "aa", "0-2", "a loop repeated twice gives back to its second round"},
    {"a*\\{2\\}", bre, "aa", "0-2", "the same in basic syntax"},
    {"a*\\{1,2\\}b", bre, "aab", "0-3", "an optional second round of a loop"},
    {"a?{2}", ere, "a", "0-1", "an optional operand repeated: the second round is empty"},
    {"a{2}{3}", ere, "aaaaaaa", "0-6", "a count of a count"},
    {"a{1,2}{2}", ere, "aaa", "0-3", "rounds of different lengths"},
    {"(ab?){2}", ere, "ab", "nomatch", "two rounds need two a's"},
    {"(ab?){2}", ere, "aab", "0-3 1-3", "the second round takes the b"},
    {"([0-9]+){2}", ere, "12", "0-2 1-2", "a loop in a counted group gives back a digit"},
    {"(ab+){2}", ere, "abb", "nomatch", "no second a"},
    {"(ab+){2}", ere, "abbab", "0-5 3-5", "both rounds found"},
    {"(a+){2}b", ere, "aab", "0-3 1-2", "the first round gives back one a"},
    {"(a*){2}b", ere, "aab", "0-3 2-2", "the second round is the empty one, the last reported"},
    {"(ab|a){2}c", ere, "abac", "0-4 2-3", "an alternative in a counted group"},
    {"x(a?){3}y", ere, "xaay", "0-4 3-3", "optional operands in a counted group"},
    {"([a-c]*){2,3}d", ere, "abcabd", "0-6 5-5", "a loop in a counted group of 2 to 3"},
    {"(a*b){2}", ere, "abb", "0-3 2-3", "the second round is only the b"},
    {"(a?){2}", ere, "", "0-0 0-0", "both rounds empty"},
    {"((25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.){3}(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)",
     ere, "12.2.0-14", "nomatch", "an address needs three dots"},
    {"((25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.){3}(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)",
     ere, "ip 192.168.0.1 x", "3-14 11-13 11-12 13-14", "and finds one"},
};

TEST(LoopMatching, CountedRepetitionsOfLoopsOptionalOperandsAndGroups) {
  for (const loop_case& row : counted_cases) check(row);
}

// A register pair is unset or one round's span, inside the match; the last round is reported;
// a group on a path that was given up is unset; the match is the longest at its start, its
// groups those of the first way to it in backtracking order.
const loop_case register_cases[] = {
    {"(a*)*aa", ere, "aaa", "0-3 0-1", "a round is never mixed with another"},
    {"\\(a*\\)*aa", bre, "aaa", "0-3 0-1", "the same in basic syntax"},
    {"a()a|", ere, "a", "0-0 _", "a group on a path given up is unset"},
    {"(aaa?)*", ere, "aaaa", "0-4 2-4", "the longest match, though the first round is shorter"},
    {"(a|ab)*", ere, "ab", "0-2 0-2", "a loop at the end of the pattern still tries each way"},
    {"(a|ab)(bc|c)", ere, "abc", "0-3 0-1 1-3", "the first way in backtracking order"},
    {"\\(a*\\)*b", bre, "b", "0-1 0-0", "an empty first round is kept"},
    {"\\(a*\\)*b", bre, "ab", "0-2 0-1", "an empty later round is undone"},
    {"(a*|b)*", ere, "ab", "0-2 1-2", "the round after an empty way of the same round"},
    {"(()|a)*", ere, "a", "0-1 0-1 _", "the inner group's empty round was given up"},
    {"((a)|b)*", ere, "ab", "0-2 1-2 0-1", "an inner group keeps its last round"},
    {"(a)|b", ere, "b", "0-1 _", "a group of the other alternative"},
    {"(a*)+", ere, "b", "0-0 0-0", "a + loop's first round may be empty"},
    {"(a?)*", ere, "aa", "0-2 1-2", "the last of the rounds that consumed"},
    {"(a|b)*c", ere, "abac", "0-4 2-3", "the last round before c"},
};

TEST(LoopMatching, GroupsAreWellFormedAndTheMatchIsTheLongest) {
  for (const loop_case& row : register_cases) check(row);
}

// A round that ends where it began ends its loop, whatever the loop's body holds.
const loop_case empty_round_cases[] = {
    {"\\(\\)\\1\\{0,2\\}*b", bre, "b", "0-1 0-0", "a counted back-reference to an empty group"},
    {"\\(\\)\\1\\{0,2\\}*b", bre, "xb", "1-2 1-1", "found at the second start"},
    {"(a?b?)*", ere, "ab", "0-2 0-2", "optional operands in the body"},
    {"(a?){0,3}*x", ere, "aax", "0-3 2-2", "a counted optional operand in the body"},
    {"(a*)*", ere, "", "0-0 0-0", "the empty subject"},
};

TEST(LoopMatching, EveryEmptyRoundEndsItsLoop) {
  for (const loop_case& row : empty_round_cases) check(row);
}

TEST(LoopMatching, AnEmptyOperandRepeatedEndsAtOnce) {
  // {0,1}* repeats the empty expression: each round is empty, the match too.
  program_fixture::search_pattern pattern(
      "{0,1}*", SYNTAX_OPS_ANYWHERE | SYNTAX_INTERVALS | SYNTAX_PLAIN_BRACES);
  ASSERT_EQ(pattern.result, REG_OK);
  program_fixture::subject_part subject("abc");
  EXPECT_EQ(re_search(&pattern.record, subject.data(), 3, 0, 3, nullptr), 0);
  EXPECT_EQ(re_match(&pattern.record, subject.data(), 3, 0, nullptr), 0);
}

// Under REG_ICASE a bracket expression matches a byte when it matches the byte's translation.
const loop_case folding_cases[] = {
    {"[[:upper:]]", REG_ICASE, "a", "0-1", "upper case matches a small letter"},
    {"[[:upper:]]", REG_ICASE, "A", "0-1", "and a capital"},
    {"[[:lower:]]", REG_ICASE, "Q", "0-1", "lower case matches a capital"},
    {"[^[:upper:]]", REG_ICASE, "A", "nomatch", "the complement holds no letter"},
    {"[^[:upper:]]", REG_ICASE, "Ab1", "2-3", "only the digit"},
    {"[A-Z]", REG_ICASE, "-q", "1-2", "a range of capitals holds small letters"},
    {"[[:upper:]]", 0, "a", "nomatch", "without REG_ICASE a class is its own bytes"},
};

TEST(LoopMatching, ClassesUnderCaseFoldingMatchBothCases) {
  for (const loop_case& row : folding_cases) check(row);
}

// In basic syntax ^ is an anchor just after the token \( or \|, not after the two bytes of an
// escaped backslash and a parenthesis.
const loop_case caret_cases[] = {
    {"\\\\(^a", bre, "x\\(^a", "1-5", "an escaped backslash, then the literal (^a"},
    {"\\(^a\\)", bre, "ba", "nomatch", "after \\( the ^ is an anchor"},
    {"\\(^a\\)", bre, "a", "0-1 0-1", "which matches at the start"},
    {"b\\|^a", bre, "a", "0-1", "after \\| too"},
    {"b\\\\|^a", bre, "b\\|^a", "0-5", "but not after an escaped backslash and a bar"},
};

TEST(LoopMatching, ACaretAfterAnEscapedBackslashIsLiteral) {
  for (const loop_case& row : caret_cases) check(row);
}

// The failure stack takes lines of several hundred kilobytes with the limit at load; a caller's
// own limit is exactly the bound, and its overflow is REG_ESPACE, never "no match".
TEST(LoopMatching, LongLinesAreAnsweredAndGivingUpIsReported) {
  EXPECT_EQ(quillpat::re_max_failures, 2000000);
  const std::string between(2559, 'x');
  EXPECT_EQ(answer("a.*b", bre, "a" + between + "b"), "0-2561");
  std::string alternating;
  for (int i = 0; i < 731; ++i) alternating += "ab";
  EXPECT_EQ(answer("(a|b)*", ere, alternating), "0-1462 1461-1462");
  const std::string line(2560, 'y');
  EXPECT_EQ(answer("^.*$", bre, line), "0-2560");
  std::string quoted = "\"";
  for (int i = 0; i < 850; ++i) quoted += "ab\\\"";
  quoted += '"';
  EXPECT_EQ(answer("\"(\\\\.|[^\"])*\"", ere, quoted),
            "0-" + std::to_string(quoted.size()) + " " + std::to_string(quoted.size() - 3) + "-" +
                std::to_string(quoted.size() - 1));
  const std::string long_line(300000, 'z');
  EXPECT_EQ(answer("^.*$", bre, long_line), "0-300000");

  const std::int32_t saved = quillpat::re_max_failures;
  quillpat::re_max_failures = 2000;
  EXPECT_EQ(answer("^.*$", bre, line), "espace") << "2560 points do not fit a limit of 2000";
  EXPECT_EQ(answer("^.*$", bre, line.substr(0, 2558)), "0-2558");
  quillpat::re_max_failures = saved;
}

// The limit at load leaves the budget of backtracking where a limit of 2000 put it.
TEST(LoopMatching, ExponentialBacktrackingStillEndsAtOnce) {
  const std::string subject = std::string(40, 'a') + "Mb";
  EXPECT_EQ(answer("\\(a*\\)*b", bre, subject), "espace");
  EXPECT_EQ(answer("\\(a*\\)*b", bre, std::string(12, 'a') + "Mb"), "13-14 13-13");
}

// Leftmost-longest: the overall match that POSIX requires, worked out by hand. Only the match
// is compared: POSIX gives the groups by its own rule (each leftmost and longest in turn).
const loop_case classic_cases[] = {
    {"(a|ab)(c|bcd)(d*)", ere, "abcd", "0-4", "the longest, not the first"},
    {"(wee|week)(knights|night)", ere, "weeknights", "0-10", "shared prefixes"},
    {"(a|ab|abc)", ere, "abcd", "0-3", "the longest alternative"},
    {"xy|xyz", ere, "xyz", "0-3", "a longer later alternative"},
    {"(a*)(b|abc)", ere, "abc", "0-3", "a shorter loop for a longer match"},
    {"(a|ab)(bc|c)", ere, "abc", "0-3", "two ways to the same length"},
    {"(ab*)*", ere, "abbab", "0-5", "a nested repetition"},
    {"((a*)*)*b", ere, "aab", "0-3", "nested loops"},
    {"(a+|b)*", ere, "ab", "0-2", "a loop of loops"},
    {"(a|b)*c|(a|ab)*c", ere, "abc", "0-3", "alternatives of loops"},
    {"(a|)", ere, "a", "0-1", "an empty alternative loses to a longer one"},
    {"(|a)b", ere, "ab", "0-2", "an empty first alternative"},
    {"a(|b)c", ere, "abc", "0-3", "an empty alternative inside"},
    {"a||b", ere, "b", "0-1", "an empty alternative loses to a longer later one"},
    {"a||b", ere, "xb", "0-0", "the leftmost match, though empty"},
    {"(^a|b)", ere, "ba", "0-1", "an anchor in a group"},
    {"(^a)", ere, "ba", "nomatch", "an anchor in a group holds"},
    {"(a$|b)", ere, "ab", "1-2", "an end anchor in a group"},
    {"(^|x)a", ere, "xa", "0-2", "an empty anchored alternative"},
    {"x(^a)", ere, "xa", "nomatch", "^ inside is still an anchor"},
    {"(.*)c(.*)", ere, "abcdcef", "0-7", "the first loop takes the most"},
    {"(a*)*", ere, "b", "0-0", "a nested loop matching empty at the start"},
    {"(aa|a)*b", ere, "aaab", "0-4", "rounds of two lengths"},
    {"a*(ab)*b", ere, "aab", "0-3", "a loop gives back nothing it needs"},
    {"(a|b)*abb", ere, "babb", "0-4", "a loop gives back what follows needs"},
};

TEST(LoopMatching, ClassicCasesGiveTheLeftmostLongestMatch) {
  for (const loop_case& row : classic_cases) {
    const std::string whole = answer(row.pattern, row.cflags, row.subject);
    EXPECT_EQ(whole.substr(0, whole.find(' ')), row.expected)
        << row.pattern << " on \"" << row.subject << "\": " << row.shows;
  }
}

}  // namespace
