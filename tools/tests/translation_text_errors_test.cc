// Translation texts that quill-catalogue must refuse: each error is reported as FILE:LINE:
// message, the status is 1, and no catalogue or temporary file is left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "catalogue_compiler.h"
#include "temporary_directory.h"

namespace {

// Feeds small texts to the compiler, each in a fresh directory, and checks the exit status and the
// error output, mostly against tables of expected messages. compile_refused is for texts that must
// fail: it checks the status and the empty standard output itself, then returns the errors with a
// sorted listing of the directory, so that leftover files show up. compile_text returns the bare
// process result, for tests where a text may also be accepted. Expected line numbers are counted
// by hand from the text of each row, so adding a line to a row or to a shared string moves them.
std::vector<std::string> directory_listing(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(path))
    names.push_back(item.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Binary mode keeps the comparison exact to the byte. A file that cannot be opened reads as an
// empty string, which differs from the non-empty contents compile_refused compares it with.
std::string read_bytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// `files` holds bare names in sorted order, because directory iteration has no fixed order and the
// tests compare whole lists.
struct refusal {
  std::string err;
  std::vector<std::string> files;
};

// Compiles `text` as in.trn into out.mo inside a fresh directory and returns what was said
// and which files are left.
refusal compile_refused(const std::string& text, const std::string& existing_output = "") {
  test_support::temporary_directory directory;
  directory.write("in.trn", text);
  // An empty `existing_output` means that no out.mo is there beforehand, so an earlier catalogue
  // of zero bytes cannot be set up this way.
  if (!existing_output.empty()) directory.write("out.mo", existing_output);
  test_support::process_result result =
      test_support::run_catalogue_compiler({"-o", "out.mo", "in.trn"}, directory.path());
  // EXPECT lets the function go on after a wrong status, so the caller still gets the errors and
  // the listing to compare; ASSERT could not be used in a function that returns a value.
  EXPECT_TRUE(result.exited && result.status == 1) << test_support::describe(result);
  EXPECT_EQ(result.out, "");
  if (!existing_output.empty()) {
    EXPECT_EQ(read_bytes(directory.file("out.mo")), existing_output);
  }
  // The listing is taken while `directory` is still in scope, and after the run, so it shows what
  // the compiler left behind.
  return {result.err, directory_listing(directory.path())};
}

const std::string ok = "translation \"x\"\n";

// Compiles `text` as in.trn into out.mo inside a fresh directory.
test_support::process_result compile_text(const std::string& text) {
  test_support::temporary_directory directory;
  directory.write("in.trn", text);
  // The status is left unchecked here, since some callers expect 0 and others 1.
  return test_support::run_catalogue_compiler({"-o", "out.mo", "in.trn"}, directory.path());
}

TEST(TranslationTextErrors, EachIsReportedWithItsLineAndLeavesNoOutput) {
  // The row with a raw NUL byte gives its length, 13, to the std::string constructor; built from
  // the literal alone, the string would end at the NUL and the closing quote would be lost.
  struct row {
    std::string text;
    std::string err;
  } rows[] = {
      {"message \"a\\0\"\n" + ok,
       "in.trn:1: an escape for NUL is not allowed: the text would end there\n"},
      {"message \"a\"\ntranslation \"\\x00\"\n",
       "in.trn:2: an escape for NUL is not allowed: the text would end there\n"},
      {"message \"a\"\ntranslation \"b\"\n  \"\\000\"\n",
       "in.trn:3: an escape for NUL is not allowed: the text would end there\n"},
      {"message \"\\q\"\n" + ok, "in.trn:1: unknown escape sequence \\q\n"},
      {"message \"\\e\"\n" + ok, "in.trn:1: unknown escape sequence \\e\n"},
      {"message \"\\xg\"\n" + ok, "in.trn:1: \\x needs a hexadecimal digit\n"},
      {"message \"\\400\"\n" + ok, "in.trn:1: an octal escape must not exceed \\377\n"},
      {"message \"abc\n" + ok, "in.trn:1: missing closing quote\n"},
      {"message \"abc\\\n" + ok, "in.trn:1: missing closing quote\n"},
      {"message \"a\" \"b\"\n" + ok, "in.trn:1: unexpected text after the closing quote\n"},
      {"message \"a\" # note\n" + ok, "in.trn:1: unexpected text after the closing quote\n"},
      {"message \"\xe4\"\n" + ok, "in.trn:1: the string is not valid UTF-8\n"},
      {"message \"\xc0\xaf\"\n" + ok, "in.trn:1: the string is not valid UTF-8\n"},
      {"message \"a\"\n" + ok + "\n" + std::string("message \"b\0\"\n", 13) + ok,
       "in.trn:4: a NUL byte is not allowed\n"},
      {"\n# c\nmessage \"a\"\n\n" + ok,
       "in.trn:3: the message has no \"translation\" line\n"
       "in.trn:5: a \"translation\" line must follow a \"message\"\n"},
      {"message \"a\"\n", "in.trn:1: the message has no \"translation\" line\n"},
      {"message \"a\"\nmessage \"b\"\n" + ok,
       "in.trn:2: expected a \"translation\" line before the next \"message\"\n"},
      {"message \"a\"\n" + ok + ok, "in.trn:3: the entry already has a \"translation\" line\n"},
      {"\"a\"\n",
       "in.trn:1: a continuation string must follow a \"message\" or \"translation\" line\n"},
      {"msgid \"a\"\n" + ok,
       "in.trn:1: expected \"message\", \"translation\", a quoted string, a comment or a blank "
       "line\n"},
      {"message\n" + ok, "in.trn:1: expected a blank and a quoted string after \"message\"\n"},
      {"message\"a\"\n" + ok, "in.trn:1: expected a blank and a quoted string after \"message\"\n"},
      {"message \"a\"\ntranslation x\n",
       "in.trn:2: expected a blank and a quoted string after \"translation\"\n"},
      {"message \"a\"\n" + ok + "\nmessage \"b\"\n" + ok + "\nmessage \"a\"\n" + ok,
       "in.trn:7: duplicate message; first given at line 1\n"},
      {"message \"a\"\n" + ok + "message \"b\"\n" + ok + "message \"a\"\n" + ok,
       "in.trn:5: duplicate message; first given at line 1\n"},
      {"#, draft\nmessage \"a\"\ntranslation \"\"\n\nmessage \"a\"\n" + ok,
       "in.trn:5: duplicate message; first given at line 2\n"},
      {"message \"\"\n" + ok + "\nmessage \"\"\n  \"\"\n" + ok,
       "in.trn:4: duplicate message; first given at line 1\n"},
      // Reading goes on after an error at the next blank line, so every entry's error is told.
      {"message \"\\q\"\n  \"\\0\"\n" + ok + "\nfoo\n\nmessage \"ok\"\n" + ok + "\nmessage \"x\n",
       "in.trn:1: unknown escape sequence \\q\n"
       "in.trn:5: expected \"message\", \"translation\", a quoted string, a comment or a blank "
       "line\n"
       "in.trn:10: missing closing quote\n"},
  };
  for (const row& r : rows) {
    refusal refused = compile_refused(r.text);
    EXPECT_EQ(refused.err, r.err) << r.text;
    // Comparing the whole listing catches a leftover temporary file whatever its name, as well as
    // an out.mo.
    EXPECT_EQ(refused.files, std::vector<std::string>{"in.trn"}) << r.text;
  }
}

// Unnumbered conversions must agree in order, so "%d von %s" is refused for "%s of %d". A fixed
// width is dropped from the comparison, and "%5d" is listed as %d, but "*" stays because it takes
// an argument of its own. Numbered and unnumbered texts can match each other as long as each
// argument gets the same kind.
TEST(TranslationTextErrors, TheTranslationMustAskForTheMessagesArguments) {
  const std::string differ = "in.trn:2: the translation's conversions ";
  struct row {
    std::string message;
    std::string translation;
    std::string err;  // empty when the translation is accepted
  } rows[] = {
      {"%s files", "%d fichiers %s", differ + "(%d %s) differ from the message's (%s)"},
      {"%s of %d", "%d von %s", differ + "(%d %s) differ from the message's (%s %d)"},
      {"%s", "kein Platzhalter", differ + "(none) differ from the message's (%s)"},
      {"no conversion", "%s", differ + "(%s) differ from the message's (none)"},
      {"%d", "%ld", differ + "(%ld) differ from the message's (%d)"},
      {"%5d", "%*d", differ + "(%*d) differ from the message's (%d)"},
      {"%.3s", "%.*s", differ + "(%.*s) differ from the message's (%s)"},
      {"%% %s", "%s %%", ""},
      {"%s %d", "%-10s %+05d", ""},
      {"%.2f%%", "%8.1f %%", ""},
      {"%s: %s\\n", "%s : %s\\n", ""},
      {"100%", "100%", ""},
      // "%%" with flags or a width between still prints a "%" and takes no argument.
      {"%5% %s", "%s %-%", ""},
      {"%s %5%", "%s", ""},
      {"%5%", "%d", differ + "(%d) differ from the message's (none)"},
      // Numbered arguments may come in any order, each with the message's kind; a number may
      // be used again, but every one must be used and no other.
      {"%1$s %2$s", "%2$s %1$s", ""},
      {"%1$s of %2$d", "%2$d von %1$s", ""},
      {"%1$s %2$d", "%2$d %1$s %2$d", ""},
      {"%1$*2$d", "%1$*2$d", ""},
      {"%1$.*2$s %3$ld", "%3$ld %1$.*2$s", ""},
      {"%1$s %2$d", "%s %d", ""},
      {"%s %d", "%2$d %1$s", ""},
      {"%1$s %2$d", "%2$s %1$d", differ + "(%2$s %1$d) differ from the message's (%1$s %2$d)"},
      {"%1$s %2$s", "%1$s", differ + "(%1$s) differ from the message's (%1$s %2$s)"},
      {"%1$s", "%1$s %2$s", differ + "(%1$s %2$s) differ from the message's (%1$s)"},
      {"%1$d", "%1$ld", differ + "(%1$ld) differ from the message's (%1$d)"},
      {"%1$*2$d", "%1$d %2$d", differ + "(%1$d %2$d) differ from the message's (%1$*2$d)"},
      {"%1$*2$d", "%1$.*2$d", differ + "(%1$.*2$d) differ from the message's (%1$*2$d)"},
      {"%1$s %2$s", "%2$s %s",
       "in.trn:2: the translation mixes numbered and unnumbered conversions (%2$s %s)\n"},
      {"%1$d", "%1$*d",
       "in.trn:2: the translation mixes numbered and unnumbered conversions (%1$*d)\n"},
      {"%s %2$s", "%s %s", "in.trn:1: the message mixes numbered and unnumbered conversions "
                           "(%s %2$s)\n"},
  };
  for (const row& r : rows) {
    // The row's strings are pasted between quotes as source text, so they must hold no bare quote
    // or newline; "\\n" in a row reaches the compiler as the two characters of an escape.
    std::string text = "message \"" + r.message + "\"\ntranslation \"" + r.translation + "\"\n";
    test_support::process_result result = compile_text(text);
    if (r.err.empty()) {
      EXPECT_EQ(result.status, 0) << text << test_support::describe(result);
    } else {
      EXPECT_EQ(result.status, 1) << text;
      std::string expected = r.err;
      // Rows built from `differ` leave out the final newline and the mixed-numbering rows have it,
      // so it is added only where needed. back() has a character to look at, since empty `err`
      // values took the other branch.
      if (expected.back() != '\n') expected += "\n";
      EXPECT_EQ(result.err, expected) << text;
    }
  }
}

TEST(TranslationTextErrors, AByteOrderMarkMayStartTheText) {
  const std::string entry = "message \"a\"\ntranslation \"b\"\n";
  test_support::process_result result = compile_text("\xEF\xBB\xBF" + entry);
  EXPECT_EQ(result.status, 0) << test_support::describe(result);
  // Only at the very start, and only the whole mark: other stray bytes stay an error.
  const std::string refused[] = {"\n\xEF\xBB\xBF" + entry, "\xEF\xBB" + entry,
                                 "\xEF\xBB\xBF\xEF\xBB\xBF" + entry};
  for (const std::string& text : refused) {
    refusal r = compile_refused(text);
    EXPECT_NE(r.err.find("expected \"message\""), std::string::npos) << text << r.err;
  }
}

TEST(TranslationTextErrors, ConversionsAreNotCheckedWhereNoFormatIsPrinted) {
  // Refused when it stands alone, as %s and %d differ, so each text below passes only because of
  // what is added or changed.
  const std::string differing = "message \"%s files\"\ntranslation \"%d fichiers\"\n";
  // The flag works before the message, between message and translation, and after the translation,
  // where it waits for the end of the block to see whether another entry follows. "fuzzy" is not a
  // known flag and is ignored without spoiling its neighbour. The last three texts are exempt
  // without no-format: a draft, an empty translation, and the header.
  const std::string texts[] = {
      "#, no-format\n" + differing,
      "#, fuzzy, no-format\n" + differing,
      "message \"%s files\"\n#, no-format\ntranslation \"%d fichiers\"\n",
      differing + "#, no-format\n",
      "#, draft\n" + differing,
      "message \"%s files\"\ntranslation \"\"\n",
      "message \"\"\ntranslation \"Content-Type: text/plain; charset=UTF-8\\n%d\"\n",
  };
  for (const std::string& text : texts) {
    test_support::process_result result = compile_text(text);
    EXPECT_EQ(result.status, 0) << text << test_support::describe(result);
  }
  // The flag marks only its own entry: the next one is checked again, and its error is told at
  // its translation line, after the errors of earlier lines.
  refusal refused = compile_refused("#, no-format\n" + differing +
                                    "\nmessage \"%s dirs\"\ntranslation \"%d dossiers\"\n" +
                                    "\nmessage \"%s\"\ntranslation \"x\"\n  \"%s\"\n  \"%d\"\n");
  EXPECT_EQ(refused.err,
            "in.trn:6: the translation's conversions (%d) differ from the message's (%s)\n"
            "in.trn:9: the translation's conversions (%s %d) differ from the message's (%s)\n");
}

TEST(TranslationTextErrors, StopAfterTwentyAndSaySo) {
  std::string text;
  std::string expected;
  for (int i = 1; i <= 25; ++i) {
    // The blank line is needed for each "bad" to count: without it the reader would still be
    // skipping after the first error and report nothing more.
    text += "bad\n\n";
    if (i <= 20)
      expected += "in.trn:" + std::to_string(2 * i - 1) +
                  ": expected \"message\", \"translation\", a quoted string, a comment or a blank "
                  "line\n";
  }
  // This closing message concerns the file as a whole and carries no line number.
  expected += "in.trn: too many errors; stopped reading\n";
  EXPECT_EQ(compile_refused(text).err, expected);
}

// The text fails for want of a translation. That the old contents are unchanged is checked inside
// compile_refused, which rereads out.mo when it was given some; here only the listing remains to
// be compared.
TEST(TranslationTextErrors, LeaveAnEarlierCatalogueAsItWas) {
  refusal refused = compile_refused("message \"a\"\n", "earlier catalogue");
  // The parentheses around the vector are required: the preprocessor does not treat braces as
  // grouping and would split the macro's argument at the comma between the two names.
  EXPECT_EQ(refused.files, (std::vector<std::string>{"in.trn", "out.mo"}));
}

}  // namespace
