// The option scanner, driven over whole argument vectors: each row lists what every call
// returned, argv's final order and the diagnostics, byte for byte. Every scan runs in a child
// process, so the scanner's process-wide state and the environment start afresh for each row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "child_process.h"
#include "options/option_scanner_internal.h"
#include "quillcore.h"

namespace {

using quillcore::arg_none;
using quillcore::arg_optional;
using quillcore::arg_required;
using quillcore::long_option;
using test_support::run_in_child;

// The scanner writes here through the "flag" record's pointer. The write happens in the child, so
// the value has to be reported through the trace.
int flag_target = 0;

// The position of a record is part of the expected traces ("#1" is "value"), so inserting or
// reordering records changes them. The record with a null name ends the table.
const long_option options[] = {
    {"verbose", arg_none, nullptr, 'v'},      // 0
    {"value", arg_required, nullptr, 1000},   // 1
    {"val", arg_optional, nullptr, 1001},     // 2: exact, though "value" above begins with it
    {"color", arg_optional, nullptr, 'c'},    // 3
    {"colour", arg_optional, nullptr, 'c'},   // 4: the same option, still a second name
    {"flag", arg_none, &flag_target, 9},      // 5
    {"xray", arg_none, nullptr, 'X'},         // 6
    {nullptr, 0, nullptr, 0},
};

// A single record makes an empty name unambiguous: "--=x" is an abbreviation of "only" and nothing
// else.
const long_option lone_option[] = {
    {"only", arg_optional, nullptr, 'o'},
    {nullptr, 0, nullptr, 0},
};

enum class entry { getopt, getopt_long, getopt_long_only };

// The fields from err on have defaults, so a row stops at the last one it needs to change; a row
// that sets posixly_correct or table must spell out the fields before it.
struct scan_case {
  const char* what;
  std::vector<std::string> argv;  // entry 0 included
  const char* optstring;
  entry call;
  // One token per call: the result (a character when printable, else a number), "=optarg"
  // when optarg is set, "/optopt" after '?' or ':', "#index" when an index was stored,
  // "(flag=N)" after 0; the last is "end@optind".
  const char* trace;
  // Joined with single spaces, without argv's closing null pointer.
  const char* final_argv;  // nullptr: unchanged
  // The complete standard error output, so the default also asserts that the scan prints no
  // diagnostic.
  const char* err = "";
  bool posixly_correct = false;
  const long_option* table = options;
};

// A space is shown as its number because spaces separate the tokens of a trace. So 'v' becomes
// "v", 1000 stays "1000", and 127 and 255 come out as numbers.
std::string shown_code(int code) {
  if (code > ' ' && code < 127) return std::string(1, static_cast<char>(code));
  return std::to_string(code);
}

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const auto& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

// Runs one scan to its end in a child; its output is the trace, a line end and the final argv.
test_support::process_result run_scan(const scan_case& row, int opterr_value = 1) {
  return run_in_child([&] {
    // Both branches act, so a variable inherited from the test's own environment cannot change the
    // scan order. The empty value is enough to switch it on.
    if (row.posixly_correct)
      setenv("POSIXLY_CORRECT", "", 1);
    else
      unsetenv("POSIXLY_CORRECT");
    // The scanner takes mutable char pointers, while the row is const. The copies own the
    // characters that argv points to and must not be resized or destroyed while the scan runs.
    std::vector<std::string> texts = row.argv;
    std::vector<char*> argv;
    for (auto& text : texts) argv.push_back(text.data());
    // Stands at argv[argc], as in main's argv, and is not counted in argc, which comes from texts.
    argv.push_back(nullptr);
    const int argc = static_cast<int>(texts.size());
    quillcore::opterr = opterr_value;
    quillcore::optopt = 500;  // shows which errors leave it alone

    std::string trace;
    // The cap keeps a scanner that never returns -1 from hanging the test: its trace then lacks
    // the "end@" token and the row fails.
    for (int calls = 0; calls < 40; ++calls) {
      // Set afresh for each call, so "#" appears just for a call that stored an index itself and
      // not for one that follows it.
      int index = -1;
      int result;
      switch (row.call) {
        case entry::getopt:
          result = quillcore::getopt(argc, argv.data(), row.optstring);
          break;
        case entry::getopt_long:
          result = quillcore::getopt_long(argc, argv.data(), row.optstring, row.table, &index);
          break;
        default:
          result =
              quillcore::getopt_long_only(argc, argv.data(), row.optstring, row.table, &index);
          break;
      }
      if (!trace.empty()) trace += ' ';
      // optind is read at the end of the scan, where it is the index of the first operand; "end@4"
      // with five entries after "prog" leaves argv[4] and argv[5] as operands.
      if (result == -1) {
        trace += "end@" + std::to_string(quillcore::optind);
        break;
      }
      trace += shown_code(result);
      // A null optarg means no argument, and an empty one still prints its "=": "--value=" gives
      // "1000=#1", while "--val" gives "1001#2".
      if (quillcore::optarg != nullptr) trace += std::string("=") + quillcore::optarg;
      if (result == '?' || result == ':') trace += "/" + shown_code(quillcore::optopt);
      if (index != -1) trace += "#" + std::to_string(index);
      if (result == 0) trace += "(flag=" + std::to_string(flag_target) + ")";
    }
    // argv rather than texts is read back, because the scanner reorders the pointers and the
    // strings in texts keep their places.
    std::vector<std::string> after(argv.begin(), argv.end() - 1);
    std::printf("%s\n%s", trace.c_str(), joined(after).c_str());
  });
}

// Compares both output streams whole. The expected output is put together just as the child prints
// it, so the layout here and in run_scan must change together.
void expect_scans(const std::vector<scan_case>& rows) {
  for (const auto& row : rows) {
    auto result = run_scan(row);
    SCOPED_TRACE(std::string(row.what) + ": [" + joined(row.argv) + "] with \"" + row.optstring +
                 "\"");
    // Ends the whole function, so the rows after a child that did not exit normally are not run;
    // its output would say little about the scan.
    ASSERT_TRUE(result.exited) << test_support::describe(result);
    EXPECT_EQ(result.out, std::string(row.trace) + "\n" +
                              (row.final_argv != nullptr ? row.final_argv : joined(row.argv)));
    EXPECT_EQ(result.err, row.err);
  }
}

// The three orders differ in what happens at "x" in "-a x -b": permuting reads on and moves x
// behind -b, "+" or POSIXLY_CORRECT ends the scan there with -b unread, and "-" returns x as code
// 1 with optarg pointing to it. Just the first changes argv. An argument travels with its option,
// which is why "--value 5" moves as a pair.
TEST(OptionScanner, FollowsEachScanOrder) {
  expect_scans({
      {"permuting moves operands behind the options", {"prog", "-a", "x", "-b", "y", "-c"},
       "abc", entry::getopt, "a b c end@4", "prog -a -b -c x y"},
      {"permuting keeps the order of operands and of options",
       {"prog", "x", "--value", "5", "y", "--verbose"}, "", entry::getopt_long,
       "1000=5#1 v#0 end@4", "prog --value 5 --verbose x y"},
      {"a lone dash is an operand", {"prog", "-", "-a"}, "a", entry::getopt, "a end@2",
       "prog -a -"},
      {"\"+\" stops at the first operand", {"prog", "-a", "x", "-b"}, "+ab", entry::getopt,
       "a end@2", nullptr},
      {"POSIXLY_CORRECT stops at the first operand", {"prog", "-a", "x", "-b"}, "ab",
       entry::getopt, "a end@2", nullptr, "", true},
      {"\"-\" returns operands in place as code 1", {"prog", "-a", "x", "-b", "y"}, "-ab",
       entry::getopt, "a 1=x b 1=y end@5", nullptr},
      {"\"-\" wins over POSIXLY_CORRECT", {"prog", "x", "-a"}, "-a", entry::getopt,
       "1=x a end@3", nullptr, "", true},
      {"no operands leaves optind at argc", {"prog", "-a"}, "a", entry::getopt, "a end@2",
       nullptr},
      {"nothing to scan", {"prog"}, "a", entry::getopt, "end@1", nullptr},
  });
}

// The "--" counts as consumed, so optind ends one past it. When permuting, operands found before
// it move behind it: "x -a -- y -b" becomes "-a -- x y -b" with the end at 3, and -b stays an
// operand although "b" is a valid letter.
TEST(OptionScanner, EndsOptionsAtDoubleDash) {
  expect_scans({
      {"permuting gathers the operands around \"--\" behind it",
       {"prog", "x", "-a", "--", "y", "-b"}, "ab", entry::getopt, "a end@3",
       "prog -a -- x y -b"},
      {"permuting with operands only after \"--\"", {"prog", "-a", "--", "-b", "y"}, "ab",
       entry::getopt, "a end@3", nullptr},
      {"permuting with operands only before \"--\"", {"prog", "x", "y", "-a", "--"}, "ab",
       entry::getopt, "a end@3", "prog -a -- x y"},
      {"a trailing \"--\" is consumed", {"prog", "-a", "--"}, "a", entry::getopt, "a end@3",
       nullptr},
      {"stopping at an operand", {"prog", "-a", "--", "-b"}, "+ab", entry::getopt, "a end@3",
       nullptr},
      {"operands in place", {"prog", "x", "--", "-a"}, "-a", entry::getopt, "1=x end@3",
       nullptr},
      {"\"--\" ends long scanning too", {"prog", "--", "--verbose"}, "", entry::getopt_long,
       "end@2", nullptr},
  });
}

// A required argument is taken from the next element even when that looks like an option: "-ba -c"
// gives a the argument "-c". An optional one counts just when attached. After an unknown letter
// the scan goes on within the cluster, so "-zb" reports z and then returns b. The leading colon
// changes the code for a missing argument to ':' but does not silence the message; opterr does
// that.
TEST(OptionScanner, ReadsClustersAndTheirArguments) {
  expect_scans({
      {"letters in one cluster", {"prog", "-abc"}, "abc", entry::getopt, "a b c end@2",
       nullptr},
      {"attached argument takes the rest", {"prog", "-axy"}, "a:bc", entry::getopt, "a=xy end@2",
       nullptr},
      {"argument in the next element", {"prog", "-a", "xy", "z"}, "a:", entry::getopt,
       "a=xy end@3", nullptr},
      {"argument after a letter in the cluster", {"prog", "-ba", "-c"}, "a:bc", entry::getopt,
       "b a=-c end@3", nullptr},
      {"optional argument attached", {"prog", "-axy"}, "a::", entry::getopt, "a=xy end@2",
       nullptr},
      {"optional argument never taken from the next element", {"prog", "-a", "xy"}, "a::",
       entry::getopt, "a end@2", nullptr},
      {"missing argument at the end", {"prog", "-ba"}, "a:b", entry::getopt, "b ?/a end@2",
       nullptr, "prog: option requires an argument -- a\n"},
      {"leading colon reports a missing argument as ':' and still prints",
       {"prog", "-a"}, ":a:", entry::getopt, ":/a end@2", nullptr,
       "prog: option requires an argument -- a\n"},
      {"leading colon after the scan-order prefix", {"prog", "-a"}, "+:a:", entry::getopt,
       ":/a end@2", nullptr, "prog: option requires an argument -- a\n"},
      {"leading colon does not change other errors", {"prog", "-z"}, ":a", entry::getopt,
       "?/z end@2", nullptr, "prog: invalid option -- z\n"},
      {"unknown letter, then the cluster goes on", {"prog", "-zb"}, "b", entry::getopt,
       "?/z b end@2", nullptr, "prog: invalid option -- z\n"},
      {"unknown letter under POSIXLY_CORRECT", {"prog", "-z"}, "b", entry::getopt,
       "?/z end@2", nullptr, "prog: illegal option -- z\n", true},
      {"a colon is never an option letter", {"prog", "-:"}, "a:", entry::getopt, "?/: end@2",
       nullptr, "prog: invalid option -- :\n"},
      {"the scan-order prefix is not an option letter", {"prog", "-+"}, "+a", entry::getopt,
       "?/+ end@2", nullptr, "prog: invalid option -- +\n"},
      {"without a table two dashes are letters", {"prog", "--x"}, "x", entry::getopt,
       "?/- x end@2", nullptr, "prog: invalid option -- -\n"},
  });
}

// Hexadecimal escapes in a string literal run on as long as hexadecimal digits follow. "\xffval"
// works because 'v' is not one; an argument beginning with a digit or a letter from a to f would
// need the literal split after the escape.
TEST(OptionScanner, ReturnsLettersAbove0x7FAsTheirUnsignedValues) {
  // A sign-extended 0xFF would read as -1, the end of the options.
  expect_scans({
      {"letters 0xFF and 0xE9", {"prog", "-\xff", "-\xe9", "file"}, "\xff\xe9", entry::getopt,
       "255 233 end@3", nullptr},
      {"in a cluster, with an argument", {"prog", "-\xe9\xffval"}, "\xe9\xff:", entry::getopt,
       "233 255=val end@2", nullptr},
      {"an unknown one in optopt", {"prog", "-\xe9"}, "a", entry::getopt, "?/233 end@2", nullptr,
       "prog: invalid option -- \xe9\n"},
      {"a missing argument in optopt", {"prog", "-\x80"}, ":\x80:", entry::getopt, ":/128 end@2",
       nullptr, "prog: option requires an argument -- \x80\n"},
      {"letters below 0x80 unchanged", {"prog", "-\x01\x7f"}, "\x01\x7f", entry::getopt,
       "1 127 end@2", nullptr},
      {"long-only mode reads an unknown word of such letters as letters",
       {"prog", "-\xe9\xff"}, "\xe9\xff", entry::getopt_long_only, "233 255 end@2", nullptr},
  });
}

// An exact name settles the match at once, while an abbreviation must fit a single record: "--val"
// is record 2, but "--va" fits both "value" and "val". Two records with the same argument kind,
// flag and value still clash, as "--col" shows. Unknown and ambiguous names set optopt to 0, and
// their messages quote the element with its "=value" part.
TEST(OptionScanner, MatchesLongOptionsWholeOrAbbreviated) {
  expect_scans({
      {"exact name", {"prog", "--verbose"}, "", entry::getopt_long, "v#0 end@2", nullptr},
      {"unique abbreviation", {"prog", "--verb"}, "", entry::getopt_long, "v#0 end@2",
       nullptr},
      {"exact name wins over a longer one above it", {"prog", "--val"}, "",
       entry::getopt_long, "1001#2 end@2", nullptr},
      {"exact name among alike records", {"prog", "--color"}, "", entry::getopt_long,
       "c#3 end@2", nullptr},
      {"abbreviation of two names", {"prog", "--va", "x"}, "", entry::getopt_long,
       "?/0 end@2", nullptr, "prog: option `--va' is ambiguous\n"},
      {"abbreviation of two alike records is still ambiguous", {"prog", "--col=red"}, "",
       entry::getopt_long, "?/0 end@2", nullptr, "prog: option `--col=red' is ambiguous\n"},
      {"empty name begins every name", {"prog", "--=x"}, "", entry::getopt_long, "?/0 end@2",
       nullptr, "prog: option `--=x' is ambiguous\n"},
      {"empty name with one record matches it", {"prog", "--=x"}, "", entry::getopt_long,
       "o=x#0 end@2", nullptr, "", false, lone_option},
      {"unknown name", {"prog", "--nope", "-a"}, "a", entry::getopt_long, "?/0 a end@3",
       nullptr, "prog: unrecognized option `--nope'\n"},
      {"unknown name keeps its value in the message", {"prog", "--nope=3"}, "",
       entry::getopt_long, "?/0 end@2", nullptr, "prog: unrecognized option `--nope=3'\n"},
      {"flag record stores its value and returns 0", {"prog", "--flag"}, "",
       entry::getopt_long, "0#5(flag=9) end@2", nullptr},
      {"long and short options together", {"prog", "-a", "--verbose", "x"}, "a",
       entry::getopt_long, "a v#0 end@3", nullptr},
  });
}

// When an argument is missing or refused, optopt gets the record's value, such as 1000 for
// "value". The two messages name the option differently: a refused argument shows the full name
// from the table ("--verb=yes" is reported as "--verbose"), a missing one the element as typed
// ("--valu"). A leading colon in the option string gives ':' for long options too.
TEST(OptionScanner, GivesLongOptionsTheirArguments) {
  expect_scans({
      {"required, after \"=\"", {"prog", "--value=5"}, "", entry::getopt_long,
       "1000=5#1 end@2", nullptr},
      {"required, in the next element", {"prog", "--value", "5", "x"}, "", entry::getopt_long,
       "1000=5#1 end@3", nullptr},
      {"required, abbreviated", {"prog", "--valu", "-x"}, "", entry::getopt_long,
       "1000=-x#1 end@3", nullptr},
      {"required, after \"=\" that is empty", {"prog", "--value="}, "", entry::getopt_long,
       "1000=#1 end@2", nullptr},
      {"required and missing", {"prog", "--value"}, "", entry::getopt_long, "?/1000 end@2",
       nullptr, "prog: option `--value' requires an argument\n"},
      {"required and missing names the element as typed", {"prog", "--valu"}, ":",
       entry::getopt_long, ":/1000 end@2", nullptr,
       "prog: option `--valu' requires an argument\n"},
      {"optional, after \"=\"", {"prog", "--val=3"}, "", entry::getopt_long, "1001=3#2 end@2",
       nullptr},
      {"optional, never from the next element", {"prog", "--val", "3"}, "",
       entry::getopt_long, "1001#2 end@2", nullptr},
      {"none, given a value", {"prog", "--verb=yes"}, "", entry::getopt_long, "?/v end@2",
       nullptr, "prog: option `--verbose' doesn't allow an argument\n"},
  });
}

// With one dash, the choice between name and letters depends on the word. "-x" stays a letter
// since 'x' is in the option string, though it abbreviates "xray"; "-xr" is longer and matches
// that name. A word no name begins falls back to letters when its first letter is a valid option,
// so "-vx" gives v and x, but "-zq" is an unrecognized name. Two dashes have no such fallback.
// Once a cluster has begun, its rest is not tried as a name: "-vxray" gives five letters.
TEST(OptionScanner, LetsOneDashIntroduceALongOptionInLongOnlyMode) {
  expect_scans({
      {"a lone option letter stays short", {"prog", "-x"}, "vx", entry::getopt_long_only,
       "x end@2", nullptr},
      {"a longer word is a long name first", {"prog", "-xr"}, "vx", entry::getopt_long_only,
       "X#6 end@2", nullptr},
      {"a word no name begins is read as letters", {"prog", "-vx"}, "vx",
       entry::getopt_long_only, "v x end@2", nullptr},
      {"letters read that way take their arguments", {"prog", "-ab"}, "a:",
       entry::getopt_long_only, "a=b end@2", nullptr},
      {"the whole name", {"prog", "-verbose"}, "vx", entry::getopt_long_only, "v#0 end@2",
       nullptr},
      {"two dashes as well", {"prog", "--verbose"}, "vx", entry::getopt_long_only,
       "v#0 end@2", nullptr},
      {"a lone letter that is no option", {"prog", "-z"}, "vx", entry::getopt_long_only,
       "?/0 end@2", nullptr, "prog: unrecognized option `-z'\n"},
      {"a word whose first letter is no option", {"prog", "-zq"}, "vx",
       entry::getopt_long_only, "?/0 end@2", nullptr, "prog: unrecognized option `-zq'\n"},
      {"two dashes and no name", {"prog", "--vx"}, "vx", entry::getopt_long_only, "?/0 end@2",
       nullptr, "prog: unrecognized option `--vx'\n"},
      {"ambiguous", {"prog", "-co"}, "vx", entry::getopt_long_only, "?/0 end@2", nullptr,
       "prog: option `-co' is ambiguous\n"},
      {"a value for a name without one", {"prog", "-verbose=1"}, "vx",
       entry::getopt_long_only, "?/v end@2", nullptr,
       "prog: option `-verbose' doesn't allow an argument\n"},
      {"a missing argument", {"prog", "-value"}, "vx", entry::getopt_long_only,
       "?/1000 end@2", nullptr, "prog: option `-value' requires an argument\n"},
      {"the rest of a cluster is never a long name", {"prog", "-vxray"}, "vxray",
       entry::getopt_long_only, "v x r a y end@2", nullptr},
  });
}

// "W;" in the option string sends the word after -W to the long table. Without a value, optarg
// keeps the word itself ("v=verbose#0"); with one it holds the value ("1000=5#1"). A word that
// matches nothing is returned as W with no diagnostic. Ambiguous words and argument errors leave
// optopt alone, so the 500 set by run_scan shows in their traces, whereas a missing word sets it
// to W.
TEST(OptionScanner, TakesDashWAsALongOption) {
  expect_scans({
      {"word in the next element", {"prog", "-W", "verbose"}, "W;v", entry::getopt_long,
       "v=verbose#0 end@3", nullptr},
      {"word attached", {"prog", "-Wverb"}, "W;v", entry::getopt_long, "v=verb#0 end@2",
       nullptr},
      {"after letters of a cluster", {"prog", "-vW", "verbose"}, "W;v", entry::getopt_long,
       "v v=verbose#0 end@3", nullptr},
      {"value after \"=\"", {"prog", "-W", "value=5"}, "W;", entry::getopt_long,
       "1000=5#1 end@3", nullptr},
      {"value in the next element", {"prog", "-W", "value", "5"}, "W;", entry::getopt_long,
       "1000=5#1 end@4", nullptr},
      {"flag record", {"prog", "-W", "flag"}, "W;", entry::getopt_long, "0=flag#5(flag=9) end@3",
       nullptr},
      {"a word that names nothing is handed back", {"prog", "-W", "nothing", "-v"}, "W;v",
       entry::getopt_long, "W=nothing v end@4", nullptr},
      {"without a table every word is handed back", {"prog", "-W", "verbose"}, "W;",
       entry::getopt, "W=verbose end@3", nullptr},
      {"no word at the end", {"prog", "-W"}, "W;", entry::getopt_long, "?/W end@2", nullptr,
       "prog: option requires an argument -- W\n"},
      {"no word, leading colon", {"prog", "-W"}, ":W;", entry::getopt_long, ":/W end@2",
       nullptr, "prog: option requires an argument -- W\n"},
      {"ambiguous word", {"prog", "-W", "va", "x"}, "W;", entry::getopt_long,
       "?=va/500 end@3", nullptr, "prog: option `-W va' is ambiguous\n"},
      {"ambiguous attached word", {"prog", "-Wco"}, "W;", entry::getopt_long, "?=co/500 end@2",
       nullptr, "prog: option `-W co' is ambiguous\n"},
      {"value for a name without one", {"prog", "-W", "verb=1"}, "W;", entry::getopt_long,
       "?=verb=1/500 end@3", nullptr, "prog: option `-W verbose' doesn't allow an argument\n"},
      {"missing value names the last element", {"prog", "-W", "valu"}, "W;",
       entry::getopt_long, "?=valu/500 end@3", nullptr,
       "prog: option `valu' requires an argument\n"},
      {"missing value, attached word", {"prog", "-Wvalue"}, ":W;", entry::getopt_long,
       ":=value/500 end@2", nullptr, "prog: option `-Wvalue' requires an argument\n"},
  });
}

// opterr turns off the messages alone: each code and optopt is what the same kind of error gives
// with printing on, including ':' for the leading colon.
TEST(OptionScanner, PrintsNothingButReturnsTheSameWithOpterrZero) {
  const std::vector<scan_case> rows = {
      {"unknown letter", {"prog", "-z"}, "a", entry::getopt, "?/z end@2", nullptr},
      {"missing argument", {"prog", "-a"}, ":a:", entry::getopt, ":/a end@2", nullptr},
      {"ambiguous", {"prog", "--va"}, "", entry::getopt_long, "?/0 end@2", nullptr},
      {"unknown name", {"prog", "--nope"}, "", entry::getopt_long, "?/0 end@2", nullptr},
      {"value refused", {"prog", "--verbose=1"}, "", entry::getopt_long, "?/v end@2", nullptr},
      {"long argument missing", {"prog", "--value"}, "", entry::getopt_long, "?/1000 end@2",
       nullptr},
      {"-W ambiguous", {"prog", "-W", "co"}, "W;", entry::getopt_long, "?=co/500 end@3",
       nullptr},
  };
  for (const auto& row : rows) {
    auto result = run_scan(row, 0);
    SCOPED_TRACE(row.what);
    // Compared with the row's own argv and not with final_argv, so a row whose scan moves operands
    // does not fit in this list.
    EXPECT_EQ(result.out, std::string(row.trace) + "\n" + joined(row.argv));
    EXPECT_EQ(result.err, "");
  }
}

// The variables are printed before the first getopt call, since that call changes them. The 63 is
// '?', the initial optopt, and the last two numbers show __getopt_initialized going from 0 to 1 in
// the first call.
TEST(OptionScanner, StartsWithTheDocumentedState) {
  auto result = run_in_child([] {
    std::printf("%d %d %d %d %d", quillcore::optarg == nullptr, quillcore::optind,
                quillcore::opterr, quillcore::optopt, quillcore::__getopt_initialized);
    char prog[] = "prog";
    char* argv[] = {prog, nullptr};
    quillcore::getopt(1, argv, "");
    std::printf(" %d", quillcore::__getopt_initialized);
  });
  EXPECT_EQ(result.out, "1 1 1 63 0 1");
}

TEST(OptionScanner, RereadsEnvironmentAndPrefixWhenOptindIsReset) {
  auto result = run_in_child([] {
    unsetenv("POSIXLY_CORRECT");
    // One set of texts for every scan: a scan that is not reset may still point into them.
    static char prog[] = "prog", operand[] = "x", option[] = "-a";
    // Each scan builds its own argv, so it starts with the operand in front of the option even
    // after an earlier scan has permuted them. The brackets then show whether this scan moved
    // anything.
    auto scan = [](const char* optstring) {
      char* argv[] = {prog, operand, option, nullptr};
      std::string trace;
      for (int c; (c = quillcore::getopt(3, argv, optstring)) != -1;)
        trace += shown_code(c) + (quillcore::optarg ? std::string("=") + quillcore::optarg : "") +
                 " ";
      std::printf("%send@%d [%s %s]\n", trace.c_str(), quillcore::optind, argv[1], argv[2]);
    };
    scan("+a");  // stops at x
    setenv("POSIXLY_CORRECT", "1", 1);
    quillcore::optind = 0;
    scan("a");  // POSIXLY_CORRECT re-read: stops at x
    unsetenv("POSIXLY_CORRECT");
    quillcore::optind = 0;
    scan("a");  // permutes
    quillcore::optind = 0;
    scan("-a");  // prefix re-read: operands in place
    // The scan before it ended at 3, so optind has to go back for the entries to be read again.
    // The value 1, unlike 0, does not make the scanner choose its order anew.
    quillcore::optind = 1;
    scan("+a");  // no reset: the scan order stays as chosen
  });
  // One line for each scan in order. The last two are equal because "+a" was read without a reset
  // and operands are still returned in place, as "-a" had asked.
  EXPECT_EQ(result.out,
            "end@1 [x -a]\n"
            "end@1 [x -a]\n"
            "a end@2 [-a x]\n"
            "1=x a end@3 [x -a]\n"
            "1=x a end@3 [x -a]\n");
}

// The word "invalid" or "illegal" in the messages reveals which state of POSIXLY_CORRECT the
// scanner is using, so each message tells when the variable was last read.
TEST(OptionScanner, KeepsWhatItReadAtInitialisationUntilTheNextOne) {
  auto result = run_in_child([] {
    unsetenv("POSIXLY_CORRECT");
    static char prog[] = "prog", unread_z[] = "-az", unread_c[] = "-ac", lone_z[] = "-z";
    char* first[] = {prog, unread_z, nullptr};
    char* second[] = {prog, unread_c, nullptr};
    char* third[] = {prog, lone_z, nullptr};
    std::string trace;
    // argc is fixed at 2, so each vector passed in must hold the program name and one cluster.
    auto call = [&](char** argv) {
      int c = quillcore::getopt(2, argv, "ac");
      trace += (c == -1 ? "end@" + std::to_string(quillcore::optind) : shown_code(c)) + " ";
    };
    call(first);
    setenv("POSIXLY_CORRECT", "1", 1);
    call(first);  // z: "invalid", as the variable was unset when the scan began
    call(first);
    quillcore::optind = 0;
    call(second);  // a, leaving the cluster's c unread
    quillcore::optind = 0;
    call(third);  // the reset forgets that c and reads the variable again: "illegal"
    unsetenv("POSIXLY_CORRECT");
    quillcore::__getopt_initialized = 0;
    quillcore::optind = 1;
    call(third);  // cleared by the caller, the flag also makes the scanner start afresh
    std::printf("%s", trace.c_str());
  });
  EXPECT_EQ(result.out, "a ? end@2 a ? ? ");
  // The variable is unset at the first start, set at the restart through optind = 0 and unset
  // again at the restart through the flag, which gives invalid, illegal, invalid.
  EXPECT_EQ(result.err,
            "prog: invalid option -- z\nprog: illegal option -- z\nprog: invalid option -- z\n");
}

TEST(OptionScanner, FollowsOptindMovedBackByTheCaller) {
  // The operands already skipped lie past the new optind: rotating them as they were recorded
  // would move entries in front of optind, argv[0] among them.
  auto result = run_in_child([] {
    unsetenv("POSIXLY_CORRECT");
    std::vector<std::string> texts{"prog", "x", "-a", "y", "-b"};
    std::vector<char*> argv;
    for (auto& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    std::string trace;
    for (int calls = 0; calls < 6; ++calls) {
      // The first call has passed x and returned a from entry 2. Moving optind back to 1 makes the
      // second call meet x and -a once more, which is why the expected trace begins with two a's.
      if (calls == 1) quillcore::optind = 1;
      int c = quillcore::getopt(5, argv.data(), "ab");
      if (c == -1) {
        trace += "end@" + std::to_string(quillcore::optind);
        break;
      }
      trace += shown_code(c) + " ";
    }
    std::vector<std::string> after(argv.begin(), argv.end() - 1);
    std::printf("%s\n%s", trace.c_str(), joined(after).c_str());
  });
  // The operands must end up behind both options exactly as in a scan without the move, with
  // "prog" still in front.
  EXPECT_EQ(result.out, "a a b end@3\nprog -a -b x y");
}

TEST(OptionScanner, NeverReadsPastTheLastEntryOfArgv) {
  // The entries beyond argc look like options: a scan that read them would return them.
  struct past_end_case {
    const char* what;
    int argc;
    int calls_before_move;  // optind is set to moved_optind after this many calls
    int moved_optind;
    const char* trace;
  };
  // In the last row the first call returns b from "-ba", and then optind jumps to 3. The next call
  // still finishes the cluster, where a needs an argument; it must report that as missing and not
  // take argv[3].
  const past_end_case rows[] = {
      {"argc 0, as for a program started with an empty argv", 0, 0, 1, "end@1"},
      {"optind set past argc", 2, 0, 3, "end@3"},
      {"optind moved past argc inside a cluster", 2, 1, 3, "b ?/a end@4"},
  };
  for (const auto& row : rows) {
    auto result = run_in_child([&] {
      static char prog[] = "prog", cluster[] = "-ba", stray[] = "-b";
      // The null at index 2 is argv[argc] when argc is 2. The strays at 3 and 4 cover both places
      // where optind can stand after the move, since the last row ends at 4.
      char* argv[] = {prog, cluster, nullptr, stray, stray, nullptr};
      // With no arguments argv[0] is the closing null, and the stray goes to entry 1, the first
      // one a scan would look at.
      if (row.argc == 0) {
        argv[0] = nullptr;
        argv[1] = stray;
      }
      // This test compares results alone; standard error is not checked.
      quillcore::opterr = 0;
      std::string trace;
      for (int calls = 0; calls < 5; ++calls) {
        // The count is compared before the call, so 0 moves optind ahead of the first call and 1
        // moves it between the first and the second.
        if (calls == row.calls_before_move) quillcore::optind = row.moved_optind;
        int c = quillcore::getopt(row.argc, argv, "a:b");
        if (!trace.empty()) trace += ' ';
        if (c == -1) {
          trace += "end@" + std::to_string(quillcore::optind);
          break;
        }
        trace += shown_code(c);
        if (quillcore::optarg != nullptr) trace += std::string("=") + quillcore::optarg;
        if (c == '?') trace += "/" + shown_code(quillcore::optopt);
      }
      std::printf("%s", trace.c_str());
    });
    SCOPED_TRACE(row.what);
    // A child that crashed on an entry beyond argc is reported here as such, before its output is
    // compared.
    ASSERT_TRUE(result.exited) << test_support::describe(result);
    EXPECT_EQ(result.out, row.trace);
  }
}

// Runs in the test process itself, as the positions are passed in as arguments and not read from
// the scanner's variables.
TEST(OperandRotation, MovesSkippedOperandsBehindTheOptionsInOrder) {
  // Every split of a small vector, compared with a rotation done by the standard library.
  for (int first = 0; first <= 7; ++first) {
    for (int last = first; last <= 7; ++last) {
      // The loops keep first <= last <= optind. Operands fill [first, last) and options [last,
      // optind), and either range may be empty, so the cases with nothing to move are covered as
      // well.
      for (int optind = last; optind <= 7; ++optind) {
        std::vector<std::string> texts(7);
        for (int i = 0; i < 7; ++i) texts[i] = std::string(1, static_cast<char>('a' + i));
        std::vector<char*> argv;
        for (auto& text : texts) argv.push_back(text.data());
        std::vector<char*> expected = argv;
        // With first 1, last 3 and optind 5, "a b c d e f g" becomes "a d e b c f g": the options
        // d and e come forward and both groups keep their inner order.
        std::rotate(expected.begin() + first, expected.begin() + last,
                    expected.begin() + optind);

        int first_operand = first, last_operand = last;
        quillcore::option_scanning::rotate_operands(argv.data(), first_operand, last_operand,
                                                    optind);
        SCOPED_TRACE(testing::Message() << first << " " << last << " " << optind);
        // Compares pointers, not characters, so the entries themselves must have moved with the
        // texts left in place.
        EXPECT_EQ(argv, expected);
        // The operands now start after the options that passed them: for 1, 3 and 5 that is 1 + 5
        // - 3 = 3. They end at optind, so the next skipped operand can extend the same range.
        EXPECT_EQ(first_operand, first + optind - last);
        EXPECT_EQ(last_operand, optind);
      }
    }
  }
}

}  // namespace
