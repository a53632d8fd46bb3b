// The standard options: what a sole "--help", "--version" or other argument does, seen from a
// child process by its exit status and its output.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "child_process.h"
#include "quillcore.h"

namespace {

using test_support::run_in_child;

// Prints the status it was given, then exits with 7, so a child that ended here can't be mistaken
// for one that printed the version or returned, which both end with 0. std::exit also flushes the
// printed line before the child ends.
[[noreturn]] void usage(int status) {
  std::printf("usage %d\n", status);
  std::exit(7);
}

struct standard_option_case {
  std::vector<std::string> arguments;  // after the program name
  int status;
  const char* out;
};

// The child sets opterr to 5 before the call, so 5 here shows that the caller's value survives,
// while optind=0 is the state that lets a later scan begin afresh.
const char* const returned = "returned optind=0 opterr=5\n";
const char* const version_line = "cmd (the package) 1.2\n";

// A sole option gets an answer, even when shortened as in "--he" or "--v", and an unknown one such
// as "--bogus" reaches usage with status 0 too. Operands, a bare "-" or "--", no argument, or two
// arguments make the call return with nothing printed.
const standard_option_case standard_option_cases[] = {
    {{"--help"}, 7, "usage 0\n"},
    {{"--he"}, 7, "usage 0\n"},
    {{"-?"}, 7, "usage 0\n"},
    {{"-h"}, 7, "usage 0\n"},
    {{"-v"}, 7, "usage 0\n"},
    {{"--bogus"}, 7, "usage 0\n"},
    {{"--help=now"}, 7, "usage 0\n"},
    {{"-?x"}, 7, "usage 0\n"},
    {{"--version"}, 0, version_line},
    {{"--vers"}, 0, version_line},
    {{"--v"}, 0, version_line},
    {{"-"}, 0, returned},
    {{"--"}, 0, returned},
    {{"help"}, 0, returned},
    {{}, 0, returned},
    {{"--help", "--version"}, 0, returned},
    {{"--version", "x"}, 0, returned},
    {{"-?", "-?"}, 0, returned},
};

TEST(StandardOptions, AnswerASoleHelpOrVersionAndLeaveEverythingElse) {
  for (const auto& row : standard_option_cases) {
    auto result = run_in_child([&] {
      std::vector<std::string> texts{"prog"};
      texts.insert(texts.end(), row.arguments.begin(), row.arguments.end());
      // These pointers lead into the strings of texts, so texts must be complete first: adding a
      // string later could move the others. The closing null isn't counted in the argc passed
      // below.
      std::vector<char*> argv;
      for (auto& text : texts) argv.push_back(text.data());
      argv.push_back(nullptr);
      quillcore::opterr = 5;
      quillcore::parse_long_options(static_cast<int>(texts.size()), argv.data(), "cmd",
                                    "the package", "1.2", usage);
      std::printf("returned optind=%d opterr=%d\n", quillcore::optind, quillcore::opterr);
    });
    std::string shown;
    for (const auto& argument : row.arguments) shown += " '" + argument + "'";
    SCOPED_TRACE("arguments:" + shown);
    // A status means something only if the child exited by itself, so the row stops here
    // otherwise.
    ASSERT_TRUE(result.exited) << test_support::describe(result);
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.out, row.out);
    // Holds for "--bogus" as well: a rejected option leaves no diagnostic on the error stream.
    EXPECT_EQ(result.err, "");
  }
}

TEST(StandardOptions, LetTheNextScanStartAfresh) {
  // The program's own scan after parse_long_options must see its argv from entry 1 again.
  auto result = run_in_child([] {
    char prog[] = "prog", operand[] = "x", option[] = "-a";
    char* first[] = {prog, operand, nullptr};
    quillcore::parse_long_options(2, first, "cmd", "pkg", "1", usage);
    char* second[] = {prog, option, nullptr};
    // The first call had a lone operand and so returned without an answer. If it left its scan
    // position behind, this call could miss "-a"; a fresh scan returns 'a' and moves optind from 1
    // to 2.
    int c = quillcore::getopt(2, second, "a");
    std::printf("%c %d\n", c, quillcore::optind);
  });
  EXPECT_EQ(result.out, "a 2\n");
}

TEST(StandardOptions, TableListsHelpThenVersionThenTheEnd) {
  const auto* table = quillcore::standard_long_options;
  EXPECT_STREQ(table[0].name, "help");
  EXPECT_EQ(table[0].arg_mode, quillcore::arg_none);
  EXPECT_EQ(table[0].flag_ptr, nullptr);
  EXPECT_EQ(table[0].value, 'h');
  EXPECT_STREQ(table[1].name, "version");
  EXPECT_EQ(table[1].arg_mode, quillcore::arg_none);
  EXPECT_EQ(table[1].flag_ptr, nullptr);
  EXPECT_EQ(table[1].value, 'v');
  // The null name marks the end of the table, so a scan needs no separate count.
  EXPECT_EQ(table[2].name, nullptr);
  EXPECT_EQ(table[2].value, 0);
}

}  // namespace
