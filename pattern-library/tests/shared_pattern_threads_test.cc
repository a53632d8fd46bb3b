// One compiled pattern searched by several threads at once: after regcomp the record is only
// read, so concurrent regexec calls (and re_search without registers, its fastmap computed)
// give the answers of one thread alone and leave the record and its program as they were.
// The tsan preset runs this under ThreadSanitizer, which reports any data race.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "program_fixture.h"

namespace {

using namespace quillpat;
// Qualified: the C library declares functions and variables of the same names.
using quillpat::regcomp;
using quillpat::regexec;
using quillpat::regfree;
using quillpat::regmatch_t;
using quillpat::regex_t;

struct shared_case {
  const char* pattern;
  int cflags;
};

// Counted loops, loops that may match empty, loop ends that drop their failure point, case
// folding with classes, back-references and alternatives: every kind of per-match state.
const shared_case shared_cases[] = {
    {"(a*){2}b", REG_EXTENDED},
    {"\\(a*\\)*b", 0},
    {"a*b", 0},
    {"[[:upper:]]+x", REG_EXTENDED | REG_ICASE},
    {"\\(ab*\\)\\1", 0},
    {"(wee|week)(knights|night)", REG_EXTENDED},
    {"^.*=(.*)$", REG_EXTENDED | REG_NEWLINE},
    {"x(a?){3}y", REG_EXTENDED},
};

const char* const subjects[] = {
    "aab", "b", "xaay", "weeknights", "abbabb", "key=value\nnext", "AbCx", "", "aaaaaaaaaaaaab",
};

std::string answer_of(const regex_t& re, const char* subject) {
  regmatch_t pmatch[4];
  int result = regexec(&re, subject, 4, pmatch, 0);
  std::string text = std::to_string(result);
  if (result == 0)
    for (const regmatch_t& m : pmatch)
      text += " " + std::to_string(m.rm_so) + "-" + std::to_string(m.rm_eo);
  return text;
}

// Every thread searches every pattern, each thread in another order, so that the records are
// shared and what a search keeps per thread (the start-byte scan) differs between threads.
TEST(SharedPattern, ThreadsSearchingOneRecordGetTheAnswersOfOne) {
  constexpr std::size_t pattern_count = std::size(shared_cases);
  regex_t records[pattern_count];
  std::vector<std::string> expected[pattern_count];
  regex_t before[pattern_count];
  std::string programs[pattern_count];
  for (std::size_t p = 0; p < pattern_count; ++p) {
    ASSERT_EQ(regcomp(&records[p], shared_cases[p].pattern, shared_cases[p].cflags), REG_OK)
        << shared_cases[p].pattern;
    for (const char* subject : subjects) expected[p].push_back(answer_of(records[p], subject));
    before[p] = records[p];
    programs[p].assign(reinterpret_cast<const char*>(records[p].code), records[p].code_length);
  }

  constexpr int threads = 4;
  std::vector<int> wrong(threads, 0);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      for (int round = 0; round < 30; ++round)
        for (std::size_t k = 0; k < pattern_count; ++k) {
          const std::size_t p = (k + static_cast<std::size_t>(t) * 3) % pattern_count;
          for (std::size_t i = 0; i < std::size(subjects); ++i) {
            if (answer_of(records[p], subjects[i]) != expected[p][i]) ++wrong[t];
            auto size = static_cast<std::int32_t>(std::strlen(subjects[i]));
            if ((re_search(&records[p], subjects[i], size, 0, size, nullptr) >= 0) !=
                (expected[p][i][0] == '0'))
              ++wrong[t];
          }
        }
    });
  }
  for (std::thread& worker : workers) worker.join();
  for (int t = 0; t < threads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
  for (std::size_t p = 0; p < pattern_count; ++p) {
    const char* text = shared_cases[p].pattern;
    EXPECT_EQ(std::memcmp(&before[p], &records[p], sizeof(regex_t)), 0) << text;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(records[p].code), records[p].code_length),
              programs[p])
        << text;
    regfree(&records[p]);
  }
}

}  // namespace
