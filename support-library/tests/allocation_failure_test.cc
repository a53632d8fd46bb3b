// Running out of memory in quillcore's allocating functions: whichever allocation fails, once or
// from then on, xgetcwd gives the directory, or the C library's getcwd failure, or ends with
// "Memory exhausted" and the chosen status; rpl_putenv gives 0 or -1 with the environment as it
// was; the readers end the process with "Memory exhausted" or, with xmalloc_exit_failure 0,
// report the failure and keep nothing half-made; get_date and the option scanner, which
// allocate nothing, give the same results. Nothing leaks.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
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

// A stream of tokens and lines long enough to grow every buffer, read ahead once so that the
// stream's own buffer is in place before the scenario starts.
std::FILE* open_reading_fixture(const std::string& path) {
  std::FILE* stream = std::fopen(path.c_str(), "r");
  if (stream == nullptr) std::_Exit(12);
  std::ungetc(std::fgetc(stream), stream);
  return stream;
}

std::string reading_fixture() {
  std::string text;
  for (int i = 1; i <= 12; ++i)
    text += std::string(static_cast<std::size_t>(i * 11), static_cast<char>('a' + i)) + " \n";
  return text;
}

std::FILE* fixture_stream = nullptr;

// Every token with readtoken, then all of them with readtokens, then every line with getline;
// the end of each loop tells the end of the stream from a failure.
void read_everything() {
  quillcore::tokenbuffer buffer;
  quillcore::init_tokenbuffer(&buffer);
  int length;
  while ((length = quillcore::readtoken(fixture_stream, " \n", 0, &buffer)) != -1)
    std::printf("token %d\n", length);
  std::printf("tokens end, eof %d\n", std::feof(fixture_stream) != 0 ? 1 : 0);
  // A buffer kept after a failure is still the caller's to use.
  if (buffer.size > 0) buffer.buffer[buffer.size - 1] = '\0';
  std::free(buffer.buffer);

  std::rewind(fixture_stream);
  char** tokens = nullptr;
  int* lengths = nullptr;
  const int count = quillcore::readtokens(fixture_stream, 0, " \n", 0, &tokens, &lengths);
  const bool nothing_kept = count < 0 && tokens == nullptr && lengths == nullptr;
  std::printf("readtokens %d%s\n", count, nothing_kept ? ", nothing kept" : "");
  for (int i = 0; i < count; ++i) std::free(tokens[i]);
  std::free(tokens);
  std::free(lengths);

  std::rewind(fixture_stream);
  char* line = nullptr;
  std::size_t size = 0;
  while ((length = quillcore::getline(&line, &size, fixture_stream)) != -1)
    std::printf("line %d\n", length);
  std::printf("lines end, eof %d\n", std::feof(fixture_stream) != 0 ? 1 : 0);
  std::free(line);
}

TEST(AllocationFailure, TheReadersEndWithMemoryExhaustedOrGiveEveryToken) {
  test_support::temporary_directory scratch;
  const std::string path = scratch.write("tokens", reading_fixture());
  for (int status : {1, 0}) {
    auto prepare = [&] {
      quillcore::set_program_name("prog");
      quillcore::xmalloc_exit_failure = status;
      fixture_stream = open_reading_fixture(path);
    };
    std::string complete;
    int failures = 0;
    auto check = [&](const failure_run& run) {
      SCOPED_TRACE(run.failure.describe() + ", status " + std::to_string(status));
      ASSERT_TRUE(run.result.exited) << test_support::describe(run.result);
      EXPECT_FALSE(run.leaked) << run.result.err;
      if (run.failure.k == 0) {
        complete = run.result.out;
        EXPECT_EQ(run.result.status, 0);
        EXPECT_EQ(run.result.err, "");
        return;
      }
      if (run.result.out == complete) return;  // the failure met nothing that matters
      ++failures;
      if (status != 0 && run.result.status == status) {
        // A checked allocator ended the process at once: what was printed is a beginning.
        EXPECT_EQ(run.result.err, "prog: Memory exhausted\n");
        EXPECT_EQ(complete.compare(0, run.result.out.size(), run.result.out), 0) << run.result.out;
        return;
      }
      // Otherwise the reader reported the failure and the scenario went on: a token loop ends
      // short of the end of the stream, readtokens keeps nothing, a line loop ends short (getline
      // allocates without the checked allocators, whatever the status).
      EXPECT_EQ(run.result.status, 0);
      const bool failed_where_expected =
          run.result.out.find("tokens end, eof 0") != std::string::npos ||
          run.result.out.find("readtokens -1, nothing kept") != std::string::npos ||
          run.result.out.find("lines end, eof 0") != std::string::npos;
      EXPECT_TRUE(failed_where_expected) << run.result.out;
      std::string messages = run.result.err;
      for (std::size_t at; (at = messages.find("prog: Memory exhausted\n")) != std::string::npos;)
        messages.erase(at, 23);
      EXPECT_EQ(messages, "") << "only the allocators' message";
    };
    test_support::for_each_failing_allocation(prepare, read_everything, check);
    EXPECT_GT(failures, 10);
  }
}

TEST(AllocationFailure, GetDateGivesTheSameTimesWhateverAllocationFails) {
  static const char* const texts[] = {"next friday 10:30pm EST", "2024-02-29 12:00:00 +0200",
                                      "3 days ago", "tomorrow noon", "not a date"};
  auto prepare = [] {
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
  };
  auto scenario = [] {
    const quillcore::time_value now = 1700000000;
    for (const char* text : texts) std::printf("%u\n", quillcore::get_date(text, &now));
  };
  std::string expected;
  test_support::for_each_failing_allocation(prepare, scenario, [&](const failure_run& run) {
    SCOPED_TRACE(run.failure.describe());
    ASSERT_TRUE(run.result.exited) << test_support::describe(run.result);
    EXPECT_EQ(run.result.status, 0);
    EXPECT_FALSE(run.leaked) << run.result.err;
    if (run.failure.k == 0) {
      expected = run.result.out;
    }
    EXPECT_EQ(run.result.out, expected);
  });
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
