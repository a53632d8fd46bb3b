// The command line around the evaluator: the exit statuses, the bracket form, the help and
// version options, POSIXLY_CORRECT.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

#include "package_identity.h"
#include "program_runs.h"

namespace program_tests {
namespace {

// The literal pieces and the QUILLKIT_VERSION macro join at compile time. The line starts with
// "test" whatever name the program was started under, so rows for the bracket form expect the same
// text.
const std::string version_line = "test (Ferrin quillkit) " QUILLKIT_VERSION "\n";

// One run of the program. argv includes entry 0, which selects the form and appears in messages,
// so each row spells it out.
struct command_line_case {
  std::vector<std::string> argv;
  std::vector<std::string> env;
  expected_run expected;
  const char* shows;
  std::function<void()> prepare = {};  // runs in the child before the program, e.g. on its output
};

// Runs each row as a process of its own and compares status, standard output and standard error
// exactly, so an unexpected extra line fails a row as much as a missing one.
void check_all(const std::vector<command_line_case>& cases) {
  for (const command_line_case& row : cases) {
    test_support::process_result result = run(row.argv, row.env, "", row.prepare);
    std::string where = std::string(row.shows) + "\n" + describe_run(row.argv, result);
    // The status means something only after a normal exit, so a run that was killed ends this
    // helper at once. The assertion returns from check_all alone: the remaining rows are not run,
    // but the calling test goes on.
    ASSERT_TRUE(result.exited) << where;
    EXPECT_EQ(result.status, row.expected.status) << where;
    EXPECT_EQ(result.out, row.expected.out) << where;
    EXPECT_EQ(result.err, row.expected.err) << where;
  }
}

TEST(CommandLine, ExitStatusFollowsTheOutcome) {
  // The help arrives on two streams: the text on standard output and the banner on standard error.
  // A row that expects help checks both.
  const expected_run help{0, help_text("test"), help_banner()};
  check_all({
      {{"test", "x"}, {}, {0, "", ""}, "a true expression exits 0 silently"},
      {{"test", ""}, {}, {1, "", ""}, "a false expression exits 1 silently"},
      {{"test", "x", "y"}, {}, {1, "", "test: argument expected\n"}, "a syntax error exits 1"},
      {{"test"}, {}, help, "no operands show the help"},
      {{"test", "--help"}, {}, help, "help requested"},
      {{"test", "--version"}, {}, {0, version_line, ""}, "version requested"},
      {{"["}, {}, {1, "", ""}, "bracket form without arguments"},
      {{"[", "]"}, {}, {1, "", ""}, "bracket form with only the bracket"},
      {{"[", "x"}, {}, {1, "", ""}, "one argument is not checked for the bracket"},
  });
}

// The closing bracket is taken off before the operands are counted. "[ x ] ]" therefore leaves x
// and ], two plain strings, and ends in "argument expected", while "[ a = b c ]" leaves four
// operands, of which c is one too many.
TEST(CommandLine, BracketFormNeedsItsClosingBracketLast) {
  check_all({
      {{"[", "x", "]"}, {}, {0, "", ""}, "a closed non-empty string"},
      {{"[", "", "]"}, {}, {1, "", ""}, "a closed empty string"},
      {{"[", "a", "b"}, {}, {1, "", "[: missing `]'\n"}, "the last argument is not ]"},
      {{"[", "x", "]", "]"}, {}, {1, "", "[: argument expected\n"},
       "only the last ] closes; the other is an operand"},
      {{"[", "a", "=", "a", "]"}, {}, {0, "", ""}, "a closed binary test"},
      {{"/usr/bin/[", "a", "b"}, {}, {1, "", "/usr/bin/[: argument expected\n"},
       "a path ending in [ selects the test form, and errors show entry 0 whole"},
      {{"[", "a", "=", "b", "c", "]"}, {}, {1, "", "[: too many arguments\n"},
       "operands left over in the bracket form"},
  });
}

TEST(CommandLine, HelpShowsTheInvocationNameAsReceived) {
  check_all({
      {{"/opt/bin/test"}, {}, {0, help_text("/opt/bin/test"), help_banner()},
       "entry 0 is not shortened"},
      {{"[", "--help", "]"}, {}, {0, help_text("["), help_banner()}, "help in the bracket form"},
  });
}

// Options are answered only when they stand alone as the single operand. With "x" after it, --help
// is an ordinary string and the pair is malformed; in "--version = --version" the two equal
// strings make a true comparison.
TEST(CommandLine, StandardOptionsInBothForms) {
  const expected_run help{0, help_text("test"), help_banner()};
  const expected_run bracket_help{0, help_text("["), help_banner()};
  // One expected value serves both forms, because the version line does not repeat the invocation
  // name as the help text does.
  const expected_run version{0, version_line, ""};
  check_all({
      {{"test", "--help"}, {}, help, "--help"},
      {{"test", "--h"}, {}, help, "--help abbreviated to its shortest"},
      {{"test", "--version"}, {}, version, "--version"},
      {{"test", "--vers"}, {}, version, "--version abbreviated"},
      {{"test", "--v"}, {}, version, "--version abbreviated to its shortest"},
      {{"[", "--help", "]"}, {}, bracket_help, "--help closed by ]"},
      {{"[", "--he", "]"}, {}, bracket_help, "--help abbreviated, closed by ]"},
      {{"[", "--version", "]"}, {}, version, "--version closed by ], named test"},
      {{"[", "--v", "]"}, {}, version, "--version abbreviated, closed by ]"},
      {{"[", "--help"}, {}, bracket_help, "the first call sees --help before the count drops"},
      {{"[", "--version"}, {}, version, "the first call sees --version too"},
      {{"test", "-n"}, {}, help, "a lone option-like operand shows the help"},
      {{"test", "-?"}, {}, help, "-? is the scanner's own help option"},
      {{"test", "--version=x"}, {}, help, "a long option with a value is unrecognised"},
      {{"test", "--bogus"}, {}, help, "an unknown long option"},
      {{"test", "-"}, {}, {0, "", ""}, "a lone dash is a non-empty string"},
      {{"test", "--"}, {}, {0, "", ""}, "a lone -- is a non-empty string"},
      {{"test", "--help", "x"}, {}, {1, "", "test: argument expected\n"},
       "two operands are not an option request"},
      {{"test", "--version", "=", "--version"}, {}, {0, "", ""}, "nor are three"},
  });
}

// The same unclosed "[ --help" that shows the help without the variable must end silently with
// status 1 here. Closed by ], it is still answered, which separates the two option checks.
TEST(CommandLine, PosixlyCorrectSkipsTheFirstOptionCheckOfTheBracketForm) {
  const expected_run bracket_help{0, help_text("["), help_banner()};
  check_all({
      {{"[", "--help"}, {"POSIXLY_CORRECT=1"}, {1, "", ""}, "the unclosed --help is not answered"},
      {{"[", "--help"}, {"POSIXLY_CORRECT="}, {1, "", ""}, "set to the empty text counts as set"},
      {{"[", "--help", "]"}, {"POSIXLY_CORRECT=1"}, bracket_help, "the second call still answers"},
      {{"test", "--help"}, {"POSIXLY_CORRECT=1"}, {0, help_text("test"), help_banner()},
       "the test form is not affected"},
  });
}

// The help and the version line are the only output; when they cannot be written the run
// says so, after whatever it wrote on standard error, and fails instead of exiting 0.
TEST(CommandLine, AFailedWriteOfTheHelpOrTheVersionIsReported) {
  // Every write to /dev/full fails with ENOSPC, though opening it succeeds. Systems without the
  // device skip the whole test, including the rows that merely close the output.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full to write to";
  // Replaces descriptor 1 in the child before the program starts. If that fails the child leaves
  // with 125, a status that no row expects, so a broken set-up cannot pass for the failure under
  // test.
  const auto into_full_device = [] {
    int full = open("/dev/full", O_WRONLY);
    if (full < 0 || dup2(full, 1) < 0) _exit(125);
  };
  const auto with_output_closed = [] { close(1); };
  // The reason text is taken from strerror in the test process, so the rows do not depend on how
  // the C library words it.
  const std::string no_space = std::string(": write error: ") + std::strerror(ENOSPC) + "\n";
  const std::string closed = std::string(": write error: ") + std::strerror(EBADF) + "\n";
  // Nothing reaches the captured standard output, so its expected text is empty in every row. For
  // the help, the banner is already on standard error when the flush at exit fails, hence banner
  // first, then the report. The last three rows leave the stream's buffer empty, so the flush has
  // nothing to write and the evaluation's own status stands.
  check_all({
      {{"test", "--help"}, {}, {1, "", help_banner() + "test" + no_space},
       "--help into a full device", into_full_device},
      {{"test", "--version"}, {}, {1, "", "test" + no_space}, "--version into a full device",
       into_full_device},
      {{"test"}, {}, {1, "", help_banner() + "test" + no_space},
       "the help of a run without operands", into_full_device},
      {{"test", "-n"}, {}, {1, "", help_banner() + "test" + no_space},
       "the help for an option-like operand", into_full_device},
      {{"[", "--vers", "]"}, {}, {1, "", "[" + no_space},
       "the version in the bracket form names the program as invoked", into_full_device},
      {{"/opt/bin/test", "--help"}, {}, {1, "", help_banner() + "/opt/bin/test" + no_space},
       "entry 0 as received", into_full_device},
      {{"test", "--help"}, {"FERRINLOCALEDIR=" QUILL_LOCALE_DIR, "LANGUAGE=de"},
       {1, "", help_banner() + "test" + no_space}, "the report of the German help is English",
       into_full_device},
      {{"test", "--version"}, {}, {1, "", "test" + closed},
       "--version with standard output closed", with_output_closed},
      {{"test", "--help"}, {}, {1, "", help_banner() + "test" + closed},
       "--help with standard output closed", with_output_closed},
      {{"test", "x"}, {}, {0, "", ""}, "an evaluation writes nothing to fail", into_full_device},
      {{"test", ""}, {}, {1, "", ""}, "nor needs standard output open", with_output_closed},
      {{"test", "1", "-eq", "x"}, {}, {1, "", "test: integer expression expected after -eq\n"},
       "a syntax error is reported alone", into_full_device},
  });
}

}  // namespace
}  // namespace program_tests
