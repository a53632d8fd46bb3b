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

TEST(SharedPattern, ThreadsSearchingOneRecordGetTheAnswersOfOne) {
  for (const shared_case& c : shared_cases) {
    regex_t re;
    ASSERT_EQ(regcomp(&re, c.pattern, c.cflags), REG_OK) << c.pattern;
    std::vector<std::string> expected;
    for (const char* subject : subjects) expected.push_back(answer_of(re, subject));
    const regex_t record = re;
    const std::string program(reinterpret_cast<const char*>(re.code), re.code_length);

    constexpr int threads = 4;
    std::vector<int> wrong(threads, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back([&, t] {
        for (int round = 0; round < 50; ++round)
          for (std::size_t i = 0; i < std::size(subjects); ++i) {
            if (answer_of(re, subjects[i]) != expected[i]) ++wrong[t];
            auto size = static_cast<std::int32_t>(std::strlen(subjects[i]));
            if ((re_search(&re, subjects[i], size, 0, size, nullptr) >= 0) !=
                (expected[i][0] == '0'))
              ++wrong[t];
          }
      });
    }
    for (std::thread& worker : workers) worker.join();
    for (int t = 0; t < threads; ++t) EXPECT_EQ(wrong[t], 0) << c.pattern << ", thread " << t;
    EXPECT_EQ(std::memcmp(&record, &re, sizeof record), 0) << c.pattern;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(re.code), re.code_length), program)
        << c.pattern;
    regfree(&re);
  }
}

}  // namespace
