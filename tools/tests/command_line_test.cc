// quill-catalogue's arguments: help and version, the spellings of the output option, and the
// usage and file errors with their statuses.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "catalogue_compiler.h"
#include "catalogue_reader.h"
#include "temporary_directory.h"

namespace {

using test_support::run_catalogue_compiler;

// Closes the expected standard error of each usage error, which is compared whole, so the quotes
// and the final newline count. The file errors with status 1 are expected without it.
const char try_help[] = "Try 'quill-catalogue --help' for more information.\n";

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
  test_support::process_result help = run_catalogue_compiler({"--help"});
  EXPECT_EQ(help.status, 0);
  // Searching backwards from position 0 can match only at the start of the text, so this is a
  // prefix test: a usage line further down gives npos, not 0.
  EXPECT_EQ(help.out.rfind("Usage: quill-catalogue [OPTION]... -o OUTPUT INPUT\n", 0), 0u)
      << help.out;
  for (const char* option : {"--output=FILE", "--opposite-order", "--no-hash", "--version"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  EXPECT_EQ(help.err, "");

  test_support::process_result version = run_catalogue_compiler({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "quill-catalogue (quillkit) 1.0.0\n");
  EXPECT_EQ(version.err, "");
}

TEST(CommandLine, AFailedWriteOfTheHelpOrTheVersionIsReported) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full to write to";
  // The reason is taken from strerror in the test process rather than spelled out, so the expected
  // text follows the C library's own wording for ENOSPC.
  const std::string no_space =
      std::string("quill-catalogue: write error: ") + std::strerror(ENOSPC) + "\n";
  for (const char* option : {"--help", "--version"}) {
    test_support::program_invocation invocation;
    invocation.path = test_support::catalogue_compiler_path();
    invocation.argv = {"quill-catalogue", option};
    // With descriptor 1 turned into /dev/full, writes to standard output fail with ENOSPC. Status
    // 125 differs from the 1 expected below, so a failed set-up cannot pass for a reported write
    // error.
    invocation.prepare = [] {
      int full = open("/dev/full", O_WRONLY);
      if (full < 0 || dup2(full, 1) < 0) _exit(125);
    };
    test_support::process_result result = test_support::run_program(invocation);
    EXPECT_TRUE(result.exited && result.status == 1) << option << test_support::describe(result);
    EXPECT_EQ(result.err, no_space) << option;
  }
}

TEST(CommandLine, UsageErrorsExitWithTwo) {
  struct row {
    std::vector<std::string> arguments;
    std::string message;
  } rows[] = {
      {{}, "no output file given (-o OUTPUT)"},
      {{"in.trn"}, "no output file given (-o OUTPUT)"},
      {{"-o", "out.mo"}, "no input file given"},
      {{"-o", "out.mo", "a.trn", "b.trn"}, "extra operand 'b.trn'"},
      {{"-o"}, "option '-o' needs an argument"},
      {{"in.trn", "--output"}, "option '--output' needs an argument"},
      {{"-x", "-o", "out.mo", "in.trn"}, "unknown option '-x'"},
      {{"--hash", "-o", "out.mo", "in.trn"}, "unknown option '--hash'"},
      {{"--no-hash=yes", "-o", "out.mo", "in.trn"}, "option '--no-hash' takes no argument"},
      {{"--help=all"}, "option '--help' takes no argument"},
      {{"-o", "", "in.trn"}, "the output file name is empty"},
  };
  // The rows also fix which error wins: no arguments at all and a lone "in.trn" both report the
  // missing output, so that is checked before the missing input. An option without its argument is
  // named as it was typed, '-o' or '--output'.
  for (const row& r : rows) {
    test_support::process_result result = run_catalogue_compiler(r.arguments);
    EXPECT_TRUE(result.exited && result.status == 2) << r.message;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "quill-catalogue: " + r.message + "\n" + try_help);
  }
}

TEST(CommandLine, TheOutputOptionHasEverySpelling) {
  test_support::temporary_directory directory;
  directory.write("in.trn", "message \"a\"\ntranslation \"b\"\n");
  // Each input holds one message, so the count of 1 below fits either of them, while the
  // identifiers "a" and "-" tell which one was compiled.
  directory.write("-in.trn", "message \"-\"\ntranslation \"dash\"\n");
  // The row with "--" must stay last: the check after the loop reads the out.mo that the final run
  // leaves behind.
  const std::vector<std::string> rows[] = {
      {"-o", "out.mo", "in.trn"},    {"-oout.mo", "in.trn"},
      {"--output=out.mo", "in.trn"}, {"--output", "out.mo", "in.trn"},
      {"in.trn", "-o", "out.mo"},    {"--no-hash", "-o", "out.mo", "--", "-in.trn"},
  };
  for (const auto& arguments : rows) {
    // Without this a row that wrote nothing could pass on the catalogue of the row before. In the
    // first row there is no file yet, and remove then just returns false.
    std::filesystem::remove(directory.file("out.mo"));
    test_support::process_result result = run_catalogue_compiler(arguments, directory.path());
    EXPECT_EQ(result.status, 0) << test_support::describe(result);
    EXPECT_EQ(test_support::read_catalogue_file(directory.file("out.mo")).identifiers.size(), 1u)
        << arguments.front();
  }
  // After "--" an argument that starts with "-" is an operand.
  EXPECT_EQ(test_support::read_catalogue_file(directory.file("out.mo")).identifiers,
            std::vector<std::string>{"-"});
}

TEST(CommandLine, AnOutputOfDashIsStandardOutput) {
  test_support::temporary_directory directory;
  directory.write("in.trn", "message \"a\"\ntranslation \"b\"\n");
  // The first element names its type because the element type of the list is deduced from it; the
  // bare braces after it are then converted to that type.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-o", "-", "in.trn"}, {"--output=-", "in.trn"}, {"-o-", "in.trn"}}) {
    test_support::process_result result = run_catalogue_compiler(arguments, directory.path());
    EXPECT_EQ(result.status, 0) << test_support::describe(result);
    EXPECT_EQ(result.err, "");
    // The captured output is parsed as it came, so a stray message printed ahead of the catalogue
    // would displace the magic number and make the reader throw.
    test_support::catalogue_contents catalogue = test_support::read_catalogue(result.out);
    EXPECT_EQ(catalogue.identifiers, std::vector<std::string>{"a"}) << arguments.front();
    EXPECT_EQ(catalogue.translations, std::vector<std::string>{"b"}) << arguments.front();
  }
  // Nothing but the text is in the directory: no file named "-", no temporary file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory.path()),
                          std::filesystem::directory_iterator()),
            1);

  // A text with errors writes nothing to standard output either.
  directory.write("bad.trn", "message \"a\"\n");
  // The message in bad.trn has no translation. The file is written only after the entry count
  // above, which expects in.trn alone. The status is 1, as for file errors, since the arguments
  // themselves are in order.
  test_support::process_result refused = run_catalogue_compiler({"-o", "-", "bad.trn"},
                                                                directory.path());
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
}

