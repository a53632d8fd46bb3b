// quill-catalogue seen from outside, against the rules of its output and of its texts: what -o
// does to a link, a FIFO, a device, a file and a new name; help and version that cannot be
// written; numbered conversions that translators reorder; "%5%"; a byte-order mark at the start.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "catalogue_compiler.h"
#include "catalogue_reader.h"
#include "temporary_directory.h"

namespace {

using test_support::process_result;
using test_support::run_catalogue_compiler;

const std::string entry_text = "message \"Hello\"\ntranslation \"Hallo\"\n";

std::string read_bytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::string> listing(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(path))
    names.push_back(item.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The catalogue of entry_text as the compiler writes it to standard output: what every other
// output must receive byte for byte.
std::string catalogue_of_entry_text() {
  test_support::temporary_directory directory;
  directory.write("in.trn", entry_text);
  process_result result = run_catalogue_compiler({"-o", "-", "in.trn"}, directory.path());
  EXPECT_EQ(result.status, 0) << test_support::describe(result);
  test_support::catalogue_contents contents = test_support::read_catalogue(result.out);
  EXPECT_EQ(contents.identifiers, std::vector<std::string>{"Hello"});
  EXPECT_EQ(contents.translations, std::vector<std::string>{"Hallo"});
  return result.out;
}

std::string link_text(const std::string& path) {
  char target[4096];
  ssize_t n = readlink(path.c_str(), target, sizeof target);
  return n < 0 ? "(not a link)" : std::string(target, static_cast<size_t>(n));
}

bool is_symbolic_link(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// A link keeps its place and its text; the file it leads to (here in another directory, named
// relative to the link's own) is replaced beside itself, so nothing is left in either directory.
TEST(OutputTargetFromRules, ALinkStaysAndTheFileItNamesIsReplaced) {
  const std::string catalogue = catalogue_of_entry_text();
  struct row {
    std::string link_target;  // as written in the link; relative ones start at links/
    std::string replaced;     // the file under the temporary directory that must hold the output
    std::string shows;
  } rows[] = {
      {"../store/cat.mo", "store/cat.mo", "a relative link into another directory"},
      {"", "store/cat.mo", "an absolute link into another directory"},
      {"../store/next", "store/cat.mo", "a link to a link: both links stay"},
  };
  for (const row& r : rows) {
    test_support::temporary_directory directory;
    directory.write("in.trn", entry_text);
    std::filesystem::create_directory(directory.file("links"));
    std::filesystem::create_directory(directory.file("store"));
    std::filesystem::create_directory(directory.file("work"));
    directory.write("store/cat.mo", "old catalogue");
    if (r.link_target == "../store/next") {
      ASSERT_EQ(symlink("cat.mo", directory.file("store/next").c_str()), 0);
    }
    std::string target = r.link_target.empty() ? directory.file("store/cat.mo") : r.link_target;
    ASSERT_EQ(symlink(target.c_str(), directory.file("links/out.mo").c_str()), 0);
    int old_reader = open(directory.file(r.replaced).c_str(), O_RDONLY);
    ASSERT_GE(old_reader, 0);

    process_result result =
        run_catalogue_compiler({"-o", "../links/out.mo", "../in.trn"}, directory.file("work"));
    EXPECT_TRUE(result.exited && result.status == 0) << r.shows << test_support::describe(result);
    EXPECT_EQ(result.err, "") << r.shows;
    EXPECT_TRUE(is_symbolic_link(directory.file("links/out.mo"))) << r.shows;
    EXPECT_EQ(link_text(directory.file("links/out.mo")), target) << r.shows;
    EXPECT_EQ(read_bytes(directory.file(r.replaced)), catalogue) << r.shows;
    EXPECT_EQ(read_bytes(directory.file("links/out.mo")), catalogue) << r.shows;
    // The file was replaced, not rewritten: who had it open still reads the old bytes.
    char old[64] = {};
    EXPECT_EQ(pread(old_reader, old, sizeof old - 1, 0), 13) << r.shows;
    EXPECT_STREQ(old, "old catalogue") << r.shows;
    close(old_reader);
    EXPECT_EQ(listing(directory.file("links")), std::vector<std::string>{"out.mo"}) << r.shows;
    std::vector<std::string> store = {"cat.mo"};
    if (r.link_target == "../store/next") {
      store.push_back("next");
      EXPECT_TRUE(is_symbolic_link(directory.file("store/next"))) << r.shows;
    }
    EXPECT_EQ(listing(directory.file("store")), store) << r.shows;
    EXPECT_EQ(listing(directory.file("work")), std::vector<std::string>{}) << r.shows;
  }
}

// A text with errors leaves the link and the file behind it as they were.
TEST(OutputTargetFromRules, ARefusedTextLeavesTheLinkAndItsFileAlone) {
  test_support::temporary_directory directory;
  directory.write("bad.trn", "message \"a\"\n");
  std::filesystem::create_directory(directory.file("store"));
  directory.write("store/cat.mo", "old catalogue");
  ASSERT_EQ(symlink("store/cat.mo", directory.file("out.mo").c_str()), 0);
  process_result result = run_catalogue_compiler({"-o", "out.mo", "bad.trn"}, directory.path());
  EXPECT_EQ(result.status, 1) << test_support::describe(result);
  EXPECT_TRUE(is_symbolic_link(directory.file("out.mo")));
  EXPECT_EQ(read_bytes(directory.file("store/cat.mo")), "old catalogue");
  EXPECT_EQ(listing(directory.path()), (std::vector<std::string>{"bad.trn", "out.mo", "store"}));
  EXPECT_EQ(listing(directory.file("store")), std::vector<std::string>{"cat.mo"});
}

// A link that leads nowhere yet gets its file made there; one that leads to a directory or round
// in a loop is an output that cannot be written, and stays as it was.
TEST(OutputTargetFromRules, ALinkToNothingADirectoryOrALoop) {
  const std::string catalogue = catalogue_of_entry_text();
  test_support::temporary_directory directory;
  directory.write("in.trn", entry_text);
  std::filesystem::create_directory(directory.file("store"));
  ASSERT_EQ(symlink("store/new.mo", directory.file("dangling").c_str()), 0);
  ASSERT_EQ(symlink("store", directory.file("folder").c_str()), 0);
  ASSERT_EQ(symlink("loop2", directory.file("loop1").c_str()), 0);
  ASSERT_EQ(symlink("loop1", directory.file("loop2").c_str()), 0);

  process_result made = run_catalogue_compiler({"-o", "dangling", "in.trn"}, directory.path());
  EXPECT_TRUE(made.exited && made.status == 0) << test_support::describe(made);
  EXPECT_EQ(link_text(directory.file("dangling")), "store/new.mo");
  EXPECT_EQ(read_bytes(directory.file("store/new.mo")), catalogue);

  struct row {
    const char* output;
    int error;
  } rows[] = {{"folder", EISDIR}, {"loop1", ELOOP}};
  for (const row& r : rows) {
    process_result refused = run_catalogue_compiler({"-o", r.output, "in.trn"}, directory.path());
    EXPECT_TRUE(refused.exited && refused.status == 1) << r.output;
    EXPECT_EQ(refused.err, std::string("quill-catalogue: ") + r.output + ": " +
                               std::strerror(r.error) + "\n");
    EXPECT_TRUE(is_symbolic_link(directory.file(r.output))) << r.output;
  }
  EXPECT_EQ(listing(directory.path()),
            (std::vector<std::string>{"dangling", "folder", "in.trn", "loop1", "loop2", "store"}));
  EXPECT_EQ(listing(directory.file("store")), std::vector<std::string>{"new.mo"});
}

// /dev/stdout is a link to what standard output is open on: the catalogue goes there.
TEST(OutputTargetFromRules, DevStdoutIsWrittenIntoAsStandardOutput) {
  if (access("/dev/stdout", F_OK) != 0) GTEST_SKIP() << "no /dev/stdout here";
  const std::string catalogue = catalogue_of_entry_text();
  test_support::temporary_directory directory;
  directory.write("in.trn", entry_text);
  process_result result = run_catalogue_compiler({"-o", "/dev/stdout", "in.trn"}, directory.path());
  EXPECT_TRUE(result.exited && result.status == 0) << test_support::describe(result);
  EXPECT_EQ(result.out, catalogue);
  EXPECT_EQ(listing(directory.path()), std::vector<std::string>{"in.trn"});
}

// A FIFO gets the catalogue written into it, read by whoever holds its other end, and stays a
// FIFO; so does one reached through a link.
TEST(OutputTargetFromRules, AFifoReceivesTheCatalogueAndStaysAFifo) {
  const std::string catalogue = catalogue_of_entry_text();
  for (bool through_link : {false, true}) {
    test_support::temporary_directory directory;
    directory.write("in.trn", entry_text);
    ASSERT_EQ(mkfifo(directory.file("pipe").c_str(), 0600), 0);
    std::string output = "pipe";
    if (through_link) {
      ASSERT_EQ(symlink("pipe", directory.file("out.mo").c_str()), 0);
      output = "out.mo";
    }
    // Opened without waiting, so the compiler's open for writing finds a reader at once.
    int reader = open(directory.file("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    process_result result = run_catalogue_compiler({"-o", output, "in.trn"}, directory.path());
    EXPECT_TRUE(result.exited && result.status == 0) << test_support::describe(result);
    EXPECT_EQ(result.err, "");
    std::string received;
    char buffer[4096];
    for (;;) {
      ssize_t n = read(reader, buffer, sizeof buffer);
      if (n <= 0) break;
      received.append(buffer, static_cast<size_t>(n));
    }
    close(reader);
    EXPECT_EQ(received, catalogue) << "through a link: " << through_link;
    struct stat status {};
    ASSERT_EQ(lstat(directory.file("pipe").c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "through a link: " << through_link;
    if (through_link) {
      EXPECT_TRUE(is_symbolic_link(directory.file("out.mo")));
      EXPECT_EQ(link_text(directory.file("out.mo")), "pipe");
    }
    std::vector<std::string> expected = {"in.trn", "pipe"};
    if (through_link) expected = {"in.trn", "out.mo", "pipe"};
    EXPECT_EQ(listing(directory.path()), expected) << "through a link: " << through_link;
  }
}

// A text with errors writes nothing into a FIFO and leaves it a FIFO.
TEST(OutputTargetFromRules, ARefusedTextWritesNothingIntoAFifo) {
  test_support::temporary_directory directory;
  directory.write("bad.trn", "message \"a\"\n");
  ASSERT_EQ(mkfifo(directory.file("pipe").c_str(), 0600), 0);
  int reader = open(directory.file("pipe").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  process_result result = run_catalogue_compiler({"-o", "pipe", "bad.trn"}, directory.path());
  EXPECT_TRUE(result.exited && result.status == 1) << test_support::describe(result);
  char buffer[64];
  EXPECT_LE(read(reader, buffer, sizeof buffer), 0);
  close(reader);
  struct stat status {};
  ASSERT_EQ(lstat(directory.file("pipe").c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
  EXPECT_EQ(listing(directory.path()), (std::vector<std::string>{"bad.trn", "pipe"}));
}

// A character device is written into and stays the device it was: one that discards, and one
// that is always full, whose failure is reported with status 1.
TEST(OutputTargetFromRules, ACharacterDeviceIsWrittenIntoAndStaysADevice) {
  if (geteuid() != 0) GTEST_SKIP() << "making a device node needs the superuser";
  struct row {
    unsigned minor;  // of the memory devices, major 1: 3 discards, 7 is always full
    int status;
    const char* shows;
  } rows[] = {
      {3, 0, "a device that discards what it is given"},
      {7, 1, "a device that is always full: the write error is reported"},
  };
  for (const row& r : rows) {
    test_support::temporary_directory directory;
    directory.write("in.trn", entry_text);
    const std::string device = directory.file("device");
    if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, r.minor)) != 0)
      GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
    int probe = open(device.c_str(), O_WRONLY);
    if (probe < 0)
      GTEST_SKIP() << "the temporary directory's file system does not open devices: "
                   << std::strerror(errno);
    close(probe);
    process_result result = run_catalogue_compiler({"-o", "device", "in.trn"}, directory.path());
    EXPECT_TRUE(result.exited && result.status == r.status)
        << r.shows << test_support::describe(result);
    if (r.status == 0) {
      EXPECT_EQ(result.err, "") << r.shows;
    } else {
      EXPECT_EQ(result.err.rfind("quill-catalogue: ", 0), 0u) << r.shows << result.err;
      EXPECT_NE(result.err.find(std::strerror(ENOSPC)), std::string::npos) << r.shows << result.err;
    }
    struct stat status {};
    ASSERT_EQ(lstat(device.c_str(), &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode)) << r.shows;
    EXPECT_EQ(status.st_rdev, makedev(1, r.minor)) << r.shows;
    EXPECT_EQ(listing(directory.path()), (std::vector<std::string>{"device", "in.trn"}))
        << r.shows;
  }
}

// A regular file is replaced at once: who holds the old one open still reads the old bytes, and
// nothing but the output is left. A new name is created the same way.
TEST(OutputTargetFromRules, ARegularFileOrANewNameIsReplacedAtOnce) {
  const std::string catalogue = catalogue_of_entry_text();
  for (bool existing : {true, false}) {
    test_support::temporary_directory directory;
    directory.write("in.trn", entry_text);
    int old_reader = -1;
    ino_t old_inode = 0;
    if (existing) {
      directory.write("out.mo", "old catalogue");
      old_reader = open(directory.file("out.mo").c_str(), O_RDONLY);
      ASSERT_GE(old_reader, 0);
      struct stat status {};
      ASSERT_EQ(fstat(old_reader, &status), 0);
      old_inode = status.st_ino;
    }
    process_result result = run_catalogue_compiler({"-o", "out.mo", "in.trn"}, directory.path());
    EXPECT_TRUE(result.exited && result.status == 0) << test_support::describe(result);
    EXPECT_EQ(read_bytes(directory.file("out.mo")), catalogue) << "existing: " << existing;
    struct stat status {};
    ASSERT_EQ(lstat(directory.file("out.mo").c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    if (existing) {
      EXPECT_NE(status.st_ino, old_inode) << "the old file was rewritten in place";
      char old[64] = {};
      EXPECT_EQ(pread(old_reader, old, sizeof old - 1, 0), 13);
      EXPECT_STREQ(old, "old catalogue");
      close(old_reader);
    }
    EXPECT_EQ(listing(directory.path()), (std::vector<std::string>{"in.trn", "out.mo"}));
  }
}

// The help and the version are the compiler's output too: when they cannot be written, it says
// so on standard error, in the words the program test uses, and fails.
TEST(OutputTargetFromRules, HelpOrVersionThatCannotBeWrittenFailWithOne) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full to write to";
  for (const char* option : {"--help", "--version"}) {
    test_support::program_invocation invocation;
    invocation.path = test_support::catalogue_compiler_path();
    invocation.argv = {"quill-catalogue", option};
    invocation.prepare = [] {
      int full = open("/dev/full", O_WRONLY);
      if (full < 0 || dup2(full, 1) < 0) _exit(125);
    };
    process_result result = test_support::run_program(invocation);
    EXPECT_TRUE(result.exited && result.status == 1) << option << test_support::describe(result);
    EXPECT_EQ(result.err,
              std::string("quill-catalogue: write error: ") + std::strerror(ENOSPC) + "\n")
        << option;
  }
}

// Compiles text as in.trn to standard output in a fresh directory.
process_result compile_to_standard_output(const std::string& text) {
  test_support::temporary_directory directory;
  directory.write("in.trn", text);
  return run_catalogue_compiler({"-o", "-", "in.trn"}, directory.path());
}

std::string entry(const std::string& message, const std::string& translation) {
  return "message \"" + message + "\"\ntranslation \"" + translation + "\"\n";
}

// Numbered conversions may come in any order, but each number keeps its conversion and no
// number comes or goes; "%5%" and "%-%" are no conversions, as "%%" is.
TEST(ConversionCheckFromRules, NumberedArgumentsMayBeReorderedButNotChanged) {
  struct row {
    std::string message;
    std::string translation;
    std::string error;  // the whole message at line 2; empty: accepted
    const char* shows;
  } rows[] = {
      {"%1$s %2$s", "%2$s %1$s", "", "two strings swapped"},
      {"%1$s %2$d", "%2$d %1$s", "", "a string and a number swapped"},
      {"%1$s %2$d", "%2$-5d und %1$10s", "", "flags and widths may differ by number"},
      {"%2$s %1$s", "%1$s %2$s", "", "the message may be the reordered one"},
      {"%1$s %1$s", "%1$s", "", "a number used twice in the message, once in the translation"},
      {"%1$s", "%1$s und %1$s", "", "a number used twice in the translation"},
      {"%1$s %2$ld", "%2$ld: %1$s", "", "a length modifier kept by its number"},
      {"%1$*2$d", "[%1$*2$d]", "", "a width taken from its own number"},
      {"%1$.*2$f %3$s", "%3$s %1$.*2$f", "", "a precision taken from its own number, reordered"},
      {"%1$s 100%%", "100%% %1$s", "", "%% beside numbered conversions is no conversion"},
      {"%s %d", "%2$d %1$s", "", "an unnumbered message reordered by a numbered translation"},
      {"%1$s %2$d", "%s %d", "", "a numbered message, an unnumbered translation in its order"},
      {"%s %*d", "%1$s %3$*2$d", "", "an unnumbered star is the number before its conversion"},
      {"%1$s %2$s", "%2$s %1$s %2$s", "", "a number used again in the translation"},
      {"%1$s %2$d", "%d %s", "(%d %s) differ from the message's (%1$s %2$d)",
       "unnumbered conversions take the arguments in order"},
      {"%s %d", "%1$d %2$s", "(%1$d %2$s) differ from the message's (%s %d)",
       "numbers name the unnumbered message's arguments in order"},
      {"%s %*d", "%1$s %2$*3$d", "(%1$s %2$*3$d) differ from the message's (%s %*d)",
       "the star's argument comes before its conversion's"},
      {"%1$s %2$s", "%1$s", "(%1$s) differ from the message's (%1$s %2$s)",
       "the translation drops a number"},
      {"%1$s", "%1$s %2$s", "(%1$s %2$s) differ from the message's (%1$s)",
       "the translation adds a number"},
      {"%1$s %2$d", "%2$s %1$s", "(%2$s %1$s) differ from the message's (%1$s %2$d)",
       "the letter of one number changed"},
      {"%1$d %2$s", "%2$s %1$ld", "(%2$s %1$ld) differ from the message's (%1$d %2$s)",
       "the length modifier of one number changed"},
      {"%1$s %2$s", "%2$s %3$s", "(%2$s %3$s) differ from the message's (%1$s %2$s)",
       "a number swapped for another"},
  };
  for (const row& r : rows) {
    std::string text = entry(r.message, r.translation);
    process_result result = compile_to_standard_output(text);
    if (r.error.empty()) {
      EXPECT_TRUE(result.exited && result.status == 0)
          << r.shows << "\n" << text << test_support::describe(result);
      EXPECT_EQ(result.err, "") << r.shows;
      EXPECT_EQ(test_support::read_catalogue(result.out).translations,
                std::vector<std::string>{r.translation})
          << r.shows;
    } else {
      EXPECT_TRUE(result.exited && result.status == 1) << r.shows << "\n" << text;
      EXPECT_EQ(result.err, "in.trn:2: the translation's conversions " + r.error + "\n")
          << r.shows;
      EXPECT_EQ(result.out, "") << r.shows;
    }
  }
}

// Refusals whose wording the rules leave open: status 1, nothing written, one message at the
// line of the entry.
TEST(ConversionCheckFromRules, StarsByAnotherNumberAndMixedNumberingAreRefused) {
  struct row {
    std::string message;
    std::string translation;
    std::vector<int> lines;  // where the one message may stand
    const char* shows;
  } rows[] = {
      {"%1$*2$s %3$d", "%1$*3$s %2$d", {2}, "a width taken from another number"},
      {"%1$.*2$s %3$d", "%1$.*3$s %2$d", {2}, "a precision taken from another number"},
      {"%1$s", "%1$*2$s", {2}, "a width by a number the message does not use"},
      {"%1$*2$d", "%1$d", {2}, "the width's number dropped"},
      {"%1$s %2$s", "%1$s %s", {2}, "numbered and unnumbered mixed in the translation"},
      {"%1$s %2$s", "%s %2$s", {2}, "unnumbered first, then numbered, in the translation"},
      {"%1$s %s", "%1$s %2$s", {1, 2}, "numbered and unnumbered mixed in the message"},
      {"%1$*d", "%1$*d", {1, 2}, "a numbered conversion with an unnumbered star"},
  };
  for (const row& r : rows) {
    std::string text = entry(r.message, r.translation);
    process_result result = compile_to_standard_output(text);
    EXPECT_TRUE(result.exited && result.status == 1)
        << r.shows << "\n" << text << test_support::describe(result);
    EXPECT_EQ(result.out, "") << r.shows;
    bool at_an_allowed_line = false;
    for (int line : r.lines)
      at_an_allowed_line |= result.err.rfind("in.trn:" + std::to_string(line) + ": ", 0) == 0;
    EXPECT_TRUE(at_an_allowed_line) << r.shows << ": " << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << r.shows << result.err;
  }
}

TEST(ConversionCheckFromRules, APercentWithFlagsOrWidthTakesNoArgument) {
  struct row {
    std::string message;
    std::string translation;
    std::string error;  // the whole message at line 2; empty: accepted
    const char* shows;
  } rows[] = {
      {"%s %5%", "%s %%", "", "%5% matches %%"},
      {"%d%-%", "%d %%", "", "%-% matches %%"},
      {"%5%", "fertig", "", "a message whose only percent is %5% has no conversions"},
      {"%s", "%5% %s", "", "%5% in the translation takes no argument"},
      {"%1$s %-5%", "%5% %1$s", "", "%5% beside numbered conversions is not unnumbered"},
      {"%5% %s", "%5% %d", "(%d) differ from the message's (%s)",
       "the conversion after %5% is still checked"},
  };
  for (const row& r : rows) {
    std::string text = entry(r.message, r.translation);
    process_result result = compile_to_standard_output(text);
    if (r.error.empty()) {
      EXPECT_TRUE(result.exited && result.status == 0)
          << r.shows << "\n" << text << test_support::describe(result);
    } else {
      EXPECT_EQ(result.status, 1) << r.shows;
      EXPECT_EQ(result.err, "in.trn:2: the translation's conversions " + r.error + "\n")
          << r.shows;
    }
  }
}

// A byte-order mark that an editor put at the very start is skipped, and lines keep their
// numbers; any other bytes before the first entry are a line that is nothing.
TEST(TranslationTextFromRules, AByteOrderMarkAtTheStartIsSkipped) {
  const std::string mark = "\xEF\xBB\xBF";
  const std::string nothing =
      ": expected \"message\", \"translation\", a quoted string, a comment or a blank line\n";
  struct row {
    std::string text;
    std::string err;  // empty: accepted
    const char* shows;
  } rows[] = {
      {mark + entry_text, "", "the mark before the first entry"},
      {mark + "# comment\n\n" + entry_text, "", "the mark before a comment"},
      {mark + "\n" + entry_text, "", "the mark alone on the first line"},
      {mark + "message \"%s\"\ntranslation \"%d\"\n",
       "in.trn:2: the translation's conversions (%d) differ from the message's (%s)\n",
       "the lines keep their numbers after the mark"},
      {mark + "bad\n\n" + entry_text, "in.trn:1" + nothing, "what follows the mark is still read"},
      {mark + mark + entry_text, "in.trn:1" + nothing, "a second mark is a stray byte"},
      {"\xEF\xBB" + entry_text, "in.trn:1" + nothing, "part of a mark is stray bytes"},
      {"\xFF\xFE" + entry_text, "in.trn:1" + nothing, "the mark of another encoding"},
      {" " + mark + entry_text, "in.trn:1" + nothing, "a mark after a blank is not at the start"},
      {"# comment\n" + mark + entry_text, "in.trn:2" + nothing, "a mark on a later line"},
      {"x" + entry_text, "in.trn:1" + nothing, "a stray letter before the first entry"},
  };
  for (const row& r : rows) {
    process_result result = compile_to_standard_output(r.text);
    if (r.err.empty()) {
      EXPECT_TRUE(result.exited && result.status == 0) << r.shows << test_support::describe(result);
      test_support::catalogue_contents contents = test_support::read_catalogue(result.out);
      EXPECT_EQ(contents.identifiers, std::vector<std::string>{"Hello"}) << r.shows;
      EXPECT_EQ(contents.translations, std::vector<std::string>{"Hallo"}) << r.shows;
    } else {
      EXPECT_TRUE(result.exited && result.status == 1) << r.shows << test_support::describe(result);
      EXPECT_EQ(result.err, r.err) << r.shows;
      EXPECT_EQ(result.out, "") << r.shows;
    }
  }
}

}  // namespace
