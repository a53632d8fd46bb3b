// The program run as a process against the rules of deep expressions and of modification times:
// nesting under a hard stack limit never ends in a signal, and -nt and -ot see nanoseconds.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "program_runs.h"
#include "temporary_directory.h"

namespace program_tests {
namespace {

// Sets the soft and the hard stack limit, as "ulimit -s" does in a shell, so the program cannot
// raise it again.
std::function<void()> stack_limit(rlim_t bytes) {
  return [bytes] {
    struct rlimit limit {bytes, bytes};
    if (setrlimit(RLIMIT_STACK, &limit) != 0) _exit(125);
  };
}

std::vector<std::string> nested(int depth, const std::string& open, const std::string& inner,
                                const std::string& close) {
  std::vector<std::string> argv = {"test"};
  for (int i = 0; i < depth; ++i) argv.push_back(open);
  argv.push_back(inner);
  if (!close.empty())
    for (int i = 0; i < depth; ++i) argv.push_back(close);
  return argv;
}

std::vector<std::string> chained(int terms, const std::string& joiner) {
  std::vector<std::string> argv = {"test", "x"};
  for (int i = 1; i < terms; ++i) {
    argv.push_back(joiner);
    argv.push_back("x");
  }
  return argv;
}

// A deep expression is either evaluated (true here, so status 0 and nothing said) or refused
// with one line on standard error and status 1, in German under LANGUAGE=de; never a signal.
TEST(DeepNestingFromRules, NeverEndsInASignal) {
  struct row {
    std::vector<std::string> argv;
    rlim_t stack;
    int status_if_evaluated;
    const char* shows;
  } rows[] = {
      {nested(60000, "(", "x", ")"), 8u << 20, 0, "60000 parentheses under 8 MiB"},
      {nested(10000, "(", "x", ")"), 1u << 20, 0, "10000 parentheses under 1 MiB"},
      {nested(60000, "(", "x", ""), 8u << 20, -1, "60000 parentheses never closed"},
      {nested(30000, "( ! !", "x", ")"), 8u << 20, 0, "30000 groups, each negated twice"},
      {chained(60000, "-a"), 8u << 20, 0, "a chain of 60000 conjunctions"},
      {chained(60000, "-o"), 8u << 20, 0, "a chain of 60000 disjunctions"},
  };
  for (row& r : rows) {
    // "( ! !" above stands for the three operands "(", "!" and "!".
    std::vector<std::string> argv;
    for (const std::string& word : r.argv) {
      if (word == "( ! !") {
        argv.push_back("(");
        argv.push_back("!");
        argv.push_back("!");
      } else {
        argv.push_back(word);
      }
    }
    test_support::process_result english = run(argv, {}, "", stack_limit(r.stack));
    ASSERT_TRUE(english.exited) << r.shows << ": killed by signal " << english.signal;
    EXPECT_EQ(english.out, "") << r.shows;
    if (english.status == 0 && r.status_if_evaluated == 0) {
      EXPECT_EQ(english.err, "") << r.shows;
      continue;
    }
    EXPECT_EQ(english.status, 1) << r.shows << "\n" << english.err.substr(0, 200);
    EXPECT_EQ(english.err.rfind("test: ", 0), 0u) << r.shows << "\n" << english.err.substr(0, 200);
    EXPECT_EQ(std::count(english.err.begin(), english.err.end(), '\n'), 1)
        << r.shows << "\n" << english.err.substr(0, 200);
    test_support::process_result german =
        run(argv, {"FERRINLOCALEDIR=" QUILL_LOCALE_DIR, "LANGUAGE=de"}, "", stack_limit(r.stack));
    ASSERT_TRUE(german.exited) << r.shows << ": killed by signal " << german.signal;
    EXPECT_EQ(german.status, 1) << r.shows;
    EXPECT_EQ(german.err.rfind("test: ", 0), 0u) << r.shows;
    EXPECT_EQ(std::count(german.err.begin(), german.err.end(), '\n'), 1) << r.shows;
    EXPECT_NE(german.err, english.err) << r.shows << ": the refusal has no German translation";
  }
}

// A group that is never closed is reported as such at any depth that is evaluated.
TEST(DeepNestingFromRules, AnUnclosedDeepGroupIsReportedInItsOwnWords) {
  test_support::process_result result =
      run(nested(5000, "(", "x", ""), {}, "", stack_limit(8u << 20));
  ASSERT_TRUE(result.exited) << "killed by signal " << result.signal;
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "test: ')' expected\n");
}

bool set_modification_time(const std::string& path, time_t seconds, long nanoseconds) {
  struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

// Times that differ by less than a second, both ways round, and equal ones: the seconds are
// compared first, then the nanoseconds.
TEST(FileTimesFromRules, NewerAndOlderSeeTheNanoseconds) {
  struct row {
    time_t a_seconds;
    long a_nanoseconds;
    time_t b_seconds;
    long b_nanoseconds;
    int a_newer;  // the status of "a -nt b": 0 when a is newer
    int b_newer;
    int a_older;
    int b_older;
    const char* shows;
  } rows[] = {
      {1000000000, 500000000, 1000000000, 0, 0, 1, 1, 0, "half a second later, same second"},
      {1000000000, 0, 1000000000, 500000000, 1, 0, 0, 1, "half a second earlier, same second"},
      {1000000000, 500000000, 1000000000, 500000000, 1, 1, 1, 1, "equal to the nanosecond"},
      {1000000000, 1, 1000000000, 0, 0, 1, 1, 0, "one nanosecond later"},
      {1000000001, 0, 1000000000, 999999999, 0, 1, 1, 0,
       "a later second wins over larger nanoseconds"},
      {1000000000, 999999999, 1000000001, 0, 1, 0, 0, 1, "and the other way round"},
  };
  for (const row& r : rows) {
    test_support::temporary_directory directory;
    directory.write("a", "a");
    directory.write("b", "b");
    ASSERT_TRUE(set_modification_time(directory.file("a"), r.a_seconds, r.a_nanoseconds));
    ASSERT_TRUE(set_modification_time(directory.file("b"), r.b_seconds, r.b_nanoseconds));
    struct stat status {};
    ASSERT_EQ(stat(directory.file("a").c_str(), &status), 0);
    if (status.st_mtim.tv_nsec != r.a_nanoseconds)
      GTEST_SKIP() << "the file system keeps no nanoseconds";
    struct {
      std::vector<std::string> argv;
      int status;
    } runs[] = {
        {{"test", "a", "-nt", "b"}, r.a_newer},
        {{"test", "b", "-nt", "a"}, r.b_newer},
        {{"test", "a", "-ot", "b"}, r.a_older},
        {{"test", "b", "-ot", "a"}, r.b_older},
        {{"[", "a", "-nt", "b", "]"}, r.a_newer},
        {{"test", "!", "a", "-ot", "b"}, 1 - r.a_older},
        {{"test", "(", "b", "-nt", "a", ")", "-a", "x"}, r.b_newer},
    };
    for (const auto& one : runs) {
      test_support::process_result result = run(one.argv, {}, directory.path());
      EXPECT_TRUE(result.exited && result.status == one.status)
          << r.shows << "\n" << describe_run(one.argv, result);
      EXPECT_EQ(result.err, "") << r.shows;
    }
  }
}

}  // namespace
}  // namespace program_tests
