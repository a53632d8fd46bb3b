// The automaton against the matcher: every search that the automaton answers gives the start,
// the length and the registers that the matcher tried at every start gives (where it does not
// give up with -2), over random patterns and subjects in one or two
// parts, stops before the end, both directions, translation maps and the anchor flags; and the
// searches whose backtracking the matcher gives up on get their answers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "automaton.h"
#include "program_fixture.h"

namespace {

using namespace quillpat;
using quillpat::re_search;
using quillpat::re_search_2;
using program_fixture::automaton_always;
using program_fixture::fast_paths_off;
using program_fixture::search_pattern;
using program_fixture::subject_part;

const std::string pattern_pieces[] = {
    "a", "b", "A", "x", "\\(", "\\)", "\\|", "*", "+", "?", "^", "$", ".", "[ab]", "[^a]",
    "[[:upper:]]", "[A-Z]", "\n", "\\`", "\\'", "\\b", "\\B", "\\<", "\\>", "\\w", "\\W",
    "a*", ".*", ".*\n", "\\(a*\\)*", "\\(a\\|ab\\)", "\\(\\)", "-", "\\1",
    "\\{1,3\\}", "\\{0,1\\}", "{2,3}", "\\{0\\}", "\\{2\\}", "\\{0,2\\}", "[ab]\\{2,\\}", "x\\{1,\\}"};

const char subject_bytes[] = {'a', 'b', 'A', 'B', 'x', '\n', '\0', '-', ' ', '_', '\xE9'};

// The syntax bits that change how these pieces compile, and the two named sets.
std::uint32_t random_syntax(std::mt19937& random) {
  switch (random() % 4) {
    case 0: return 0;
    case 1: return SYNTAX_POSIX_BASIC;
    case 2: return random() & 0x3FFFF;
    default:
      return (random() % 2 ? SYNTAX_DOT_MATCHES_NEWLINE : 0) |
             (random() % 2 ? SYNTAX_DOT_NOT_NUL : 0) |
             (random() % 2 ? SYNTAX_NOT_LIST_EXCLUDES_NEWLINE : 0) | SYNTAX_CHAR_CLASSES |
             (random() % 2 ? SYNTAX_INTERVALS : 0);
  }
}

// Newlines, NULs and bytes above 127 as escapes, so that a failure shows the case on one line.
std::string escaped(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c < 32 || c > 126) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

struct search_result {
  std::int32_t start;
  std::string registers;
};

search_result search(search_pattern& pattern, const subject_part& one, const subject_part& two,
                     std::int32_t start, std::int32_t range, std::int32_t stop, bool registers) {
  match_registers regs{0, nullptr, nullptr};
  pattern.record.register_mode = ARRAYS_NONE;
  search_result r{re_search_2(&pattern.record, one.data(), one.size(), two.data(), two.size(),
                              start, range, registers ? &regs : nullptr, stop),
                  ""};
  if (r.start >= 0 && registers && regs.slot_count > 0)
    r.registers = program_fixture::registers_text(regs, pattern.record.re_nsub + 1);
  std::free(regs.starts);
  std::free(regs.ends);
  return r;
}

TEST(Automaton, AnswersRandomSearchesAsTheMatcherDoes) {
  program_fixture::case_folding_map folding;
  unsigned char odd_map[256];
  std::mt19937 random(getenv("SEED") ? atoi(getenv("SEED")) : 20);
  automaton_always short_subjects_too;
  int answered = 0;
  int compared = 0;
  for (int round = 0; round < (getenv("ROUNDS") ? atoi(getenv("ROUNDS")) : 30000); ++round) {
    std::string text;
    for (unsigned n = 1 + random() % 8; n > 0; --n)
      text += pattern_pieces[random() % std::size(pattern_pieces)];
    // Now and then a map that sends some bytes onto others, newlines and NULs included.
    for (unsigned b = 0; b < 256; ++b) odd_map[b] = static_cast<unsigned char>(b);
    for (int k = 0; k < 3; ++k)
      odd_map[static_cast<unsigned char>(subject_bytes[random() % std::size(subject_bytes)])] =
          static_cast<unsigned char>(subject_bytes[random() % std::size(subject_bytes)]);
    const unsigned map_choice = random() % 4;
    unsigned char* map = map_choice == 0 ? folding.map : map_choice == 1 ? odd_map : nullptr;
    const std::uint32_t syntax = random_syntax(random);
    search_pattern pattern(text, syntax, map, random() % 2 == 0);
    if (pattern.result != REG_OK) continue;
    pattern.record.newline_anchors = random() % 2;
    pattern.record.not_line_start = random() % 4 == 0;
    pattern.record.not_line_end = random() % 4 == 0;
    pattern.record.no_groups = random() % 8 == 0;

    std::string subject;
    for (unsigned n = random() % 14; n > 0; --n)
      subject += subject_bytes[random() % std::size(subject_bytes)];
    const auto total = static_cast<std::int32_t>(subject.size());
    const std::size_t split = random() % (subject.size() + 1);
    subject_part one(std::string_view(subject).substr(0, split));
    subject_part two(std::string_view(subject).substr(split));
    for (int attempt = 0; attempt < 4; ++attempt) {
      const std::int32_t stop =
          random() % 2 ? total : static_cast<std::int32_t>(random() % (subject.size() + 1));
      const std::int32_t start = static_cast<std::int32_t>(random() % (subject.size() + 1));
      const std::int32_t range = random() % 2 ? total - start
                                              : static_cast<std::int32_t>(random() % (2 * total + 1)) - total;
      const bool registers = random() % 3 != 0;
      search_result fast = search(pattern, one, two, start, range, stop, registers);
      search_result slow;
      {
        // The matcher at every start: no fastmap, no fast path.
        fast_paths_off off;
        unsigned char* fastmap = pattern.record.fastmap;
        pattern.record.fastmap = nullptr;
        slow = search(pattern, one, two, start, range, stop, registers);
        pattern.record.fastmap = fastmap;
      }
      if (slow.start == -2) continue;
      ++compared;
      if (automaton_for(&pattern.record) != nullptr) ++answered;
      EXPECT_TRUE(fast.start == slow.start && fast.registers == slow.registers)
          << "\"" << escaped(text) << "\" under " << syntax << " map " << map_choice << " anchors "
          << int{pattern.record.newline_anchors} << int{pattern.record.not_line_start}
          << int{pattern.record.not_line_end} << " no_groups " << int{pattern.record.no_groups}
          << " in \"" << escaped(subject) << "\" split " << split << ", start " << start << " range "
          << range << " stop " << stop << ": " << fast.start << " [" << fast.registers
          << "], the matcher " << slow.start << " [" << slow.registers << "]";
    }
  }
  // Most of these programs are ones the automaton takes.
  EXPECT_GT(answered, compared / 2);
}

// A counted loop's rounds may each match differently, and any of them may be empty: the
// automaton takes one copy of the operand per round. Expected starts and ends worked out from
// what the patterns describe (extended syntax).
TEST(Automaton, CountsTheRoundsOfEachWayThroughACountedLoop) {
  struct case_t {
    const char* pattern;
    const char* subject;
    std::int32_t start;
    std::int32_t end;
  } cases[] = {
      {"(a*){2}b", "aab", 0, 3},
      {"(ab|a){2}c", "abac", 0, 4},
      {"x(a?){3}y", "xaay", 0, 4},
      {"([a-c]*){2,3}d", "abcabd", 0, 6},
      {"a+{2}", "aa", 0, 2},
      {"(a*){1,2}b", "aab", 0, 3},
      {"a?{2}", "a", 0, 1},
      {"(ab?){2}", "ab", -1, -1},
      {"([0-9]+){2}", "12", 0, 2},
      {"(ab+){2}", "abb", -1, -1},
      {"(a+){2}b", "aab", 0, 3},
      {"((25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.){3}(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)",
       "12.2.0-14", -1, -1},
      {"((25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.){3}(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)",
       "at 10.0.255.7.", 3, 13},
      {"(a|ab){2,4}c", "abababac", 0, 8},
      {"b{0}c", "bc", 1, 2},
      {"(x{0,2}y){2}", "xyxxxy", -1, -1},
      {"(x{0,2}y){2}", "zxyxxy", 1, 6},
      {"(a|ab){2,}c", "abababac", 0, 8},
      {"(a*){2,}x", "aax", 0, 3},
      {"(a*){3,}x", "ab", -1, -1},
      {"[0-9]{3,}-", "12-345-", 3, 7},
  };
  automaton_always short_subjects_too;
  for (const case_t& c : cases) {
    search_pattern pattern(c.pattern, SYNTAX_POSIX_EXTENDED, nullptr, true);
    ASSERT_EQ(pattern.result, REG_OK) << c.pattern;
    ASSERT_NE(automaton_for(&pattern.record), nullptr) << c.pattern;
    subject_part subject(c.subject);
    subject_part empty("");
    search_result r = search(pattern, empty, subject, 0, subject.size(), subject.size(), false);
    EXPECT_EQ(r.start, c.start) << c.pattern << " in " << c.subject;
    if (c.start < 0) continue;
    // The longest match from the start found ends where expected.
    automaton_match found;
    const subject_text text{nullptr, 0, reinterpret_cast<const unsigned char*>(c.subject),
                            subject.size(), subject.size()};
    run_automaton(*automaton_for(&pattern.record), &pattern.record, text, c.start, c.start,
                  false, true, &found);
    EXPECT_EQ(found.start, c.start) << c.pattern;
    EXPECT_EQ(found.end, c.end) << c.pattern << " in " << c.subject;
  }
  // Without an upper bound a loop runs up to 32767 rounds: over fewer bytes than that, as many
  // as a match can need.
  search_pattern unbounded("a{2,}", SYNTAX_POSIX_EXTENDED, nullptr, true);
  ASSERT_NE(automaton_for(&unbounded.record), nullptr);
  EXPECT_EQ(automaton_for(&unbounded.record)->longest_stretch, 32767);
  // An upper bound of a thousand rounds is more copies than the automaton takes.
  search_pattern thousand("[ab]{1,1000}", SYNTAX_POSIX_EXTENDED, nullptr, true);
  EXPECT_EQ(automaton_for(&thousand.record), nullptr);
}

// Where the matcher gives up (its budget of resumptions, its stack), one pass over the subject
// answers: the answers worked out from what each pattern can match there.
TEST(Automaton, AnswersWhereTheMatcherGivesUp) {
  struct case_t {
    const char* pattern;
    std::string subject;
    bool registers;
    std::int32_t max_failures;
    std::int32_t expected;
    const char* registers_expected;
    const char* what;
  } cases[] = {
      {"\\(a*\\)*b", std::string(40, 'a') + "Mb", false, 2000, 41, "", "no b before M"},
      {"\\(a*\\)*b", std::string(40, 'a') + "Mb", true, 2000, 41, "41-42 41-41",
       "the match is b alone, the group's round empty"},
      {"\\(\\(a*\\)*\\)*b", std::string(30, 'a') + "M", false, 2000, -1, "", "no b at all"},
      {".*x", std::string(20, 'a'), false, 10, -1, "", "no x, within a small stack"},
      {".*x", std::string(100, 'a') + "x", false, 10, 0, "", "the x at the end"},
      {".*x", std::string(100, 'a') + "x", true, 10, -2, "",
       "the registers come from the matcher, which still needs its stack"},
      {"[ab]*a", std::string(100, 'a'), false, 4, 0, "", "a match at the first a"},
      {"a*b", std::string(50000, 'a') + "c", false, 2000, -1, "", "50,000 a's, no b"},
      {"\\(a*\\)*b", std::string(2700, 'a') + "c", true, 2000, -1, "", "2,700 a's, no b"},
      {"[^=][^=]*=\\(.*\\)", std::string(20000, 'k'), true, 2000, -1, "", "no ="},
      {"\\(a*\\)\\{2,\\}x", "ab", false, 2000, -1, "", "32767 empty rounds to try, no x"},
      {"\\(a*\\)\\{2,\\}x", "aaxb", false, 2000, 0, "", "rounds of a's, then x"},
  };
  for (const case_t& c : cases) {
    search_pattern pattern(c.pattern, SYNTAX_INTERVALS, nullptr, true);
    ASSERT_EQ(pattern.result, REG_OK) << c.pattern;
    const std::int32_t saved = re_max_failures;
    re_max_failures = c.max_failures;
    subject_part subject(c.subject);
    subject_part empty("");
    search_result r = search(pattern, empty, subject, 0, subject.size(), subject.size(), c.registers);
    re_max_failures = saved;
    EXPECT_EQ(r.start, c.expected) << c.what;
    EXPECT_EQ(r.registers, c.registers_expected) << c.what;
  }
}

}  // namespace

