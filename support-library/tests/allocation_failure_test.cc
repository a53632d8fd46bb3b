// Running out of memory in quillcore's allocating functions: whichever allocation fails, once or
// from then on, xgetcwd gives the directory, or the C library's getcwd failure, or ends with
// "Memory exhausted" and the chosen status; rpl_putenv gives 0 or -1 with the environment as it was, and the option scanner,
// which allocates nothing, scans alike. Nothing leaks.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "failing_allocations.h"
#include "quillcore.h"
#include "temporary_directory.h"

namespace {

using test_support::failure_run;

// The levels of a directory below root whose path is PATH_MAX + 10 bytes long: just longer than
// xgetcwd's first buffer, so that the buffer grows once.
std::vector<std::string> deep_levels(const std::string& root) {
  std::vector<std::string> levels;
  std::size_t length = root.size();
  while (length < PATH_MAX + 10) {
    const std::size_t room = PATH_MAX + 10 - length - 1;
    levels.emplace_back(room > 250 ? 200 : room, 'd');
    length += 1 + levels.back().size();
  }
  return levels;
}

std::string deep_directory(const std::string& root) {
  std::string path = root;
  for (const std::string& level : deep_levels(root)) path += "/" + level;
  return path;
}

// Makes the deep directory on the first call and enters it on every call.
void enter_deep_directory(const std::string& root) {
  if (chdir(root.c_str()) != 0) std::_Exit(10);
  for (const std::string& level : deep_levels(root)) {
    if ((mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) || chdir(level.c_str()) != 0)
      std::_Exit(11);
  }
}

// The path is longer than a system call takes, so the tree is removed level by level, from a
// child that may move its working directory.
void remove_deep_directory(const std::string& root) {
  test_support::run_in_child([&] {
    if (chdir(root.c_str()) != 0) return;
    const std::vector<std::string> levels = deep_levels(root);
    for (const std::string& level : levels) {
      if (chdir(level.c_str()) != 0) return;
    }
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
      if (chdir("..") != 0 || rmdir(level->c_str()) != 0) return;
    }
  });
}

TEST(AllocationFailure, XgetcwdGivesTheDirectoryOrEndsWithMemoryExhausted) {
  test_support::temporary_directory scratch;
  char* resolved = realpath(scratch.path().c_str(), nullptr);
  const std::string root = resolved;
  std::free(resolved);
  const std::string expected = deep_directory(root);
  // A status other than the first, to show that the chosen one is used.
  for (int status : {4}) {
    auto prepare = [&] {
      enter_deep_directory(root);
      quillcore::set_program_name("prog");
      quillcore::xmalloc_exit_failure = status;
    };
    auto scenario = [] {
      char* cwd = quillcore::xgetcwd();
      if (cwd == nullptr)
        std::printf("null, errno %d", errno);
      else
        std::fputs(cwd, stdout);
      std::free(cwd);
    };
    // The C library's getcwd allocates too for a path this long, and reports its own failure.
    const std::string getcwd_failed = "null, errno " + std::to_string(ENOMEM);
    int exhausted_runs = 0;
    test_support::for_each_failing_allocation(prepare, scenario, [&](const failure_run& run) {
      SCOPED_TRACE(run.failure.describe() + ", status " + std::to_string(status));
      ASSERT_TRUE(run.result.exited) << test_support::describe(run.result);
      EXPECT_FALSE(run.leaked) << run.result.err;
      if (run.result.out.empty()) {
        ++exhausted_runs;
        EXPECT_EQ(run.result.status, status);
        EXPECT_EQ(run.result.err, "prog: Memory exhausted\n");
      } else {
        EXPECT_EQ(run.result.status, 0);
        if (run.result.out != getcwd_failed) {
          EXPECT_EQ(run.result.out, expected);
        }
        EXPECT_EQ(run.result.err, "");
      }
      if (run.failure.k == 0) {
        EXPECT_EQ(run.result.out, expected);
      }
    });
    // The first block and its one growth are checked requests, each failing in both modes.
    EXPECT_EQ(exhausted_runs, 4);
  }
  remove_deep_directory(root);
}

std::size_t environment_entries() {
  std::size_t entries = 0;
  while (environ[entries] != nullptr) ++entries;
  return entries;
}