TEST(CommandLine, UnreadableInputAndUnwritableOutputExitWithOne) {
  test_support::temporary_directory directory;
  directory.write("in.trn", "message \"a\"\ntranslation \"b\"\n");
  // Serves as an output name that is already a directory, and so belongs to the entries expected
  // after each run.
  std::filesystem::create_directory(directory.file("dir"));
  struct row {
    std::vector<std::string> arguments;
    std::string err;
  } rows[] = {
      {{"-o", "out.mo", "missing.trn"},
       "quill-catalogue: missing.trn: No such file or directory\n"},
      {{"-o", "out.mo", "."}, "quill-catalogue: .: Is a directory\n"},
      {{"-o", "no/out.mo", "in.trn"}, "quill-catalogue: no/out.mo: No such file or directory\n"},
      {{"-o", "dir", "in.trn"}, "quill-catalogue: dir: Is a directory\n"},
  };
  for (const row& r : rows) {
    test_support::process_result result = run_catalogue_compiler(r.arguments, directory.path());
    EXPECT_TRUE(result.exited && result.status == 1) << test_support::describe(result);
    EXPECT_EQ(result.err, r.err);
    // A set, because directory iteration has no fixed order. The rows share one directory, so a
    // partial out.mo or a temporary file left there by one run would fail that row and, while it
    // stays, the later ones.
    std::set<std::string> left;
    for (const auto& item : std::filesystem::directory_iterator(directory.path()))
      left.insert(item.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"dir", "in.trn"})) << r.err;
  }
}

}  // namespace
