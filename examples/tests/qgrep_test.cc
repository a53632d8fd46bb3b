// The grep-like example qgrep over quillpat, run as a program: its options, its output and
// grep's exit statuses (0 selected, 1 none, 2 error).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "temporary_directory.h"

namespace {

const char poem[] =
    "The Owl and the Pussy-cat went to sea\n"
    "In a beautiful pea-green boat,\n"
    "They took some honey, and plenty of money,\n"
    "Wrapped up in a five-pound note.\n"
    "\n"
    "the owl looked up\n";

// As the program name is the same for each row, only what follows it is kept here.
struct qgrep_case {
  std::vector<std::string> arguments;  // after the program name
  int status;
  std::string out;
  std::string err;
  const char* shows;
};

// Runs each case with `input` on standard input, in `directory` (empty: the current one).
void run_cases(const std::vector<qgrep_case>& cases, const std::string& input,
               const std::string& directory) {
  for (const qgrep_case& row : cases) {
    test_support::program_invocation invocation;
    invocation.path = EXAMPLE_QGREP;
    invocation.argv = {"qgrep"};
    invocation.argv.insert(invocation.argv.end(), row.arguments.begin(), row.arguments.end());
    // Set for rows that name files too; qgrep reads standard input only when no file is given.
    invocation.input = input;
    // Lets rows name their files without a path, so the expected output can say "poem:6:" whatever
    // the temporary directory is called.
    invocation.directory = directory;
    test_support::process_result result = test_support::run_program(invocation);
    std::string where = std::string(row.shows) + "\n" + test_support::describe(result);
    EXPECT_EQ(result.status, row.status) << where;
    EXPECT_EQ(result.out, row.out) << where;
    EXPECT_EQ(result.err, row.err) << where;
  }
}

TEST(Qgrep, SelectsCountsAndNumbersLines) {
  const std::vector<qgrep_case> cases = {
      {{"owl"}, 0, "the owl looked up\n", "", "basic syntax, case matters"},
      {{"-i", "owl"}, 0, "The Owl and the Pussy-cat went to sea\nthe owl looked up\n", "",
       "-i ignores case"},
      {{"-n", "oney"}, 0, "3:They took some honey, and plenty of money,\n", "",
       "-n numbers the lines"},
      {{"-c", "-i", "the"}, 0, "3\n", "", "-c counts the lines selected"},
      {{"-ci", "the"}, 0, "3\n", "", "letters may be grouped"},
      {{"-v", "e"}, 0, "\n", "", "-v selects the lines that do not match: the empty one"},
      {{"-E", "(honey|note)\\.?$"}, 0, "Wrapped up in a five-pound note.\n", "",
       "-E: groups, alternation, ? and anchors"},
      {{"(honey|note)"}, 1, "", "", "in basic syntax ( and | are ordinary"},
      {{"\\(pea\\)-green"}, 0, "In a beautiful pea-green boat,\n", "", "basic groups"},
      {{"-E", "o{2}"}, 0, "They took some honey, and plenty of money,\nthe owl looked up\n", "",
       "an interval"},
      {{"^$"}, 0, "\n", "", "the empty line"},
      {{"-c", "whale"}, 1, "0\n", "", "nothing selected: status 1, the count is still shown"},
      {{"whale"}, 1, "", "", "nothing selected"},
  };
  run_cases(cases, poem, "");
}

// The name prefix depends on how many files were asked for, not on how many opened: with missing
// and other given, the line still reads "other:an owl". That row also shows that an error outranks
// a selected line, so the status is 2 and not 0.
TEST(Qgrep, NamesTheFilesWhenThereAreSeveralAndFailsWithTwo) {
  test_support::temporary_directory directory;
  directory.write("poem", poem);
  directory.write("other", "an owl\nno bird\n");
  const std::vector<qgrep_case> cases = {
      {{"owl", "poem"}, 0, "the owl looked up\n", "", "one file: no name"},
      {{"-n", "owl", "poem", "other"}, 0, "poem:6:the owl looked up\nother:1:an owl\n", "",
       "several files: each line behind its file's name"},
      {{"-c", "owl", "poem", "other"}, 0, "poem:1\nother:1\n", "", "a count per file"},
      {{"owl", "missing", "other"}, 2, "other:an owl\n",
       "qgrep: missing: No such file or directory\n",
       "a missing file is an error, the others are searched"},
      {{"-E", "(a"}, 2, "", "qgrep: Unmatched ( or \\(\n", "a pattern that does not compile"},
      {{"-x", "a"}, 2, "",
       "qgrep: invalid option -- x\nUsage: qgrep [-E] [-i] [-c] [-n] [-v] PATTERN [FILE]...\n",
       "an unknown option"},
      {{}, 2, "", "Usage: qgrep [-E] [-i] [-c] [-n] [-v] PATTERN [FILE]...\n", "no pattern"},
  };
  run_cases(cases, "", directory.path());
}

// Input is read in blocks of 128 KiB; lines that span blocks, outgrow the buffer or end the
// input without a line end are each one line.
TEST(Qgrep, LinesOfAnyLengthAcrossReadBlocks) {
  // At 600005 bytes the line outgrows the reader's first buffer of 262144 bytes and its doubling
  // to 524288, so the buffer must grow twice with the unfinished line kept whole.
  const std::string long_line = std::string(300000, 'x') + " owl " + std::string(300000, 'y');
  std::string input;
  // Numbers 0 to 19999 put the long line at 20001 and the last one at 20002. Those beginning with
  // 1 are 1 + 10 + 100 + 1000 + 10000 = 11111, so a filler line lost or split at a block's edge
  // would tend to show in that count.
  for (int i = 0; i < 20000; ++i) input += "filler line " + std::to_string(i) + "\n";
  input += long_line + "\n" + "last owl";
  const std::vector<qgrep_case> cases = {
      {{"-c", "owl"}, 0, "2\n", "", "the long line and the unterminated last one"},
      {{"-n", "owl$"}, 0, "20002:last owl\n", "", "a last line without a line end still ends"},
      {{"-c", "^filler line 1[0-9]*$"}, 0, "11111\n", "", "every filler line seen once"},
      {{"-n", "x owl y"}, 0, "20001:" + long_line + "\n", "",
       "a line longer than the buffer is printed whole"},
  };
  run_cases(cases, input, "");
  run_cases({{{"-c", "a"}, 0, "1\n", "", "a line end alone is one empty line, not two"}},
            "a\n\n", "");
  // The pattern ^ matches any line, so the count is the number of lines the reader hands out: two
  // for two line ends, none for empty input.
  run_cases({{{"-c", "^"}, 0, "2\n", "", "an empty line is a line"}}, "\n\n", "");
  run_cases({{{"-c", "^"}, 1, "0\n", "", "no input, no line"}}, "", "");
}

// \(a*\)*\1b splits the a's among the loop's rounds in every way before it gives up on the line:
// the search runs out of its budget, regexec says REG_ESPACE, and qgrep reports that line as an
// error instead of counting it as not matching; the rest of that input goes unsearched, the
// other files are searched.
TEST(Qgrep, ASearchThatGivesUpIsAnErrorNotANonMatch) {
  // The M keeps any attempt that starts among the a's from reaching the b. The line ab behind it
  // is never searched, since search returns at the first error, and so no row expects a count for
  // bomb.
  const std::string bomb = std::string(30, 'a') + "Mb\nab\n";
  test_support::temporary_directory directory;
  directory.write("bomb", bomb);
  // Here the pattern has an easy answer: the group takes one a, \1 the other, then comes b. The
  // file is counted, yet the status stays 2 because of bomb.
  directory.write("plain", "aab\n");
  const std::vector<qgrep_case> cases = {
      {{"\\(a*\\)*\\1b", "bomb"}, 2, "", "qgrep: bomb:1: Memory exhausted\n",
       "the line cannot be answered"},
      {{"-c", "\\(a*\\)*\\1b", "bomb"}, 2, "", "qgrep: bomb:1: Memory exhausted\n",
       "no count that would leave the line out"},
      {{"-v", "\\(a*\\)*\\1b", "bomb"}, 2, "", "qgrep: bomb:1: Memory exhausted\n",
       "nor is it selected by -v"},
      {{"-c", "\\(a*\\)*\\1b", "bomb", "plain"}, 2, "plain:1\n",
       "qgrep: bomb:1: Memory exhausted\n", "the other files are searched"},
  };
  run_cases(cases, "", directory.path());
  run_cases({{{"\\(a*\\)*\\1b"}, 2, "", "qgrep: (standard input):1: Memory exhausted\n",
              "standard input is named as grep names it"}},
            bomb, "");
}

// Writing to /dev/full fails with ENOSPC. The two runs would otherwise end with 0 (a line
// selected) and 1 (only the count 0 printed), so both show that a failed write overrides the usual
// status.
TEST(Qgrep, LinesThatCannotBeWrittenFailWithTwo) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full to write to";
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"owl"}, {"-c", "whale"}}) {
    test_support::program_invocation invocation;
    invocation.path = EXAMPLE_QGREP;
    invocation.argv = {"qgrep"};
    invocation.argv.insert(invocation.argv.end(), arguments.begin(), arguments.end());
    invocation.input = poem;
    invocation.prepare = [] {
      int full = open("/dev/full", O_WRONLY);
      // 125 is none of qgrep's own statuses, so a redirection that failed cannot pass the status
      // check below.
      if (full < 0 || dup2(full, 1) < 0) _exit(125);
    };
    test_support::process_result result = test_support::run_program(invocation);
    EXPECT_EQ(result.status, 2) << arguments.back() << "\n" << test_support::describe(result);
    // qgrep takes the reason from strerror as well, so the comparison follows the wording of the C
    // library in use.
    EXPECT_EQ(result.err, std::string("qgrep: write error: ") + std::strerror(ENOSPC) + "\n")
        << arguments.back();
  }
}

}  // namespace