// Each thread keeps its own automaton: threads searching different patterns at once, each over
// a subject long enough for the automaton, get their own answers, and a thread's automaton is
// released when it ends (the sanitizers' leak check sees it).
TEST(Automaton, KeepsOneAutomatonPerThread) {
  struct work {
    const char* pattern;
    std::string subject;
    std::int32_t expected;
  } jobs[] = {
      {"a*b", std::string(3000, 'a') + "b", 0},
      {"x\\(y\\|z\\)*w", std::string(2000, 'q') + "xyzyzw", 2000},
      {"[0-9][0-9]*-", std::string(2500, '7'), -1},
      {"\\(a*\\)*c", std::string(2000, 'a') + "c", 0},
  };
  std::vector<std::thread> threads;
  std::vector<int> wrong(std::size(jobs), 0);
  for (std::size_t j = 0; j < std::size(jobs); ++j) {
    threads.emplace_back([&, j] {
      const work& w = jobs[j];
      search_pattern pattern(w.pattern, 0, nullptr, true);
      const auto size = static_cast<std::int32_t>(w.subject.size());
      for (int round = 0; round < 50; ++round)
        if (re_search(&pattern.record, w.subject.data(), size, 0, size, nullptr) != w.expected)
          ++wrong[j];
    });
  }
  for (std::thread& t : threads) t.join();
  for (std::size_t j = 0; j < std::size(jobs); ++j) EXPECT_EQ(wrong[j], 0) << jobs[j].pattern;
}

