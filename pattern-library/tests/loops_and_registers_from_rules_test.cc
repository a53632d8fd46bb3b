// Loops, counted repetitions, group registers, long lines and one pattern shared by threads,
// through the public interface only. The expected values are worked out by hand from the rules
// of matching: the overall match is the longest one at the leftmost start that has one; the
// groups are those of the first way of reaching it in backtracking order (alternatives left to
// right, loops and counts greedy); a repeated group reports its last round; a group that took no
// part in the match is unset; an empty round of a * or + loop ends the loop.
#include "quillpat.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using quillpat::compiled_pattern;
using quillpat::match_registers;
using quillpat::regmatch_t;
using quillpat::regoff_t;

constexpr int EXT = quillpat::REG_EXTENDED;
constexpr int ICASE = quillpat::REG_ICASE;
constexpr int NEWLINE = quillpat::REG_NEWLINE;

struct failure_limit {
  std::int32_t previous = quillpat::re_max_failures;
  explicit failure_limit(std::int32_t limit) { quillpat::re_max_failures = limit; }
  ~failure_limit() { quillpat::re_max_failures = previous; }
};

std::string visible(std::string_view text) {
  if (text.size() > 60) return std::string(text.substr(0, 40)) + "... (" +
                               std::to_string(text.size()) + " bytes)";
  std::string out;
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

// Slots as "start-end", "_" for an unset slot (-1 -1), separated by blanks.
std::string slots_text(const regoff_t* starts, const regoff_t* ends, std::uint32_t count) {
  std::string out;
  for (std::uint32_t s = 0; s < count; ++s) {
    if (!out.empty()) out += ' ';
    if (starts[s] == -1 && ends[s] == -1)
      out += '_';
    else
      out += std::to_string(starts[s]) + "-" + std::to_string(ends[s]);
  }
  return out;
}

// "" when every group slot is unset or a span, start <= end, inside the whole match in slot 0.
std::string ill_formed(const regoff_t* starts, const regoff_t* ends, std::uint32_t count) {
  std::string wrong;
  if (count == 0) return wrong;
  if (starts[0] < 0 || starts[0] > ends[0]) wrong += "slot 0 is no span; ";
  for (std::uint32_t g = 1; g < count; ++g) {
    if (starts[g] == -1 && ends[g] == -1) continue;
    if (starts[g] < starts[0] || ends[g] > ends[0] || starts[g] > ends[g])
      wrong += "group " + std::to_string(g) + " at " + std::to_string(starts[g]) + "-" +
               std::to_string(ends[g]) + "; ";
  }
  return wrong;
}

std::vector<unsigned char> program_bytes(const compiled_pattern& p) {
  return std::vector<unsigned char>(p.code, p.code + p.code_length);
}

// A subject in a block of exactly its size, so that a sanitizer sees a read past it.
struct subject_block {
  std::vector<char> bytes;
  explicit subject_block(std::string_view text) : bytes(text.begin(), text.end()) {}
  const char* data() const { return bytes.empty() ? nullptr : bytes.data(); }
  std::int32_t size() const { return static_cast<std::int32_t>(bytes.size()); }
};

// A pattern compiled by re_compile_pattern under the syntax regcomp uses for the same cflags
// (REG_ICASE: a char_map folding A-Z to a-z; REG_NEWLINE: . and [^...] off newlines, line
// anchors at them), with or without a fastmap.
struct compiled {
  compiled_pattern record{};
  const char* error;
  compiled(std::string_view text, int cflags, bool with_fastmap) {
    if (with_fastmap) record.fastmap = static_cast<unsigned char*>(std::malloc(256));
    if (cflags & ICASE) {
      record.char_map = static_cast<unsigned char*>(std::malloc(256));
      for (unsigned b = 0; b < 256; ++b)
        record.char_map[b] = static_cast<unsigned char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
    }
    std::uint32_t syntax =
        cflags & EXT ? quillpat::SYNTAX_POSIX_EXTENDED : quillpat::SYNTAX_POSIX_BASIC;
    if (cflags & NEWLINE)
      syntax = (syntax & ~quillpat::SYNTAX_DOT_MATCHES_NEWLINE) |
               quillpat::SYNTAX_NOT_LIST_EXCLUDES_NEWLINE;
    const std::uint32_t previous = quillpat::re_set_syntax(syntax);
    error = quillpat::re_compile_pattern(text.data(), static_cast<std::int32_t>(text.size()),
                                         &record);
    quillpat::re_set_syntax(previous);
    record.newline_anchors = cflags & NEWLINE ? 1 : 0;  // as regcomp
  }
  ~compiled() { quillpat::regfree(&record); }
  compiled(const compiled&) = delete;
  compiled& operator=(const compiled&) = delete;
};

struct registers {
  match_registers regs{};
  ~registers() {
    std::free(regs.starts);
    std::free(regs.ends);
  }
};

// regexec's answer: the slots 0 to re_nsub, "" for REG_NOMATCH, "regexec N" for another result.
std::string regexec_answer(const quillpat::regex_t& re, const std::string& subject,
                           std::string* wrong = nullptr) {
  std::vector<regmatch_t> pm(re.re_nsub + 1, regmatch_t{77, 77});
  const int r = quillpat::regexec(&re, subject.c_str(), static_cast<std::uint32_t>(pm.size()),
                                  pm.data(), 0);
  if (r == quillpat::REG_NOMATCH) return "";
  if (r != 0) return "regexec " + std::to_string(r);
  std::vector<regoff_t> starts, ends;
  for (const auto& m : pm) {
    starts.push_back(m.rm_so);
    ends.push_back(m.rm_eo);
  }
  if (wrong) *wrong = ill_formed(starts.data(), ends.data(), static_cast<std::uint32_t>(pm.size()));
  return slots_text(starts.data(), ends.data(), static_cast<std::uint32_t>(pm.size()));
}

// re_search's answer from 0 over the whole subject, in the same form; "re_search -2" for -2.
std::string search_answer(compiled& p, const std::string& subject, std::string* wrong) {
  subject_block s(subject);
  registers r;
  const std::int32_t start = quillpat::re_search(&p.record, s.data(), s.size(), 0, s.size(),
                                                 &r.regs);
  if (start == -1) return "";
  if (start < 0) return "re_search " + std::to_string(start);
  const std::uint32_t slots = p.record.re_nsub + 1;
  if (r.regs.slot_count < slots) return "too few slots";
  if (r.regs.starts[0] != start) *wrong += "slot 0 does not start at the answer; ";
  *wrong += ill_formed(r.regs.starts, r.regs.ends, r.regs.slot_count);
  return slots_text(r.regs.starts, r.regs.ends, slots);
}

// re_search_2's answer from 0 over the subject given as two parts split at k, in the same form.
std::string split_search_answer(compiled& p, const std::string& subject, std::size_t k) {
  subject_block one(std::string_view(subject).substr(0, k));
  subject_block two(std::string_view(subject).substr(k));
  const std::int32_t n = one.size() + two.size();
  registers r;
  const std::int32_t start = quillpat::re_search_2(&p.record, one.data(), one.size(), two.data(),
                                                   two.size(), 0, n, &r.regs, n);
  if (start == -1) return "";
  if (start < 0) return "re_search_2 " + std::to_string(start);
  if (r.regs.slot_count < p.record.re_nsub + 1) return "too few slots";
  return slots_text(r.regs.starts, r.regs.ends, p.record.re_nsub + 1);
}

// One row: a pattern as regcomp takes it, a subject, and the expected slots 0 to re_nsub of
// the first match ("" when nothing matches).
struct loop_case {
  int cflags;
  std::string pattern;
  std::string subject;
  std::string expected;
  std::string shows;
};

// Runs a row through regcomp/regexec and through re_search and re_search_2 with and without a
// fastmap; each must give the expected slots, well-formed registers and leave the program bytes
// as compiled.
void check(const loop_case& row) {
  const std::string where = visible(row.pattern) + " on \"" + visible(row.subject) + "\" (" +
                            (row.cflags & EXT ? "extended" : "basic") +
                            (row.cflags & ICASE ? ", ignoring case" : "") +
                            (row.cflags & NEWLINE ? ", lines" : "") + "): " + row.shows;
  quillpat::regex_t re{};
  ASSERT_EQ(quillpat::regcomp(&re, row.pattern.c_str(), row.cflags), 0) << where;
  const std::vector<unsigned char> compiled_bytes = program_bytes(re);
  std::string wrong;
  EXPECT_EQ(regexec_answer(re, row.subject, &wrong), row.expected) << where << " [regexec]";
  EXPECT_EQ(wrong, "") << where << " [regexec registers]";
  EXPECT_TRUE(program_bytes(re) == compiled_bytes) << where << " [regexec wrote into the program]";
  quillpat::regfree(&re);
  // Without positions the answer is the same, match or not.
  ASSERT_EQ(quillpat::regcomp(&re, row.pattern.c_str(), row.cflags | quillpat::REG_NOSUB), 0);
  EXPECT_EQ(quillpat::regexec(&re, row.subject.c_str(), 0, nullptr, 0),
            row.expected.empty() ? quillpat::REG_NOMATCH : 0)
      << where << " [regexec with REG_NOSUB]";
  quillpat::regfree(&re);
  for (bool with_fastmap : {true, false}) {
    const char* how = with_fastmap ? " [re_search with a fastmap]" : " [re_search]";
    compiled p(row.pattern, row.cflags, with_fastmap);
    ASSERT_EQ(p.error, nullptr) << where << how;
    const std::vector<unsigned char> before = program_bytes(p.record);
    wrong.clear();
    EXPECT_EQ(search_answer(p, row.subject, &wrong), row.expected) << where << how;
    EXPECT_EQ(wrong, "") << where << how << " registers";
    subject_block whole(row.subject);
    const std::int32_t start = row.expected.empty() ? -1 : std::stoi(row.expected);
    EXPECT_EQ(quillpat::re_search(&p.record, whole.data(), whole.size(), 0, whole.size(), nullptr),
              start)
        << where << how << " without registers";
    EXPECT_TRUE(program_bytes(p.record) == before) << where << how << " wrote into the program";
    // The same answer wherever the subject is split in two (short subjects only).
    if (row.subject.size() <= 64) {
      for (std::size_t k = 0; k <= row.subject.size(); ++k)
        EXPECT_EQ(split_search_answer(p, row.subject, k), row.expected)
            << where << how << " split at " << k;
    }
  }
}

// ---- Counted repetitions of loops, optional operands and groups ------------------------------

std::string alternating(std::size_t pairs) {
  std::string text;
  for (std::size_t i = 0; i < pairs; ++i) text += "ab";
  return text;
}


constexpr const char* ADDRESS =
    "((25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.){3}(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)";

const loop_case counted_cases[] = {
    {EXT, "a+{2}", "aa", "0-2", "a + loop counted twice"},
    {EXT, "a+{2}", "a", "", "each round of a+ needs an a"},
    {EXT, "a+{2}", "baaa", "1-4", "the longest at the first start that matches"},
    {0, "a*\\{2\\}", "aa", "0-2", "a * loop counted twice"},
    {0, "a*\\{2\\}", "b", "0-0", "two empty rounds"},
    {0, "a*\\{1,2\\}b", "aab", "0-3", "a counted * loop before a literal"},
    {0, "a*\\{1,2\\}b", "b", "0-1", "its rounds may be empty"},
    {EXT, "a*{2}b", "xaab", "1-4", "no match at 0: the b is missing there"},
    {EXT, "a?{2}", "a", "0-1", "an optional operand counted"},
    {EXT, "a?{2}", "aaa", "0-2", "two rounds take at most two"},
    {EXT, "a?{2}b", "ab", "0-2", "one full round, one empty"},
    {EXT, "(ab?){2}", "ab", "", "two rounds need two a"},
    // (ab?){2} on "aba": ab (0-2), then a (2-3).
    {EXT, "(ab?){2}", "aba", "0-3 2-3", "the second round is the shorter"},
    // On "aab": ab fails at 0 (a then a), so a (0-1), then ab (1-3).
    {EXT, "(ab?){2}", "aab", "0-3 1-3", "the first round is the shorter"},
    {EXT, "(ab?){2}", "abab", "0-4 2-4", "two full rounds"},
    // [0-9]+ takes 12 first, leaving nothing for round 2; it gives back the 2.
    {EXT, "([0-9]+){2}", "12", "0-2 1-2", "the first round gives a digit back"},
    {EXT, "([0-9]+){2}", "1", "", "one digit is one round"},
    {EXT, "([0-9]+){2}", "123", "0-3 2-3", "greedy first round, the last round reported"},
    {EXT, "([0-9]+){2}", "a12b", "1-3 2-3", "found after a start that fails"},
    {EXT, ADDRESS, "12.2.0-14", "", "three rounds need three dots"},
    {EXT, ADDRESS, "version 2.0.1 of", "", "two dots are too few"},
    // 1(0)9 2 .(3) 1(4)6 8 .(7) 1(8) .(9) 2(10)5 4(13): rounds 192. 168. 1. and then 254.
    {EXT, ADDRESS, "192.168.1.254", "0-13 8-10 8-9 10-13", "an address"},
    // "via " is 4 bytes: rounds 10. (4-7) 0. (7-9) 0. (9-11), last number 1 (11-12).
    {EXT, ADDRESS, "via 10.0.0.1 now", "4-12 9-11 9-10 11-12", "an address inside a line"},
    // At 0, 25 is followed by 6 and 2 by 5, not by a dot; at 1, 56. starts the rounds.
    {EXT, ADDRESS, "256.1.1.1", "1-9 6-8 6-7 8-9", "unanchored, 256 is no number of it"},
    {EXT, ADDRESS, "1.2.3.4.5", "0-7 4-6 4-5 6-7", "the fourth number ends at a dot"},
    {EXT, "(ab+){2}", "abb", "", "one a is one round"},
    {EXT, "(ab+){2}", "abbab", "0-5 3-5", "a long round, then a short one"},
    {EXT, "(ab+){2}", "ababb", "0-5 2-5", "a short round, then a long one"},
    {EXT, "(a+){2}b", "aab", "0-3 1-2", "the first round gives back what the second needs"},
    {EXT, "(a+){2}b", "ab", "", "two rounds need two a"},
    // a+ greedy takes aaaa, then aaa with a second round a; a third round finds nothing.
    {EXT, "(a+){2,3}", "aaaa", "0-4 3-4", "greedy rounds up to the upper bound"},
    {EXT, "(a+){2,3}", "a", "", "fewer rounds than the lower bound"},
    {EXT, "(a*){2}b", "aab", "0-3 2-2", "the second round is empty"},
    {EXT, "(ab|a){2}c", "abac", "0-4 2-3", "alternatives in a counted group"},
    {EXT, "(ab|a){2}c", "aac", "0-3 1-2", "the second alternative in both rounds"},
    // a then a reaches 2 only; a then ab reaches the end.
    {EXT, "(a|ab){2}", "aab", "0-3 1-3", "the longer second round wins"},
    {EXT, "x(a?){3}y", "xaay", "0-4 3-3", "the third optional round is empty"},
    {EXT, "x(a?){3}y", "xaaaay", "", "at most three"},
    {EXT, "x(a?){3}y", "xy", "0-2 1-1", "three empty rounds"},
    // [a-c]* takes abcab in round 1; rounds 2 and 3 are empty at 5.
    {EXT, "([a-c]*){2,3}d", "abcabd", "0-6 5-5", "later rounds empty"},
    // [ab]+: abab, aba, then ab with round 2 a and the b at 3.
    {EXT, "([ab]+){2}b", "abab", "0-4 2-3", "rounds of a set loop before a literal"},
    {EXT, "(ab)?{2}", "ab", "0-2 0-2", "the second round of an optional group is skipped"},
    {EXT, "(ab)?{2}", "abab", "0-4 2-4", "both rounds of an optional group"},
    {0, "\\(a\\{1,2\\}\\)\\{2\\}", "aaa", "0-3 2-3", "counts inside counts"},
    {EXT, "(a+|b){2}", "aab", "0-3 2-3", "a loop and a literal as rounds"},
    // The back-reference sees the last round: a, then b, then b again.
    {EXT, "(a|b){2}\\1", "abb", "0-3 1-2", "a back-reference to a counted group"},
    {EXT, "(a|b){2}\\1", "aba", "", "the last round is b, not a"},
    // 123 then 3 leaves nothing for \1; 12 then 33 neither; 12, 3 and \1 = 3 fits.
    {EXT, "([0-9]+){2}\\1", "1233", "0-4 2-3", "counts and registers restored together"},
    // Rounds 3 and later are empty at 2; the count runs out or stops, the answer is the same.
    {EXT, "(a*){2,}b", "aab", "0-3 2-2", "many empty counted rounds"},
    {EXT, "(^a){2}", "aa", "", "the second round is no line start"},
    // Outer rounds ab (0-2) and ba (2-4); the inner group's last round is the a at 3.
    {EXT, "((a|b){2}){2}", "abba", "0-4 2-4 3-4", "counted groups inside a counted group"},
    {EXT, "(a{0,2}){2}b", "aaab", "0-4 2-3", "a counted count gives back nothing it need not"},
    // Round 1: ab, c (0-3); round 2: ababab, c (3-10), inner last round ab at 7-9.
    {EXT, "((ab)*c){2}", "abcabababc", "0-10 3-10 7-9", "a loop inside a counted group"},
    {EXT, "(a|b){1000}", alternating(500), "0-1000 999-1000", "a thousand rounds"},
    // Each round tries a first, finds b next, and takes ab instead: forty rounds of ab.
    {EXT, "(a|ab){1,100}c", alternating(40) + "c", "0-81 78-80", "rounds that backtrack"},
    {EXT, "a{32767}", std::string(32767, 'a') + "b", "0-32767", "the largest count"},
    {EXT, "x.{0,3000}y", "x" + std::string(2999, 'z') + "y", "0-3001", "many optional rounds"},
};

TEST(CountedRepetition, OfLoopsOptionalOperandsAndGroupsGivesTheLongestMatch) {
  for (const auto& row : counted_cases) check(row);
}

TEST(CountedRepetition, SearchedBackwardFindTheLastStartThatMatches) {
  struct {
    const char* pattern;
    const char* subject;
    std::int32_t expected;  // re_search from the end down to 0
    const char* shows;
  } const rows[] = {
      {"a+{2}", "aaa", 1, "at 2 one a is left for two rounds"},
      {"(ab?){2}", "abab", 0, "at 2 the second round finds nothing"},
      {"([0-9]+){2}", "1 23", 2, "at 3 one digit is one round"},
      {"x(a?){3}y", "xay xy", 4, "three empty rounds at 5"},
  };
  for (const auto& row : rows) {
    for (bool with_fastmap : {true, false}) {
      compiled p(row.pattern, EXT, with_fastmap);
      ASSERT_EQ(p.error, nullptr) << row.pattern;
      subject_block s(row.subject);
      EXPECT_EQ(quillpat::re_search(&p.record, s.data(), s.size(), s.size(), -s.size(), nullptr),
                row.expected)
          << row.pattern << " on " << row.subject << (with_fastmap ? " with a fastmap" : "")
          << ": " << row.shows;
    }
  }
}

// ---- Registers: well formed, of the last round, and the longest match -------------------------

const loop_case register_cases[] = {
    // (a*) takes aaa, aa with round 2 a, ...: aa after the loop fits only when the loop
    // stops at 1: round 1 is a (0-1), and the empty round 2 is undone.
    {EXT, "(a*)*aa", "aaa", "0-3 0-1", "start and end from one round"},
    {EXT, "(a*)*aa", "aa", "0-2 0-0", "an empty first round"},
    {EXT, "a()a|", "a", "0-0 _", "a group of an abandoned path is unset"},
    {EXT, "a()a|", "aa", "0-2 1-1", "the same group where the path succeeds"},
    // aaa leaves one a that no round takes (0-3); aa twice reaches the end.
    {EXT, "(aaa?)*", "aaaa", "0-4 2-4", "two short rounds beat one long one"},
    {EXT, "(aaa?)*", "aaaaa", "0-5 3-5", "a long round, then a short one"},
    {EXT, "(a*)b|c", "aac", "2-3 _", "the group of an abandoned alternative is unset"},
    {EXT, "(a)b|a", "ac", "0-1 _", "the same when the first alternative started with it"},
    {EXT, "(x)?y", "y", "0-1 _", "an optional group that took no part"},
    // a (1-2) then b stops the loop at 2; ab, a reaches 4; ab, ab reaches the end.
    {EXT, "x(a|ab)*", "xabab", "0-5 3-5", "the longest match at the start"},
    {EXT, "(a|b)*c", "abc", "0-3 1-2", "a repeated group reports its last round"},
    {EXT, "(ab|a)*c", "abac", "0-4 2-3", "rounds of different lengths"},
    {EXT, "(a*)*", "aaa", "0-3 0-3", "the empty round after the last a is undone"},
    {0, "\\(a*\\)*b", "ab", "0-2 0-1", "an empty last round is undone"},
    {0, "\\(a*\\)*b", "b", "0-1 0-0", "an empty only round stays"},
    {EXT, "(a*)+", "b", "0-0 0-0", "the one round of + is empty"},
    {EXT, "(a|)*b", "ab", "0-2 0-1", "the empty round after a is not reported"},
    // The empty alternative comes first: its round ends the loop, b fails at 0, then a.
    {EXT, "(|a)*b", "ab", "0-2 0-1", "an empty first alternative"},
    // The documented rule: the groups of the first way that reaches the longest end.
    {EXT, "(a|ab)(bc|c)", "abc", "0-3 0-1 1-3", "a, then bc: not the POSIX 0-2 2-3"},
    {EXT, "(a|ab)(c|bcd)(d*)", "abcd", "0-4 0-1 1-4 4-4", "a, then bcd, then nothing"},
    {EXT, "(wee|week)(knights|night)", "weeknights", "0-10 0-3 3-10", "wee, then knights"},
    {EXT, "(a|ab)\\1", "abab", "0-4 0-2", "the back-reference decides the alternative"},
    {EXT, "(a)(b\\1)*", "ababa", "0-5 0-1 3-5", "a back-reference inside a loop"},
    {EXT | ICASE, "(a){2}\\1", "aAA", "0-3 1-2", "a folded back-reference to a counted group"},
    {EXT | NEWLINE, "^(a|b)*$", "ab\nba", "0-2 1-2", "a loop between line anchors"},
    {EXT | NEWLINE, "(.)*$", "ab\ncd", "0-2 1-2", "a group loop stops at the newline"},
    {EXT | NEWLINE, "[^x]*", "ab\ncd", "0-2", "so does a complemented set"},
};

TEST(Registers, AreWellFormedOfTheLastRoundAndTheMatchIsTheLongest) {
  for (const auto& row : register_cases) check(row);
}

TEST(Registers, TheMatchAtEachStartIsTheLongestThePatternAllows) {
  struct {
    int cflags;
    const char* pattern;
    const char* subject;
    std::int32_t lengths[6];  // re_match at positions 0, 1, ... up to the subject's end
    const char* shows;
  } const rows[] = {
      // At 3 one a is left: aa fails, the loop matches empty.
      {EXT, "(aaa?)*", "aaaa", {4, 3, 2, 0, 0}, "rounds of two or three"},
      {EXT, "(a|aa){2}", "aaa", {3, 2, -1, -1}, "a, then aa"},
      {EXT, "(a*)*aa", "aaa", {3, 2, -1, -1}, "the loop leaves two a"},
      {EXT, "(a|ab)(c|bcd)", "abcd", {4, -1, -1, -1, -1}, "a, then bcd"},
      {EXT, "x(a|ab)*", "xabab", {5, -1, -1, -1, -1, -1}, "ab twice"},
      {0, "a*\\{1,2\\}b", "aab", {3, 2, 1, -1}, "a counted loop at each start"},
  };
  for (const auto& row : rows) {
    for (bool with_fastmap : {true, false}) {
      compiled p(row.pattern, row.cflags, with_fastmap);
      ASSERT_EQ(p.error, nullptr) << row.pattern;
      subject_block s(row.subject);
      for (std::int32_t pos = 0; pos <= s.size(); ++pos)
        EXPECT_EQ(quillpat::re_match(&p.record, s.data(), s.size(), pos, nullptr),
                  row.lengths[pos])
            << row.pattern << " on " << row.subject << " at " << pos << ": " << row.shows;
    }
  }
}

TEST(Registers, LoopsAndCountsReadNoFurtherThanStop) {
  struct {
    int cflags;
    const char* pattern;
    const char* subject;
    std::int32_t stop, expected;  // re_match_2 at 0, the subject split anywhere
    const char* shows;
  } const rows[] = {
      {EXT, "a*", "aaaa", 2, 2, "a one-byte loop"},
      {EXT, ".*", "abcd", 1, 1, "any byte"},
      {EXT, "[ab]*c", "abc", 2, -1, "the c lies at stop"},
      {EXT, "(a|b)*", "abab", 3, 3, "a group loop"},
      {EXT, "a{2,3}", "aaaa", 2, 2, "a count cut short by stop"},
      {EXT, "a{3}", "aaaa", 2, -1, "a count that stop leaves unfinished"},
      {EXT | NEWLINE, "a+$", "aa\n", 2, 2, "a line end at stop before a newline"},
      {EXT | NEWLINE, "a+$", "aab", 2, -1, "no line end at stop before b"},
      {EXT, "a*\\'", "aab", 2, -1, "the text end is the end of the subject"},
  };
  for (const auto& row : rows) {
    for (bool with_fastmap : {true, false}) {
      compiled p(row.pattern, row.cflags, with_fastmap);
      ASSERT_EQ(p.error, nullptr) << row.pattern;
      const std::string_view subject = row.subject;
      for (std::size_t k = 0; k <= subject.size(); ++k) {
        subject_block one(subject.substr(0, k)), two(subject.substr(k));
        EXPECT_EQ(quillpat::re_match_2(&p.record, one.data(), one.size(), two.data(), two.size(),
                                       0, nullptr, row.stop),
                  row.expected)
            << row.pattern << " on " << visible(row.subject) << " stop " << row.stop
            << " split at " << k << ": " << row.shows;
      }
    }
  }
}

// ---- A loop gives back what follows it needs ---------------------------------------------------

const loop_case give_back_cases[] = {
    {EXT | ICASE, "a*A", "aaA", "0-3", "the literal behind the loop is folded too"},
    {EXT | ICASE, "[a-c]*B", "abB", "0-3", "a folded set loop"},
    {EXT | ICASE, "x*X", "xX", "0-2", "a folded loop of one byte"},
    {EXT, "a*(a)", "aa", "0-2 1-2", "a group behind the loop"},
    {EXT, "a*(a|b)", "aa", "0-2 1-2", "alternatives behind the loop"},
    {EXT, "a*()a", "aa", "0-2 1-1", "an empty group before the literal"},
    {EXT, "a*(ab|c)", "aab", "0-3 1-3", "an alternative that needs the loop's last a"},
    {EXT, "a*a{2}", "aaa", "0-3", "a count behind the loop"},
    {EXT, "a*b{0,1}a", "aa", "0-2", "an optional count before the literal"},
    {EXT, "a*b?a", "aa", "0-2", "an optional byte before the literal"},
    {EXT, "[ab]*(b)", "abb", "0-3 2-3", "a set loop before a group"},
    // c* takes cc, then gives one back to the last c.
    {EXT, "[^c]*c*c", "abcc", "0-4", "two loops before a literal"},
    {EXT, ".*\\.", "a.b.c", "0-4", "the last dot"},
    // a* takes aaaa, then aaa (the group finds a, \1 nothing), then aa.
    {0, "a*\\(a\\)\\1", "aaaa", "0-4 2-3", "a back-reference behind the loop"},
};

TEST(GiveBack, ALoopGivesBackWhatFollowsItNeeds) {
  for (const auto& row : give_back_cases) check(row);
}

// ---- Every empty round ends the loop ------------------------------------------------------------

const loop_case empty_round_cases[] = {
    {0, "\\(\\)\\1\\{0,2\\}*b", "b", "0-1 0-0", "a loop over a counted back-reference"},
    {0, "\\(\\)\\1\\{0,2\\}*b", "ab", "1-2 1-1", "the same after a start that fails"},
    {0, "\\(\\)\\1\\{0,2\\}*b", "c", "", "no match, and no giving up"},
    {EXT, "{0,1}*", "abc", "0-0", "a loop over a counted empty operand"},
    {EXT, "{0,1}*b", "ab", "1-2", "the same before a literal"},
    {0, "x\\{0,1\\}*y", "y", "0-1", "a loop over an optional count"},
    {0, "x\\{0,1\\}*y", "xxy", "0-3", "its rounds take one x each"},
    {0, "x\\{0,1\\}*y", "z", "", "no match, and no giving up"},
    {EXT, "(a{0,1})*b", "b", "0-1 0-0", "a loop over a counted group"},
    // Rounds a (0-1), a (1-2); the empty third round is undone.
    {EXT, "(a{0,1})*b", "aab", "0-3 1-2", "the last round that took an a"},
    // Rounds of (a?){2}: a a, then a and empty at 3; then an empty round ends the loop.
    {EXT, "(a?){2}*b", "aaab", "0-4 3-3", "a loop over a counted optional group"},
    {EXT, "(a?){2}*b", "c", "", "no match, and no giving up"},
};

TEST(EmptyRounds, EndEveryLoopWhateverItsBody) {
  for (const auto& row : empty_round_cases) check(row);
}

TEST(EmptyRounds, EndALoopOverACountedEmptyOperandUnderOpsAnywhere) {
  // The syntax that makes {0,1} with nothing before it an operator on the empty expression.
  constexpr std::uint32_t syntax = quillpat::SYNTAX_OPS_ANYWHERE | quillpat::SYNTAX_INTERVALS |
                                   quillpat::SYNTAX_PLAIN_BRACES;
  struct {
    const char* pattern;
    const char* subject;
    std::int32_t expected;
    std::int32_t end;
  } const rows[] = {
      {"{0,1}*", "abc", 0, 0}, {"{0,1}*", "", 0, 0}, {"{0,1}*c", "abc", 2, 3},
      {"{0,1}*x", "abc", -1, -1},
  };
  for (const auto& row : rows) {
    for (bool with_fastmap : {true, false}) {
      compiled_pattern p{};
      if (with_fastmap) p.fastmap = static_cast<unsigned char*>(std::malloc(256));
      const std::uint32_t previous = quillpat::re_set_syntax(syntax);
      ASSERT_EQ(quillpat::re_compile_pattern(row.pattern, static_cast<std::int32_t>(
                                                              std::strlen(row.pattern)),
                                             &p),
                nullptr);
      quillpat::re_set_syntax(previous);
      subject_block s(row.subject);
      registers r;
      EXPECT_EQ(quillpat::re_search(&p, s.data(), s.size(), 0, s.size(), &r.regs), row.expected)
          << row.pattern << " on " << row.subject << (with_fastmap ? " with a fastmap" : "");
      if (row.expected >= 0 && r.regs.slot_count > 0) {
        EXPECT_EQ(r.regs.ends[0], row.end) << row.pattern << " on " << row.subject;
      }
      quillpat::regfree(&p);
    }
  }
}

// ---- Classes under case folding, and an escaped backslash before a parenthesis ------------------

const loop_case folding_cases[] = {
    {ICASE, "[[:upper:]]", "a", "0-1", "a class matches the translation of the byte"},
    {ICASE, "[[:upper:]]", "A", "0-1", "and so every letter"},
    {EXT | ICASE, "[[:upper:]]+", "1xAbC.", "1-5", "letters of both cases"},
    {ICASE, "[[:upper:]]", "1.", "", "no other byte"},
    {EXT | ICASE, "[[:lower:]]+", "1xAbC.", "1-5", "lower case is every letter too"},
    {ICASE, "[^[:upper:]]", "aB1", "2-3", "outside upper case lies no letter"},
    {ICASE, "[^[:upper:]]", "A", "", "not even an upper-case one"},
    {ICASE, "[^[:lower:]]", "aB1", "2-3", "outside lower case lies no letter"},
    {ICASE, "[A-Z]", "a", "0-1", "a range of upper case takes lower case"},
    {EXT | ICASE, "[A-Z]+", "1aZ.", "1-3", "and upper case"},
    {ICASE, "[^a-z]", "aZ1", "2-3", "outside a-z lies no letter"},
    {EXT | ICASE, "[^A-Z]+", "aZ1.", "2-4", "outside A-Z lies no letter"},
    {EXT | ICASE, "x[[:upper:]]{2}", "XaB", "0-3", "a counted class, extended"},
    {0, "[[:upper:]]", "a", "", "without folding, case counts"},
    {0, "[^[:upper:]]", "A", "", "also outside a class"},
    // Basic syntax: \\ is a backslash, ( a literal: ^ after it is literal too.
    {0, "\\\\(^a", "\\(^a", "0-4", "an escaped backslash before ( leaves ^ literal"},
    {0, "\\\\(^a", "x\\(^ab", "1-5", "found inside a line"},
    {0, "\\\\(^a", "a", "", "^ is no anchor there"},
    {0, "a\\\\|^b", "a\\|^b", "0-5", "the same after an escaped backslash and a bar"},
    {0, "\\(^a\\)", "a", "0-1 0-1", "^ after an open group is an anchor"},
    {0, "\\(^a\\)", "ba", "", "so it needs a line start"},
    {0, "\\\\\\(^a\\)", "\\a", "", "after a backslash and an open group it is an anchor"},
};

TEST(ClassesAndContext, ClassesMatchTheTranslationAndAQuotedBackslashIsNoGroup) {
  for (const auto& row : folding_cases) check(row);
}

TEST(DoubleByte, LoopsAndCountsStepOverWholeCharacters) {
  // Under Shift-JIS 83 41 is one character whose trail byte has the value of A: a loop that
  // gives back a character gives back both bytes, and a trail byte is never a start.
  struct {
    const char* pattern;
    const char* subject;
    std::int32_t start, end;  // -1 -1: no match
  } const rows[] = {
      {".*A", "\x83\x41", -1, -1},          {"[^x]*A", "\x83\x41", -1, -1},
      {"(.)*A", "\x83\x41", -1, -1},        {".*A", "\x83\x41" "A", 0, 3},
      {".{2}", "\x83\x41\x83\x41", 0, 4}, {".{2}", "\x83\x41", -1, -1},
      {".{1}A", "\x83\x41", -1, -1},        {"[\x83\x41]*A", "\x83\x41\x83\x41" "A", 0, 5},
      {".+", "\x83\x41\x81", 0, 2},        {"(.|b){2}A", "b\x83\x41", -1, -1},
      {"[^a]*\x83\x41", "\x83\x41\x83\x41", 0, 4},    {".*\x83\x41", "\x83\x41\x83\x41", 0, 4},
      {"\x83\x41*A", "\x83\x41\x83\x41", -1, -1},
  };
  struct kind_scope {
    kind_scope() { quillpat::mbcinit(quillpat::MB_KIND_SJIS); }
    ~kind_scope() { quillpat::mbcinit(quillpat::MB_KIND_NONE); }
  } kind;
  for (const auto& row : rows) {
    const std::string where = visible(row.pattern) + " on " + visible(row.subject);
    for (bool with_fastmap : {true, false}) {
      compiled p(row.pattern, EXT, with_fastmap);
      ASSERT_EQ(p.error, nullptr) << where;
      subject_block s(row.subject);
      registers r;
      const std::int32_t got = quillpat::re_search(&p.record, s.data(), s.size(), 0, s.size(),
                                                   &r.regs);
      EXPECT_EQ(got, row.start) << where << (with_fastmap ? " with a fastmap" : "");
      if (got >= 0 && row.start >= 0) {
        EXPECT_EQ(r.regs.ends[0], row.end) << where;
      }
    }
    quillpat::regex_t re{};
    ASSERT_EQ(quillpat::regcomp(&re, row.pattern, EXT), 0) << where;
    regmatch_t pm[1] = {{77, 77}};
    const int e = quillpat::regexec(&re, row.subject, 1, pm, 0);
    EXPECT_EQ(e, row.start < 0 ? quillpat::REG_NOMATCH : 0) << where << " [regexec]";
    if (e == 0) {
      EXPECT_EQ(pm[0].rm_so, row.start) << where;
      EXPECT_EQ(pm[0].rm_eo, row.end) << where;
    }
    quillpat::regfree(&re);
  }
}

// ---- Giving up is never reported as no match ------------------------------------------------------

TEST(GivingUp, RegexecReportsTheBacktrackingLimitAsEspace) {
  // \(.*\)x\1 on 100 a and an x: at each start .* pushes a failure point per byte (the group is
  // active, so 7 items each); with a limit of 10 the stack may hold (3 * 2 + 1) * 10 = 70 items,
  // far fewer than start 0 needs. Unbounded, only start 100 matches: .* empty, x, \1 empty.
  const std::string subject = std::string(100, 'a') + "x";
  for (int cflags : {0, EXT}) {
    const char* text = cflags ? "(.*)x\\1" : "\\(.*\\)x\\1";
    quillpat::regex_t re{};
    ASSERT_EQ(quillpat::regcomp(&re, text, cflags), 0);
    compiled p(text, cflags, true);
    subject_block s(subject);
    {
      failure_limit limit(10);
      EXPECT_EQ(regexec_answer(re, subject), "regexec 12") << text;
      EXPECT_EQ(quillpat::regexec(&re, subject.c_str(), 0, nullptr, 0), quillpat::REG_ESPACE)
          << text << " without positions";
      EXPECT_EQ(quillpat::re_search(&p.record, s.data(), s.size(), 0, s.size(), nullptr), -2)
          << text;
    }
    EXPECT_EQ(regexec_answer(re, subject), "100-101 100-100") << text;
    EXPECT_EQ(quillpat::re_search(&p.record, s.data(), s.size(), 0, s.size(), nullptr), 100)
        << text;
    quillpat::regfree(&re);
  }
  char message[32];
  EXPECT_EQ(quillpat::regerror(quillpat::REG_ESPACE, nullptr, message, sizeof message), 17u);
  EXPECT_STREQ(message, "Memory exhausted");
}

TEST(GivingUp, TheFailureLimitIsTwoMillionAtLoad) {
  // Each test runs in a process of its own under ctest: this sees the value as loaded.
  EXPECT_EQ(quillpat::re_max_failures, 2000000);
}

std::string quoted_body(int repeats = 500) {
  std::string body;
  for (int i = 0; i < repeats; ++i) body += "xy\\\"z";  // x y \ " z
  return body;
}

std::string words(std::size_t size) {
  std::string text;
  while (text.size() < size) text += "lorem ipsum, dolor (sit) amet = 42; ";
  text.resize(size);
  return text;
}

TEST(GivingUp, TheDefaultLimitAnswersLongLines) {
  const loop_case rows[] = {
      {0, "a.*b", "a" + std::string(2559, 'x') + "b", "0-2561", "2559 bytes between"},
      {0, "a.*b", "a" + std::string(2560, 'x') + "b", "0-2562", "2560 bytes between"},
      {0, "a.*b", "a" + std::string(300000, 'x') + "b", "0-300002", "300,000 bytes between"},
      {EXT, "(a|b)*", alternating(731), "0-1462 1461-1462", "1462 bytes of rounds"},
      {0, "^.*$", words(2560), "0-2560", "a line of 2560 bytes"},
      {0, "^.*$", words(5700), "0-5700", "a line of 5.7 KB"},
      {0, "^.*$", words(400000), "0-400000", "a line of 400 KB"},
      // The quoted string is 2502 bytes: its last round is the z at 2500.
      {EXT, "\"(\\\\.|[^\"])*\"", "\"" + quoted_body() + "\"", "0-2502 2500-2501",
       "a quoted string of 2.5 KB with escapes"},
      // Loops around groups keep a failure point per round: 100,000 rounds each.
      {EXT, "(a|b)*c", alternating(50000) + "c", "0-100001 99999-100000", "100,000 rounds"},
      {EXT, "(.)*$", words(100000), "0-100000 99999-100000", "a group round per byte"},
      {EXT, "\"(\\\\.|[^\"])*\"", "\"" + quoted_body(20000) + "\"", "0-100002 100000-100001",
       "a quoted string of 100 KB"},
  };
  for (const auto& row : rows) check(row);

  // A caller's own setting is the bound: -1 lifts it.
  failure_limit limit(-1);
  check(rows[0]);
}

TEST(GivingUp, AHostileLoopOnAShortSubjectStillEndsAtOnce) {
  // \(a*\)*b has no match here; the backtracking budget ends the search (-2) or it finds that
  // out (-1); either way it ends.
  for (std::size_t n : {20u, 40u}) {
    const std::string subject = std::string(n, 'a') + "c";
    compiled p("\\(a*\\)*b", 0, true);
    subject_block s(subject);
    const std::int32_t r = quillpat::re_search(&p.record, s.data(), s.size(), 0, s.size(),
                                               nullptr);
    EXPECT_TRUE(r == -1 || r == -2) << n << ": " << r;
    quillpat::regex_t re{};
    ASSERT_EQ(quillpat::regcomp(&re, "\\(a*\\)*b", 0), 0);
    const int e = quillpat::regexec(&re, subject.c_str(), 0, nullptr, 0);
    EXPECT_TRUE(e == quillpat::REG_NOMATCH || e == quillpat::REG_ESPACE) << n << ": " << e;
    quillpat::regfree(&re);
  }
}

// ---- Matching does not write into the program -------------------------------------------------------

TEST(ProgramBytes, AreTheCompilersAfterAnyNumberOfSearches) {
  struct {
    int cflags;
    const char* pattern;
    const char* subject;
  } const rows[] = {
      {EXT, "a{2,3}b", "aaab aab ab"},   {EXT, "(ab)*c", "ababc abc"},
      {EXT, "a*b", "aab b"},             {EXT, "x(a?){3}y", "xaay xy xaaaay"},
      {EXT, "([a-c]*){2,3}d", "abcabd"}, {EXT, "(a|b)*c", "abac"},
      {0, "\\(a*\\)*b", "aab"},          {0, "a*\\{1,2\\}b", "aab"},
      {EXT, "(a+){2}b", "aab"},          {EXT, "[^x]*$", "abc"},
  };
  for (const auto& row : rows) {
    compiled p(row.pattern, row.cflags, true);
    ASSERT_EQ(p.error, nullptr) << row.pattern;
    const std::vector<unsigned char> before = program_bytes(p.record);
    subject_block s(row.subject);
    const std::int32_t n = s.size();
    for (int round = 0; round < 3; ++round) {
      registers r;
      quillpat::re_search(&p.record, s.data(), n, 0, n, &r.regs);
      quillpat::re_search(&p.record, s.data(), n, n, -n, &r.regs);
      for (std::int32_t pos = 0; pos <= n; ++pos)
        quillpat::re_match(&p.record, s.data(), n, pos, &r.regs);
      for (std::int32_t k = 0; k <= n; ++k)
        quillpat::re_search_2(&p.record, s.data(), k, s.data() + k, n - k, 0, n, &r.regs, n);
    }
    EXPECT_TRUE(program_bytes(p.record) == before) << row.pattern;

    quillpat::regex_t re{};
    ASSERT_EQ(quillpat::regcomp(&re, row.pattern, row.cflags), 0) << row.pattern;
    const std::vector<unsigned char> compiled_bytes = program_bytes(re);
    regmatch_t pm[4];
    for (int round = 0; round < 3; ++round) quillpat::regexec(&re, row.subject, 4, pm, 0);
    EXPECT_TRUE(program_bytes(re) == compiled_bytes) << row.pattern << " (regexec)";
    quillpat::regfree(&re);
  }
}

// ---- One compiled pattern, many threads ----------------------------------------------------------

TEST(Threads, RegexecOnOneCompiledPatternGivesTheAnswersOfOneThread) {
  struct shared_case {
    const loop_case* row;
    quillpat::regex_t re{};
    std::string alone;  // the answer of one thread
  };
  std::vector<shared_case> cases;
  for (const auto& row : counted_cases) cases.push_back({&row, {}, {}});
  for (const auto& row : register_cases) cases.push_back({&row, {}, {}});
  for (const auto& row : empty_round_cases) cases.push_back({&row, {}, {}});
  for (const auto& row : folding_cases) cases.push_back({&row, {}, {}});
  for (auto& c : cases) {
    ASSERT_EQ(quillpat::regcomp(&c.re, c.row->pattern.c_str(), c.row->cflags), 0);
    c.alone = regexec_answer(c.re, c.row->subject);
  }
  std::atomic<int> differences{0};
  std::mutex first_lock;
  std::string first;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 40; ++round) {
        // Each thread walks the cases from its own offset, so that different threads run
        // different patterns as well as the same one at once.
        for (std::size_t i = 0; i < cases.size(); ++i) {
          const auto& c = cases[(i + static_cast<std::size_t>(t) * 5) % cases.size()];
          const std::string got = regexec_answer(c.re, c.row->subject);
          if (got != c.alone) {
            ++differences;
            std::lock_guard<std::mutex> hold(first_lock);
            if (first.empty())
              first = c.row->pattern + " on " + c.row->subject + ": " + got + " instead of " +
                      c.alone;
          }
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(differences.load(), 0) << first;
  for (auto& c : cases) quillpat::regfree(&c.re);
}

// ---- Generated patterns against the language they describe -------------------------------------

// A small pattern tree, rendered in extended syntax, and the set of positions where a match of it
// can end, computed over sets of positions (bit p: position p) without any backtracking. The
// overall match that a search must report follows from it: the first start whose set is not
// empty, and the highest position in that set.
struct tree {
  enum kind_t { LITERAL, ANY, LINE_START, LINE_END, SEQUENCE, CHOICE, GROUP, STAR, PLUS,
                OPTIONAL, COUNTED } kind;
  char literal = 0;
  int low = 0, high = 0;
  std::vector<tree> parts;
};

std::string render(const tree& t) {
  std::string out;
  switch (t.kind) {
    case tree::LITERAL: return std::string(1, t.literal);
    case tree::ANY: return ".";
    case tree::LINE_START: return "^";
    case tree::LINE_END: return "$";
    case tree::SEQUENCE:
      for (const auto& part : t.parts) out += render(part);
      return out;
    case tree::CHOICE:
      for (std::size_t i = 0; i < t.parts.size(); ++i) out += (i ? "|" : "") + render(t.parts[i]);
      return out;
    case tree::GROUP: return "(" + render(t.parts[0]) + ")";
    case tree::STAR: return render(t.parts[0]) + "*";
    case tree::PLUS: return render(t.parts[0]) + "+";
    case tree::OPTIONAL: return render(t.parts[0]) + "?";
    case tree::COUNTED:
      return render(t.parts[0]) + "{" + std::to_string(t.low) +
             (t.high == t.low ? "" : "," + std::to_string(t.high)) + "}";
  }
  return out;
}

using positions = std::uint32_t;

positions ends_of(const tree& t, positions starts, const std::string& s) {
  const std::size_t n = s.size();
  positions out = 0;
  switch (t.kind) {
    case tree::LITERAL:
    case tree::ANY:
      for (std::size_t p = 0; p < n; ++p)
        if ((starts >> p & 1) && (t.kind == tree::ANY || s[p] == t.literal)) out |= 1u << (p + 1);
      return out;
    case tree::LINE_START: return starts & 1u;
    case tree::LINE_END: return starts & (1u << n);
    case tree::SEQUENCE:
      out = starts;
      for (const auto& part : t.parts) out = ends_of(part, out, s);
      return out;
    case tree::CHOICE:
      for (const auto& part : t.parts) out |= ends_of(part, starts, s);
      return out;
    case tree::GROUP: return ends_of(t.parts[0], starts, s);
    case tree::OPTIONAL: return starts | ends_of(t.parts[0], starts, s);
    case tree::PLUS: starts = ends_of(t.parts[0], starts, s); [[fallthrough]];
    case tree::STAR:
      for (out = starts;;) {
        const positions next = out | ends_of(t.parts[0], out, s);
        if (next == out) return out;
        out = next;
      }
    case tree::COUNTED:
      out = starts;
      for (int i = 0; i < t.low; ++i) out = ends_of(t.parts[0], out, s);
      for (int i = t.low; i < t.high; ++i) out |= ends_of(t.parts[0], out, s);
      return out;
  }
  return out;
}

// A fixed generator (the engine's raw output is the same everywhere), so the cases are too.
struct tree_maker {
  std::mt19937 random{19};
  int below(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }

  // An operand that a repetition may apply to: a literal, ., or a group.
  tree operand(int depth) {
    const int pick = below(depth > 0 ? 6 : 4);
    if (pick < 3) return {tree::LITERAL, "aab"[pick], 0, 0, {}};
    if (pick == 3) return {tree::ANY, 0, 0, 0, {}};
    return {tree::GROUP, 0, 0, 0, {body(depth - 1)}};
  }
  // An operand, repeated or counted, or both in either order (a*{2}, a{2}*), or an anchor.
  tree piece(int depth) {
    const int pick = below(12);
    if (pick == 0) return {below(2) ? tree::LINE_START : tree::LINE_END, 0, 0, 0, {}};
    tree t = operand(depth);
    if (pick >= 4) t = repeated(t, pick >= 8);
    if (pick >= 10) t = repeated(t, pick == 10);
    return t;
  }
  tree repeated(const tree& t, bool counted) {
    if (counted) {
      const int low = below(3);
      return {tree::COUNTED, 0, low, low + below(3), {t}};
    }
    static constexpr tree::kind_t loops[] = {tree::STAR, tree::PLUS, tree::OPTIONAL};
    tree::kind_t kind = loops[below(3)];
    // Two loop operators in a row merge into one; keep them apart with a count between.
    if (t.kind == tree::STAR || t.kind == tree::PLUS || t.kind == tree::OPTIONAL)
      return {tree::COUNTED, 0, 1, 2, {t}};
    return {kind, 0, 0, 0, {t}};
  }
  tree sequence(int depth) {
    tree t{tree::SEQUENCE, 0, 0, 0, {}};
    for (int i = below(4); i > 0; --i) t.parts.push_back(piece(depth));
    return t;
  }
  tree body(int depth) {
    if (below(3)) return sequence(depth);
    tree t{tree::CHOICE, 0, 0, 0, {}};
    for (int i = 2 + below(2); i > 0; --i) t.parts.push_back(sequence(depth));
    return t;
  }
};

TEST(PatternLanguage, GeneratedPatternsFindTheLongestMatchAtTheFirstStartThatHasOne) {
  tree_maker maker;
  int checked = 0, gave_up = 0;
  std::string failures;
  for (int round = 0; round < 1000 && failures.size() < 4000; ++round) {
    const tree t = maker.body(2);
    const std::string text = render(t);
    quillpat::regex_t re{};
    ASSERT_EQ(quillpat::regcomp(&re, text.c_str(), EXT), 0) << text;
    compiled with_map(text, EXT, true), without_map(text, EXT, false);
    const std::vector<unsigned char> compiled_bytes = program_bytes(re);
    for (int k = 0; k < 8; ++k) {
      std::string subject;
      for (int i = maker.below(8); i > 0; --i) subject += "ab"[maker.below(2)];
      std::string expected;
      for (std::size_t start = 0; start <= subject.size() && expected.empty(); ++start) {
        const positions ends = ends_of(t, 1u << start, subject);
        if (ends == 0) continue;
        std::size_t end = subject.size();
        while (!(ends >> end & 1)) --end;
        expected = std::to_string(start) + "-" + std::to_string(end);
      }
      std::string wrong;
      const std::string answers[] = {regexec_answer(re, subject, &wrong),
                                     search_answer(with_map, subject, &wrong),
                                     search_answer(without_map, subject, &wrong)};
      const char* const names[] = {"regexec", "re_search with a fastmap", "re_search"};
      for (int a = 0; a < 3; ++a) {
        // Nested counts can outrun the backtracking budget: giving up is allowed, never a
        // wrong answer.
        if (answers[a] == "regexec 12" || answers[a] == "re_search -2") {
          ++gave_up;
          continue;
        }
        if (answers[a].substr(0, answers[a].find(' ')) != expected)
          failures += text + " on \"" + subject + "\": " + names[a] + " gives " + answers[a] +
                      ", the language " + (expected.empty() ? "no match" : expected) + "\n";
        else if (answers[a] != answers[0] && answers[0] != "regexec 12")
          failures += text + " on \"" + subject + "\": " + names[a] + " gives " + answers[a] +
                      ", regexec " + answers[0] + "\n";
      }
      if (!wrong.empty()) failures += text + " on \"" + subject + "\": " + wrong + "\n";
      ++checked;
    }
    if (!(program_bytes(re) == compiled_bytes)) failures += text + ": regexec wrote into it\n";
    quillpat::regfree(&re);
  }
  EXPECT_EQ(failures, "") << checked << " searches";
  EXPECT_LT(gave_up, checked / 20) << "searches that gave up, of " << 3 * checked;
}

TEST(Threads, ReSearchOnOneRecordWithItsFastmapComputedGivesTheAnswersOfOneThread) {
  // With the fastmap computed first and registers of fixed arrays, a search only reads the
  // record; each thread has arrays of its own.
  std::vector<std::unique_ptr<compiled>> patterns;
  std::vector<const loop_case*> rows;
  std::vector<std::string> alone;
  for (const auto& row : counted_cases) {
    if (row.subject.size() > 64) continue;
    auto p = std::make_unique<compiled>(row.pattern, row.cflags, true);
    ASSERT_EQ(p->error, nullptr) << row.pattern;
    ASSERT_EQ(quillpat::re_compile_fastmap(&p->record), 0) << row.pattern;
    p->record.register_mode = quillpat::ARRAYS_FIXED;
    patterns.push_back(std::move(p));
    rows.push_back(&row);
  }
  auto answer = [&](std::size_t i) {
    regoff_t starts[8], ends[8];
    match_registers regs{8, starts, ends};
    subject_block s(rows[i]->subject);
    const std::int32_t r = quillpat::re_search(&patterns[i]->record, s.data(), s.size(), 0,
                                               s.size(), &regs);
    return r < 0 ? std::to_string(r) : slots_text(starts, ends, patterns[i]->record.re_nsub + 1);
  };
  for (std::size_t i = 0; i < rows.size(); ++i) alone.push_back(answer(i));
  std::atomic<int> differences{0};
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 40; ++round)
        for (std::size_t i = 0; i < rows.size(); ++i) {
          const std::size_t k = (i + t * 3) % rows.size();
          if (answer(k) != alone[k]) ++differences;
        }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(differences.load(), 0);
}

TEST(GivingUp, ARegcompWhoseFastmapCannotBeComputedStillCompilesAndSearches) {
  // Seven nested loops leave six branches pending before the first literal: more than a limit
  // of 4 lets the fastmap's work stack hold. The pattern is then searched without one.
  const char* text = "(((((((x*)*)*)*)*)*)*)*y";
  quillpat::regex_t re{};
  {
    failure_limit limit(4);
    ASSERT_EQ(quillpat::regcomp(&re, text, EXT), 0);
  }
  regmatch_t pm[1];
  ASSERT_EQ(quillpat::regexec(&re, "--xy", 1, pm, 0), 0);
  EXPECT_EQ(pm[0].rm_so, 2);
  EXPECT_EQ(pm[0].rm_eo, 4);
  EXPECT_EQ(quillpat::regexec(&re, "--x-", 1, pm, 0), quillpat::REG_NOMATCH);
  quillpat::regfree(&re);
}

// ---- Classic POSIX cases: the overall match ----------------------------------------------------------

struct conformance_case {
  const char* pattern;  // extended syntax
  const char* subject;
  regoff_t start, end;  // -1 -1: no match
};

const conformance_case conformance_cases[] = {
    // Alternation with shared prefixes: the longest alternative at the leftmost start.
    {"a|ab|abc", "abcd", 0, 3},
    {"abc|ab|a", "abcd", 0, 3},
    {"xy|xyz", "xyz", 0, 3},
    {"b|ab", "ab", 0, 2},
    {"a*|b", "b", 0, 1},
    {"(a|ab)(c|bcd)", "abcd", 0, 4},
    {"(a|ab)(c|bcd)(d*)", "abcd", 0, 4},
    {"(ab|a)(bcd|c)", "abcd", 0, 4},
    {"(ab|abc)(cd|d)", "abcd", 0, 4},
    {"(wee|week)(knights|night)", "weeknights", 0, 10},
    {"(a|ab)(bc|c)", "abc", 0, 3},
    {"(foo|foobar)(bar)?", "foobar", 0, 6},
    {"(a|b)*c|(a|ab)*c", "abc", 0, 3},
    // Nested repetitions.
    {"(a*)*", "aaa", 0, 3},
    {"(a*)+", "b", 0, 0},
    {"(a+)*", "aa", 0, 2},
    {"(a+)+b", "aaab", 0, 4},
    {"((ab)*c)*d", "abcabccd", 0, 8},
    {"(a*b*)*c", "abbac", 0, 5},
    {"((a|b)*)*c", "ababc", 0, 5},
    {"(a{1,2}){2}", "aaa", 0, 3},
    {"(a{1,2}){2}", "aaaaa", 0, 4},
    {"(a*|b)*", "ab", 0, 2},
    {"(a+|b)*", "ab", 0, 2},
    {"(a+|b)?", "ab", 0, 1},
    {"(aa|aaa)*", "aaaaa", 0, 5},
    {"(aa|aaa)*", "a", 0, 0},
    {"(.*)*x", "abx", 0, 3},
    // Empty alternatives.
    {"(|a)*", "aa", 0, 2},
    {"(a|)*b", "aab", 0, 3},
    {"(a|)+", "aa", 0, 2},
    {"a(|b)c", "ac", 0, 2},
    {"a(|b)c", "abc", 0, 3},
    {"x(|y)", "xy", 0, 2},
    {"(|x)y", "zy", 1, 2},
    {"(a||b)c", "bc", 0, 2},
    // Anchors in groups.
    {"(^a)", "ba", -1, -1},
    {"(^a|b)c", "ac", 0, 2},
    {"(^a|b)c", "bac", -1, -1},
    {"x(^a|b)", "xa", -1, -1},
    {"x(^a|b)", "xb", 0, 2},
    {"(a$)", "ab", -1, -1},
    {"(a$)", "ba", 1, 2},
    {"(b|a$)", "ab", 1, 2},
    {"^(a|b)*$", "abab", 0, 4},
    {"^(a|b)*$", "abc", -1, -1},
    {"(^|x)a", "xa", 0, 2},
    {"(^|x)a", "ya", -1, -1},
    {"(^|x)a", "a", 0, 1},
    {"a(^|b)", "a", -1, -1},
    {"a(^|b)", "ab", 0, 2},
    {"(a|$)", "b", 1, 1},
    {"(^a)*b", "aab", 2, 3},
    {"(a|^b)+", "bab", 0, 2},
};

TEST(Conformance, ClassicCasesGiveTheLeftmostLongestMatch) {
  for (const auto& row : conformance_cases) {
    const std::string subject = row.subject;
    const std::string expected =
        row.start < 0 ? "" : std::to_string(row.start) + "-" + std::to_string(row.end);
    const std::string where = std::string(row.pattern) + " on \"" + row.subject + "\"";
    quillpat::regex_t re{};
    ASSERT_EQ(quillpat::regcomp(&re, row.pattern, EXT), 0) << where;
    std::string wrong;
    const std::string got = regexec_answer(re, subject, &wrong);
    EXPECT_EQ(got.substr(0, got.find(' ')), expected) << where << " [regexec]";
    EXPECT_EQ(wrong, "") << where << " [regexec registers]";
    quillpat::regfree(&re);
    for (bool with_fastmap : {true, false}) {
      compiled p(row.pattern, EXT, with_fastmap);
      ASSERT_EQ(p.error, nullptr) << where;
      wrong.clear();
      const std::string found = search_answer(p, subject, &wrong);
      EXPECT_EQ(found.substr(0, found.find(' ')), expected)
          << where << (with_fastmap ? " [re_search with a fastmap]" : " [re_search]");
      EXPECT_EQ(wrong, "") << where << " registers";
    }
  }
}

}  // namespace
