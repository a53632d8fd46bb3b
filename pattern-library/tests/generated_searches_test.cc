// Hostile patterns searched in hostile subjects: random syntax words, multibyte kinds,
// translation, fastmaps, register modes, subjects split in two parts held in blocks of exactly
// their size, and random start, range and stop. Every search and match gives -2, -1 or a result
// inside what it was asked to try, with registers inside the subject; the sanitizers see any
// read outside it. Backtracking bombs on long subjects end with an answer or -2.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <random>
#include <string>

#include "program_fixture.h"

namespace {

using namespace quillpat;
// Qualified: the C library declares functions and variables of the same names.
using quillpat::re_match_2;
using quillpat::re_search;
using quillpat::re_search_2;
using program_fixture::multibyte_kind;
using program_fixture::search_pattern;
using program_fixture::subject_part;

const std::string pattern_pieces[] = {
    "a", "b", "A", "(", ")", "[", "]", "{", "}", "|", "\\", "*", "+", "?", "^", "$", ".", "-",
    "0", "1", "2", "w", "<", ">", "`", "'", "\n", "\x81", "\x40", "\xB0", "\xA5", "[:alpha:]",
    "\\{", "\\}", "\\(", "\\)", "\\|", "{1,3}", "\\{0,2\\}", "\\{2\\}", "{0}", "[^", ".*\n",
    "\\+", "\\?", "\\1", "\\2", "\\b", "\\B", "\\w", "\\W", "\\<", "\\>", "\\`", "\\'", "a*",
    "(a*)*", "\\(a*\\)*", "[a-b]", "[^a]"};

const char subject_bytes[] = {'a', 'b', 'A', '\n', '\0', '\x81', '\x40', '\xB0', '\xA5', '-',
                              ' ', 'x', '=', '\xFF'};

std::string random_text(std::mt19937& random, std::size_t longest) {
  std::string text;
  for (std::size_t n = random() % (longest + 1); n > 0; --n)
    text += subject_bytes[random() % std::size(subject_bytes)];
  return text;
}

// Registers inside the subject, slot 0 at the match.
void check_registers(const match_registers& regs, std::int32_t start, std::int32_t end,
                     std::int32_t total, const std::string& context) {
  ASSERT_GE(regs.slot_count, 1u) << context;
  EXPECT_EQ(regs.starts[0], start) << context;
  EXPECT_EQ(regs.ends[0], end) << context;
  // A group is unset, or one round's span: start <= end, inside the match.
  for (std::uint32_t g = 1; g < regs.slot_count; ++g) {
    if (regs.starts[g] == -1 && regs.ends[g] == -1) continue;
    EXPECT_TRUE(regs.starts[g] >= start && regs.starts[g] <= regs.ends[g] &&
                regs.ends[g] <= end && end <= total)
        << context << " group " << g << " at " << regs.starts[g] << "-" << regs.ends[g];
  }
}

TEST(GeneratedSearches, GiveAPositionOrMinusOneOrMinusTwoAndStayInsideTheSubject) {
  program_fixture::case_folding_map folding;
  std::mt19937 random(11);
  for (int round = 0; round < 40000; ++round) {
    std::string text;
    for (unsigned n = random() % 10; n > 0; --n)
      text += pattern_pieces[random() % std::size(pattern_pieces)];
    std::uint32_t syntax = random() & 0x3FFFF;
    multibyte_kind kind(static_cast<std::int32_t>(random() % 3));
    search_pattern pattern(text, syntax, random() % 4 == 0 ? folding.map : nullptr,
                           random() % 2 == 0);
    if (pattern.result != REG_OK) continue;

    std::string subject = random_text(random, 12);
    auto total = static_cast<std::int32_t>(subject.size());
    std::size_t split = random() % (subject.size() + 1);
    subject_part one(std::string_view(subject).substr(0, split));
    subject_part two(std::string_view(subject).substr(split));
    for (int attempt = 0; attempt < 4; ++attempt) {
      std::int32_t stop = static_cast<std::int32_t>(random() % (subject.size() + 1));
      std::int32_t start = static_cast<std::int32_t>(random() % (subject.size() + 2)) - 1;
      std::int32_t range = static_cast<std::int32_t>(random() % (2 * subject.size() + 3)) -
                           static_cast<std::int32_t>(subject.size()) - 1;
      std::string context = "\"" + text + "\" under " + std::to_string(syntax) + " in \"" +
                            subject + "\" split " + std::to_string(split) + ", start " +
                            std::to_string(start) + " range " + std::to_string(range) +
                            " stop " + std::to_string(stop);

      match_registers regs{0, nullptr, nullptr};
      pattern.record.register_mode = ARRAYS_NONE;
      std::int32_t found = re_search_2(&pattern.record, one.data(), one.size(), two.data(),
                                       two.size(), start, range, &regs, stop);
      if (found >= 0) {
        std::int32_t low = range >= 0 ? start : start + range;
        std::int32_t high = range >= 0 ? start + range : start;
        EXPECT_TRUE(found >= low && found <= high && found <= stop) << context << ": " << found;
        if (!pattern.record.no_groups && regs.slot_count > 0) {
          std::int32_t end = regs.ends[0];
          EXPECT_TRUE(end >= found && end <= stop) << context;
          check_registers(regs, found, end, total, context);
        }
      } else {
        EXPECT_TRUE(found == -1 || found == -2) << context << ": " << found;
      }
      std::free(regs.starts);
      std::free(regs.ends);

      std::int32_t pos = start < 0 ? 0 : start;
      regoff_t fixed_starts[3];
      regoff_t fixed_ends[3];
      match_registers fixed{3, fixed_starts, fixed_ends};
      pattern.record.register_mode = ARRAYS_FIXED;
      std::int32_t length = re_match_2(&pattern.record, one.data(), one.size(), two.data(),
                                       two.size(), pos, &fixed, stop);
      if (length >= 0) {
        EXPECT_LE(pos + length, stop) << context;
        if (!pattern.record.no_groups) check_registers(fixed, pos, pos + length, total, context);
      } else {
        EXPECT_TRUE(length == -1 || length == -2) << context << ": " << length;
      }
    }
  }
}

// With a limit of 2000 the stack stops these at once. With the limit at load the stack takes
// them and the budget ends them (32,000 resumptions per byte): later, so on 128 bytes here.
TEST(GeneratedSearches, BacktrackingBombsOnLongSubjectsEndPromptly) {
  for (const char* text : {"\\(a*\\)*b", ".*.*=.*", "\\(\\(a*\\)*\\)*b"}) {
    search_pattern pattern(text, 0, nullptr, true);
    subject_part subject(std::string(128, 'a'));
    std::int32_t found =
        re_search(&pattern.record, subject.data(), subject.size(), 0, subject.size(), nullptr);
    EXPECT_TRUE(found == -2 || found >= -1) << text << ": " << found;
  }
  const std::int32_t saved = quillpat::re_max_failures;
  quillpat::re_max_failures = 2000;
  struct bomb {
    const char* pattern;
    std::string subject;
  } bombs[] = {
      {"\\(a*\\)*b", std::string(10240, 'a')},
      {"\\(a*\\)*b", std::string(10240, 'a') + "b"},
      {".*.*=.*", std::string(10240, 'x')},
      {".*.*=.*", std::string(10240, 'x') + "="},
      {"\\(.*\\)*\\1=", std::string(10240, 'y')},
      {"\\(\\(a*\\)*\\)*b", std::string(10240, 'a')},
  };
  for (const bomb& b : bombs) {
    for (bool with_fastmap : {false, true}) {
      search_pattern pattern(b.pattern, 0, nullptr, with_fastmap);
      ASSERT_EQ(pattern.result, REG_OK) << b.pattern;
      subject_part subject(b.subject);
      std::int32_t found =
          re_search(&pattern.record, subject.data(), subject.size(), 0, subject.size(), nullptr);
      EXPECT_TRUE(found == -2 || found >= -1) << b.pattern << ": " << found;
    }
  }
  quillpat::re_max_failures = saved;
}

// Within the failure limit a pattern such as \(a*\)*b can still resume at exponentially many
// failure points on a few dozen bytes that it cannot match: the matcher gives up with -2 once a
// match, or all the matches of a search, have resumed at more than their budget allows, while a
// search that needs fewer, even many thousands, keeps its answer.
TEST(GeneratedSearches, ExponentialBacktrackingOnShortSubjectsGivesMinusTwo) {
  struct bomb {
    const char* pattern;
    std::string subject;
    bool search;
    std::int32_t expected;
  } bombs[] = {
      {"\\(a*\\)*b", std::string(40, 'a') + "Mb", false, -2},
      {"\\(a*\\)*b", std::string(40, 'a') + "Mb", true, -2},
      {"\\(\\(a*\\)*\\)*b", std::string(30, 'a') + "M", true, -2},
      {"\\(a*\\)*b", std::string(12, 'a') + "Mb", false, -1},
      {"\\(a*\\)*b", std::string(12, 'a') + "Mb", true, 13},
      {".*.*.*=", std::string(60, 'x'), true, -1},
      {".*.*=", std::string(300, 'x') + "=", true, 0},
  };
  for (const bomb& b : bombs) {
    search_pattern pattern(b.pattern, 0, nullptr, true);
    ASSERT_EQ(pattern.result, REG_OK) << b.pattern;
    subject_part subject(b.subject);
    std::int32_t found =
        b.search ? re_search(&pattern.record, subject.data(), subject.size(), 0, subject.size(),
                             nullptr)
                 : re_match(&pattern.record, subject.data(), subject.size(), 0, nullptr);
    EXPECT_EQ(found, b.expected) << b.pattern << " over " << b.subject.size() << " bytes";
  }
}

}  // namespace
