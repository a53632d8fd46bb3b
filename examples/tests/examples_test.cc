// The option-scanning example repeat and the translated examples hello and files, run as
// programs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"

namespace {

// A row pairs one call of an example program with all it must answer. Both streams are compared as
// whole text, so "" demands that nothing was written there; shows says what the row is for and
// heads the message when a check fails.
struct example_case {
  std::vector<std::string> argv;  // entry 0 included
  // Entries are NAME=value. The rows that leave this empty expect the untranslated English text.
  std::vector<std::string> env;
  int status;
  std::string out;
  std::string err;
  const char* shows;
};

// The checks are all EXPECT, so a row that fails is recorded and the rows behind it still run.
void run_cases(const char* program, const std::vector<example_case>& cases) {
  for (const example_case& row : cases) {
    test_support::program_invocation invocation;
    invocation.path = program;
    invocation.argv = row.argv;
    invocation.env = row.env;
    test_support::process_result result = test_support::run_program(invocation);
    std::string where = std::string(row.shows) + "\n" + test_support::describe(result);
    EXPECT_TRUE(result.exited) << where;
    EXPECT_EQ(result.status, row.status) << where;
    EXPECT_EQ(result.out, row.out) << where;
    EXPECT_EQ(result.err, row.err) << where;
  }
}

// Second line of the diagnostics about a missing operand or a wrong option; a bad count is
// reported without it. Rows wrap the text before it in std::string, because + cannot join two
// character arrays.
const char try_help[] = "Try `repeat --help' for more information.\n";

// The separator stands between words and not behind the last: -n 3 with ", " turns x y into "x, y"
// three times. After -- the text -n is a word like others, which -u turns into -N, and a count of
// 0 must not leave even an empty line.
TEST(Repeat, OptionsShapeTheOutput) {
  run_cases(EXAMPLE_REPEAT, {
      {{"repeat", "a", "b"}, {}, 0, "a b\n", "", "defaults: one line, a blank between words"},
      {{"repeat", "-n", "3", "-s", ", ", "x", "y"}, {}, 0, "x, y\nx, y\nx, y\n", "",
       "short options with separate arguments"},
      {{"repeat", "-n2", "-u", "hi"}, {}, 0, "HI\nHI\n", "", "an attached argument"},
      {{"repeat", "--count=2", "--separator", "-", "--upper", "a", "b"}, {}, 0, "A-B\nA-B\n", "",
       "long options, with = and with the next argument"},
      {{"repeat", "--sep=+", "--up", "a", "b"}, {}, 0, "A+B\n", "", "abbreviated long options"},
      {{"repeat", "a", "-u", "b"}, {}, 0, "A B\n", "", "options after operands"},
      {{"repeat", "-u", "--", "-n", "x"}, {}, 0, "-N X\n", "", "-- ends the options"},
      {{"repeat", "-n", "0", "a"}, {}, 0, "", "", "a count of 0 prints nothing"},
  });
}

TEST(Repeat, HelpAndVersion) {
  test_support::program_invocation invocation;
  invocation.path = EXAMPLE_REPEAT;
  invocation.argv = {"repeat", "--help"};
  test_support::process_result help = test_support::run_program(invocation);
  EXPECT_EQ(help.status, 0);
  // rfind with position 0 can match only at the start, so this holds when the help begins with the
  // usage line; the text behind it may change without breaking the test.
  EXPECT_EQ(help.out.rfind("Usage: repeat [OPTION]... WORD...\n", 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");
  run_cases(EXAMPLE_REPEAT, {
      {{"repeat", "--version"}, {}, 0, "repeat (quillkit examples) 1.0\n", "", "--version"},
      {{"repeat", "--vers"}, {}, 0, "repeat (quillkit examples) 1.0\n", "", "abbreviated"},
  });
}

// Each row also demands an empty standard output. In "-n -1" the second word is taken as the
// argument of -n, not as an option, so the complaint is about the count.
TEST(Repeat, MistakesAreDiagnosedWithStatusTwo) {
  run_cases(EXAMPLE_REPEAT, {
      {{"repeat"}, {}, 2, "", std::string("repeat: missing operand\n") + try_help, "no words"},
      {{"repeat", "-n", "x", "a"}, {}, 2, "", "repeat: invalid count `x'\n", "a count not a number"},
      {{"repeat", "-n", "-1", "a"}, {}, 2, "", "repeat: invalid count `-1'\n", "a negative count"},
      {{"repeat", "-n", "99999999999", "a"}, {}, 2, "", "repeat: invalid count `99999999999'\n",
       "a count beyond 32 bits"},
      {{"repeat", "-q", "a"}, {}, 2, "", std::string("repeat: invalid option -- q\n") + try_help,
       "an unknown letter"},
      {{"repeat", "--colour", "a"}, {}, 2, "",
       std::string("repeat: unrecognized option `--colour'\n") + try_help, "an unknown long option"},
      {{"repeat", "-n"}, {}, 2, "",
       std::string("repeat: option requires an argument -- n\n") + try_help, "a missing argument"},
      {{"repeat", "--upper=yes", "a"}, {}, 2, "",
       std::string("repeat: option `--upper' doesn't allow an argument\n") + try_help,
       "an argument where none is allowed"},
  });
}

// The default name is a message of its own, so German gives Welt, while a name from the command
// line is printed as it came. HELLO_LOCALEDIR takes precedence over the directory built in, which
// is why LANGUAGE=de ends in English in the last row.
TEST(Hello, GreetsInTheLanguageOfTheEnvironment) {
  run_cases(EXAMPLE_HELLO, {
      {{"hello"}, {"LANGUAGE=de"}, 0, "Hallo, Welt!\nEinen schönen Tag noch.\n", "",
       "German from the example's own catalogue"},
      {{"hello", "Anna"}, {"LANG=de_DE.UTF-8"}, 0, "Hallo, Anna!\nEinen schönen Tag noch.\n", "",
       "the argument in the translated format; de_DE.UTF-8 falls back to de"},
      {{"hello"}, {"LANGUAGE=fr"}, 0, "Hello, world!\nHave a nice day.\n", "",
       "no catalogue for the language: English"},
      {{"hello"}, {}, 0, "Hello, world!\nHave a nice day.\n", "", "no language chosen"},
      {{"hello"}, {"LANGUAGE=de", "HELLO_LOCALEDIR=/nonexistent"}, 0,
       "Hello, world!\nHave a nice day.\n", "", "no catalogues in the directory given"},
  });
}

// Without arguments the program counts 0, 1, 2, 5 and 21, and only 1 takes the singular in both
// languages. The closing line is looked up under the context "summary", so it fails if the
// catalogue lacks the entry with that context.
TEST(Files, CountsInTheFormsOfTheLanguage) {
  run_cases(EXAMPLE_FILES, {
      {{"files"}, {}, 0, "0 files\n1 file\n2 files\n5 files\n21 files\nDone\n", "",
       "English: the singular for 1 alone"},
      {{"files"}, {"LANGUAGE=de"}, 0,
       "0 Dateien\n1 Datei\n2 Dateien\n5 Dateien\n21 Dateien\nFertig gezählt.\n", "",
       "German from the example's own catalogue, with its context entry"},
      {{"files", "1", "3"}, {"LANGUAGE=fr"}, 0, "1 file\n3 files\nDone\n", "",
       "no catalogue for the language: English"},
  });
}

}  // namespace
