// The diagnostic printers: prefix, message, error text, line end and exit status, byte for byte.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "child_process.h"
#include "quillcore.h"
#include "write_recorder.h"

namespace {

using test_support::run_in_child;

// Every set_program_name call here runs inside a child, so the test process has none recorded,
// whatever order the tests run in. The expected prefix is glibc's own short name, the part of
// argv[0] after the last slash.
TEST(Diagnostics, BeginWithTheRunningProgramsBaseNameBeforeAnyNameIsRecorded) {
  auto result = run_in_child([] { quillcore::error(0, 0, "no name yet"); });
  EXPECT_EQ(result.err, std::string(program_invocation_short_name) + ": no name yet\n");
}

// A status of 0 also means that print has to come back to its caller; any other value means that
// it must not. print is a plain function pointer, so the lambdas in the table cannot capture
// anything.
struct diagnostic_case {
  const char* what;
  void (*print)();
  int status;
  const char* err;
};

// The rows fix where blanks go: error writes "prog: ", while error_at_line writes "prog:" and then
// "file:line: ". With a null file both file and line number drop out, so 12 appears nowhere in
// "prog:no file".
const diagnostic_case diagnostic_cases[] = {
    {"error without errnum returns after the line", [] { quillcore::error(0, 0, "plain %d", 7); },
     0, "prog: plain 7\n"},
    {"error appends the errnum's text", [] { quillcore::error(0, ENOENT, "open %s", "x"); }, 0,
     "prog: open x: No such file or directory\n"},
    {"error exits with a nonzero status", [] { quillcore::error(2, 0, "fatal"); }, 2,
     "prog: fatal\n"},
    {"error with both", [] { quillcore::error(3, EACCES, "both"); }, 3,
     "prog: both: Permission denied\n"},
    {"error_at_line puts file and line after the name",
     [] { quillcore::error_at_line(0, 0, "input.txt", 12, "bad %s", "token"); }, 0,
     "prog:input.txt:12: bad token\n"},
    {"error_at_line without a file puts the message right after the colon",
     [] { quillcore::error_at_line(0, 0, nullptr, 12, "no file"); }, 0, "prog:no file\n"},
    {"error_at_line with errnum and status",
     [] { quillcore::error_at_line(4, ENOENT, "f", -1, "gone"); }, 4,
     "prog:f:-1: gone: No such file or directory\n"},
};

TEST(Diagnostics, PrintPrefixMessageErrorTextAndExitAsAsked) {
  for (const auto& row : diagnostic_cases) {
    auto result = run_in_child([&] {
      quillcore::set_program_name("prog");
      row.print();
      // Reaches standard output only if print returned, which is how the parent tells returning
      // from exiting.
      std::fputs("returned", stdout);
    });
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(result.exited) << test_support::describe(result);
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.err, row.err);
    EXPECT_EQ(result.out, row.status == 0 ? "returned" : "");
  }
}

TEST(Diagnostics, FlushStandardOutputBeforeAndStandardErrorAfterWriting) {
  // Both streams go to one file, so the order in it is the order of the writes; standard error
  // is fully buffered, so only a flush puts each line out before the direct write after it.
  auto result = run_in_child([] {
    // From here descriptor 2 writes where descriptor 1 does, so result.out holds both streams in
    // their real order.
    dup2(1, 2);
    // Static because stdio may still use the buffer when the child exits, after the lambda's
    // locals are gone.
    static char buffer[BUFSIZ];
    std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
    quillcore::set_program_name("prog");
    // Stays in stdout's buffer until error flushes it; without that flush it would land behind the
    // diagnostic.
    std::fputs("before ", stdout);
    quillcore::error(0, 0, "diagnostic");
    (void)!write(2, "| ", 2);
    std::fputs("again ", stdout);
    quillcore::error_at_line(0, 0, "f", 1, "at line");
    (void)!write(2, "|", 1);
  });
  EXPECT_EQ(result.out, "before prog: diagnostic\n| again prog:f:1: at line\n|");
}

// Parallel jobs share one standard error: each line must reach it in one write, so that lines
// of different processes never interleave inside a line.
TEST(Diagnostics, WriteEachLineInOneWrite) {
  // "prog: " and the line end take 7 bytes, which leaves 4089 for the message and makes the line
  // exactly 4096. These strings are static so that the lambdas can use them without a capture.
  static const std::string longest_whole(4096 - std::strlen("prog: \n"), 'w');
  static const std::string too_long(10000, 'v');
  struct row {
    const char* what;
    void (*print)();
    std::string line;
    bool whole;  // in one write; otherwise only the bytes and their order count
  } rows[] = {
      {"error with an error text", [] { quillcore::error(0, ENOENT, "open %s", "x"); },
       "prog: open x: No such file or directory\n", true},
      {"error_at_line", [] { quillcore::error_at_line(0, EACCES, "f", 3, "bad %d", 5); },
       "prog:f:3: bad 5: Permission denied\n", true},
      {"error that exits", [] { quillcore::error(2, 0, "fatal"); }, "prog: fatal\n", true},
      {"a line of a whole page", [] { quillcore::error(0, 0, "%s", longest_whole.c_str()); },
       "prog: " + longest_whole + "\n", true},
      {"a longer line goes out in pieces, in order",
       [] { quillcore::error(0, ENOENT, "%s", too_long.c_str()); },
       "prog: " + too_long + ": No such file or directory\n", false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // A new recorder for each row, so that the count of writes below belongs to one diagnostic
    // alone.
    test_support::write_recorder recorder;
    auto result = run_in_child([&] {
      recorder.attach_as(2);
      quillcore::set_program_name("prog");
      r.print();
    });
    ASSERT_TRUE(result.exited) << test_support::describe(result);
    std::vector<std::string> writes = recorder.writes();
    std::string joined;
    // Joining the pieces checks bytes and order however the line was split; the count is checked
    // apart, and only for rows marked whole.
    for (const std::string& piece : writes) joined += piece;
    EXPECT_EQ(joined, r.line);
    if (r.whole) {
      EXPECT_EQ(writes.size(), 1u);
    }
  }
}

TEST(Diagnostics, KeepTheRecordedNameByPointer) {
  auto result = run_in_child([] {
    static char name[] = "old";
    quillcore::set_program_name(name);
    // Three bytes replace the letters and leave the terminating null of "old" in place. The new
    // text shows up in the diagnostic, so callers must keep the string they pass alive and
    // unchanged for as long as diagnostics may be printed.
    std::memcpy(name, "new", 3);
    quillcore::error(0, 0, "renamed");
  });
  EXPECT_EQ(result.err, "new: renamed\n");
}

}  // namespace
