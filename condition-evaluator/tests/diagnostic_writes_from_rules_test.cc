// The program's messages reach standard error one line per write, so parallel jobs that share
// it never interleave inside a line. Standard error is a sequenced-packet socket here: each
// write the program makes arrives as one record, however the program makes it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "program_runs.h"

namespace program_tests {
namespace {

// Runs argv with standard error on a socket and returns each non-empty write it made. The
// records are read while the program runs, so a full socket never holds it up.
std::vector<std::string> writes_to_standard_error(const std::vector<std::string>& argv,
                                                  const std::vector<std::string>& env,
                                                  test_support::process_result& result,
                                                  bool standard_output_full = false) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
    ADD_FAILURE() << "socketpair: " << std::strerror(errno);
    return {};
  }
  std::vector<std::string> records;
  std::atomic<bool> program_ended{false};
  std::thread reader([&] {
    for (;;) {
      // Read before the poll: everything was sent before the flag was set, so a poll that
      // finds nothing after it saw the flag means that all has been read.
      bool ended = program_ended;
      struct pollfd wait_for {ends[0], POLLIN, 0};
      if (poll(&wait_for, 1, 50) <= 0) {
        if (ended) return;
        continue;
      }
      static char buffer[1 << 17];
      ssize_t n = recv(ends[0], buffer, sizeof buffer, MSG_DONTWAIT);
      if (n > 0) records.emplace_back(buffer, static_cast<size_t>(n));
    }
  });
  const int program_end = ends[1];
  result = run(argv, env, "", [program_end, standard_output_full] {
    if (dup2(program_end, 2) < 0) _exit(125);
    if (standard_output_full) {
      int full = open("/dev/full", O_WRONLY);
      if (full < 0 || dup2(full, 1) < 0) _exit(125);
    }
  });
  program_ended = true;
  reader.join();
  close(ends[0]);
  close(ends[1]);
  return records;
}

TEST(DiagnosticWritesFromRules, EachMessageLineIsOneWrite) {
  const std::string german = "FERRINLOCALEDIR=" QUILL_LOCALE_DIR;
  const std::string long_operand(3000, 'y');
  struct row {
    std::vector<std::string> argv;
    std::vector<std::string> env;
    std::string line;
    const char* shows;
  } rows[] = {
      {{"test", "1", "-eq", "x"}, {}, "test: integer expression expected after -eq\n",
       "a message with its context"},
      {{"test", "x", "y"}, {}, "test: argument expected\n", "a message without an argument"},
      {{"test", "-q", "x"}, {}, "test: -q: unary operator expected\n", "an argument before it"},
      {{"test", "(", "x", "y"}, {}, "test: ')' expected, found y\n", "an argument after it"},
      {{"[", "a", "b"}, {}, "[: missing `]'\n", "the bracket check"},
      {{"test", "a", "=", "b", "c"}, {}, "test: too many arguments\n", "the final check"},
      {{"test", "1", "-eq", "x"}, {german, "LANGUAGE=de"}, "test: Ganzzahl erwartet nach -eq\n",
       "a translated message"},
      {{"test", "(", "x", long_operand}, {}, "test: ')' expected, found " + long_operand + "\n",
       "a line of three thousand bytes still fits one write"},
  };
  for (const row& r : rows) {
    test_support::process_result result;
    std::vector<std::string> writes = writes_to_standard_error(r.argv, r.env, result);
    EXPECT_TRUE(result.exited && result.status == 1) << r.shows;
    ASSERT_EQ(writes.size(), 1u) << r.shows << ": " << ::testing::PrintToString(writes);
    EXPECT_EQ(writes[0], r.line) << r.shows;
  }
}

TEST(DiagnosticWritesFromRules, AWriteErrorIsReportedInOneWrite) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full to write to";
  test_support::process_result result;
  std::vector<std::string> writes =
      writes_to_standard_error({"test", "--version"}, {}, result, true);
  EXPECT_TRUE(result.exited && result.status == 1);
  EXPECT_EQ(writes, std::vector<std::string>{std::string("test: write error: ") +
                                             std::strerror(ENOSPC) + "\n"});
}

// A line longer than any buffer may take several writes, but arrives whole and in order.
TEST(DiagnosticWritesFromRules, AVeryLongLineArrivesWhole) {
  const std::string operand(100000, 'z');
  test_support::process_result result;
  std::vector<std::string> writes =
      writes_to_standard_error({"test", "(", "x", operand}, {}, result);
  EXPECT_TRUE(result.exited && result.status == 1);
  std::string joined;
  for (const std::string& one : writes) joined += one;
  EXPECT_EQ(joined, "test: ')' expected, found " + operand + "\n");
}

}  // namespace
}  // namespace program_tests