namespace {

// Around the bound of an interval without an upper limit (32767 rounds) and the stretch from
// which the searcher takes the automaton: its answer and registers are the matcher's.
TEST(Automaton, AgreesWithTheMatcherAtItsBounds) {
  const std::int32_t saved = re_max_failures;
  re_max_failures = -1;
  // Patterns whose matcher needs no more than a pass at a start, so that the comparison is quick.
  for (const char* text : {"x\\{1,\\}", "\\(x\\)\\{2,\\}"}) {
    search_pattern pattern(text, SYNTAX_INTERVALS, nullptr, true);
    ASSERT_EQ(pattern.result, REG_OK) << text;
    for (std::int32_t n : {1022, 1023, 1024, 1025, 32765, 32766, 32767, 32768, 32769}) {
      for (const char* tail : {"", "y"}) {
        subject_part subject(std::string(static_cast<std::size_t>(n), 'x') + tail);
        subject_part empty("");
        search_result fast =
            search(pattern, empty, subject, 0, subject.size(), subject.size(), true);
        search_result slow;
        {
          fast_paths_off off;
          slow = search(pattern, empty, subject, 0, subject.size(), subject.size(), true);
        }
        EXPECT_EQ(fast.start, slow.start) << text << " on " << n << tail;
        EXPECT_EQ(fast.registers, slow.registers) << text << " on " << n << tail;
      }
    }
  }
  re_max_failures = saved;
}

}  // namespace