TEST(AllocationFailure, Rpl_putenvGivesZeroOrMinusOneWithTheEnvironmentAsItWas) {
  // Setting a new name grows the environment; replacing or removing one does not allocate.
  struct step {
    char* text;
    const char* name;
    const char* value;  // null: removes name
  };
  static char first[] = "QUILL_ADDED=1", second[] = "QUILL_ADDED=2", other[] = "QUILL_OTHER=3",
              removal[] = "QUILL_ADDED";
  static const step steps[] = {{first, "QUILL_ADDED", "1"},
                               {second, "QUILL_ADDED", "2"},
                               {other, "QUILL_OTHER", "3"},
                               {removal, "QUILL_ADDED", nullptr}};
  auto prepare = [] {
    unsetenv("QUILL_ADDED");
    unsetenv("QUILL_OTHER");
    std::printf("%zu\n", environment_entries());
  };
  // The number of entries, then one line per step: the result, both values, the entries.
  auto scenario = [] {
    for (const step& each : steps) {
      const int result = quillcore::rpl_putenv(each.text);
      const char* added = std::getenv("QUILL_ADDED");
      const char* other_value = std::getenv("QUILL_OTHER");
      std::printf("%d %s %s %zu\n", result, added != nullptr ? added : "-",
                  other_value != nullptr ? other_value : "-", environment_entries());
    }
  };
  int refused = 0;
  test_support::for_each_failing_allocation(prepare, scenario, [&](const failure_run& run) {
    SCOPED_TRACE(run.failure.describe());
    ASSERT_TRUE(run.result.exited) << test_support::describe(run.result);
    EXPECT_EQ(run.result.status, 0);
    EXPECT_FALSE(run.leaked) << run.result.err;
    // Replays the steps: a refused one leaves everything as it was.
    std::istringstream lines(run.result.out);
    std::size_t entries = 0;
    lines >> entries;
    std::string added = "-", other_value = "-";
    for (const step& each : steps) {
      int result = 0;
      std::string shown_added, shown_other;
      std::size_t shown_entries = 0;
      lines >> result >> shown_added >> shown_other >> shown_entries;
      ASSERT_TRUE(lines) << run.result.out;
      std::string& value = std::strcmp(each.name, "QUILL_ADDED") == 0 ? added : other_value;
      if (result == -1) {
        ++refused;
        EXPECT_TRUE(value == "-" && each.value != nullptr) << "only a new name allocates";
      } else {
        EXPECT_EQ(result, 0);
        if (value == "-" && each.value != nullptr) ++entries;
        if (value != "-" && each.value == nullptr) --entries;
        value = each.value != nullptr ? each.value : "-";
      }
      EXPECT_EQ(shown_added, added);
      EXPECT_EQ(shown_other, other_value);
      EXPECT_EQ(shown_entries, entries);
    }
    if (run.failure.k == 0) {
      EXPECT_EQ(refused, 0);
    }
  });
  EXPECT_GT(refused, 0);
}

TEST(AllocationFailure, TheOptionScannerAllocatesNothing) {
  // With diagnostics, long options, a permutation and POSIXLY_CORRECT read at initialisation.
  static const quillcore::long_option options[] = {
      {"value", quillcore::arg_required, nullptr, 'v'},
      {"verbose", quillcore::arg_none, nullptr, 'V'},
      {nullptr, 0, nullptr, 0},
  };
  static char prog[] = "prog", a[] = "-ab", operand[] = "file", z[] = "-z", value[] = "--val=3",
              abbreviated[] = "--ver", dash[] = "--", last[] = "-a";
  static char* argv[] = {prog, a, operand, z, value, abbreviated, dash, last, nullptr};
  auto scenario = [] {
    quillcore::optind = 0;
    for (int c; (c = quillcore::getopt_long(8, argv, "ab", options, nullptr)) != -1;)
      std::printf("%d ", c);
    std::printf("end@%d\n", quillcore::optind);
  };
  const failure_run run = test_support::run_with_failing_allocation(
      [] {}, scenario, {0, test_support::allocation_failure::once});
  ASSERT_TRUE(run.result.exited) << test_support::describe(run.result);
  EXPECT_EQ(run.requests, 0);
  EXPECT_EQ(run.result.out, "97 98 63 118 86 end@6\n");
  EXPECT_EQ(run.result.err, "prog: invalid option -- z\n");
}

}  // namespace
