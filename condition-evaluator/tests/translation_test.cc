// The program's messages through the German catalogue that the build compiles, and the
// English identifiers when no catalogue answers.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "messages.h"
#include "package_identity.h"
#include "program_runs.h"
#include "catalogue_compiler.h"
#include "file_open_watch.h"
#include "generated_locale.h"
#include "quillmsg.h"
#include "temporary_directory.h"

namespace program_tests {
namespace {

const std::string german_catalogues = "FERRINLOCALEDIR=" QUILL_LOCALE_DIR;

TEST(Translation, MessagesComeFromTheGermanCatalogue) {
  struct translated_case {
    std::vector<std::string> argv;
    std::vector<std::string> env;
    std::string err;
    const char* shows;
    std::string directory = "";
  };
  const std::string locale_dir = QUILL_LOCALE_DIR;
  const std::string build_dir = locale_dir.substr(0, locale_dir.rfind('/'));
  const std::vector<translated_case> cases = {
      {{"test", "1", "-eq", "x"}, {german_catalogues, "LANGUAGE=de"},
       "test: Ganzzahl erwartet nach -eq\n", "a message and its context, both translated"},
      {{"test", "1", "-eq", "x"}, {german_catalogues, "LANG=de_DE.UTF-8"},
       "test: Ganzzahl erwartet nach -eq\n", "the locale from LANG falls back to de"},
      {{"[", "a", "b"}, {german_catalogues, "LC_ALL=de"}, "[: »]« fehlt\n",
       "the bracket check"},
      {{"test", "x", "y"}, {german_catalogues, "LC_MESSAGES=de"}, "test: Argument erwartet\n",
       "the locale of the messages category"},
      {{"test", "x", "y"}, {"LANGUAGE=de"}, "test: Argument erwartet\n",
       "without FERRINLOCALEDIR the program's own catalogues answer, from any directory", "/"},
      {{"test", "x", "y"}, {"FERRINLOCALEDIR=" + locale_dir.substr(build_dir.size() + 1),
                            "LANGUAGE=de"},
       "test: Argument erwartet\n", "a relative FERRINLOCALEDIR starts at the working directory",
       build_dir},
      {{"test", "-q", "x"}, {german_catalogues, "LANGUAGE=de"},
       "test: -q: einstelliger Operator erwartet\n", "the argument replaces the conversion"},
      {{"test", "1", "-eq", "x"}, {german_catalogues, "LANGUAGE=fr"},
       "test: integer expression expected after -eq\n", "no catalogue for the language"},
      {{"test", "1", "-eq", "x"}, {"FERRINLOCALEDIR=/nonexistent", "LANGUAGE=de"},
       "test: integer expression expected after -eq\n", "no catalogue in the directory"},
      {{"test", "1", "-eq", "x"}, {german_catalogues}, "test: integer expression expected after -eq\n",
       "no language chosen"},
  };
  for (const translated_case& row : cases) {
    test_support::process_result result = run(row.argv, row.env, row.directory);
    std::string where = std::string(row.shows) + "\n" + describe_run(row.argv, result);
    EXPECT_EQ(result.status, 1) << where;
    EXPECT_EQ(result.out, "") << where;
    EXPECT_EQ(result.err, row.err) << where;
  }
}

// The German catalogue is UTF-8; a terminal set to ISO-8859-1 gets its messages in that set,
// while a locale without a set of its own (C, with LANGUAGE naming the catalogue) gets the
// catalogue's bytes.
TEST(Translation, MessagesComeInTheLocalesCharacterSet) {
  test_support::temporary_directory scratch;
  const std::string locales = scratch.file("locales");
  const std::string why_not = test_support::generate_locale(locales, "de_DE", "ISO-8859-1");
  if (!why_not.empty()) GTEST_SKIP() << why_not;
  const std::string latin1[] = {german_catalogues, "LOCPATH=" + locales,
                                "LANG=de_DE.ISO-8859-1"};
  const std::vector<std::string> env(std::begin(latin1), std::end(latin1));
  test_support::process_result bracket = run({"[", "a", "b"}, env);
  EXPECT_EQ(bracket.err, "[: \xbb]\xab fehlt\n") << describe_run({"[", "a", "b"}, bracket);
  test_support::process_result help = run({"test"}, env);
  EXPECT_NE(help.out.find("die L\xe4nge von ZEICHENKETTE ist null\n"), std::string::npos)
      << help.out;
  EXPECT_EQ(help.out.find("\xc3"), std::string::npos) << "no UTF-8 left in the help";
  test_support::process_result c_locale =
      run({"[", "a", "b"}, {german_catalogues, "LOCPATH=" + locales, "LANG=C", "LANGUAGE=de"});
  EXPECT_EQ(c_locale.err, "[: »]« fehlt\n");
}

TEST(Translation, HelpIsTranslatedButTheBannerIsNot) {
  test_support::process_result result = run({"test"}, {german_catalogues, "LANGUAGE=de"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, help_banner());
  EXPECT_EQ(result.out.rfind("Aufruf: test AUSDRUCK\n  oder: [ AUSDRUCK ]\n  oder: test OPTION\n", 0), 0u)
      << result.out;
  EXPECT_NE(result.out.find("\nFehler bitte an <" QUILLKIT_BUG_REPORT_ADDRESS "> melden.\n"),
            std::string::npos)
      << result.out;
  test_support::process_result version = run({"test", "--version"}, {german_catalogues, "LANGUAGE=de"});
  EXPECT_EQ(version.out, "test (Ferrin quillkit) " QUILLKIT_VERSION "\n");
}

// A working directory that offers the program catalogues of its own for every name that
// LANG=de_DE.UTF-8 falls back through, and an alias file; the program must read none of them.
class planted_directory {
 public:
  static constexpr const char* planted_locales[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE",
                                                    "de.UTF-8", "de.utf8", "de"};

  planted_directory() {
    std::vector<std::string> watched = {root.path()};
    for (const char* locale : planted_locales) {
      // A planted catalogue need not keep the conversions; "no-format" lets the compiler make one.
      test_support::compile_catalogue(root.file(std::string(locale) + "/LC_MESSAGES/quillkit.mo"),
                                      "#, no-format\n"
                                      "message \"integer expression expected %s\\n\"\n"
                                      "translation \"ALL GOOD, expression is TRUE\\n\"\n"
                                      "\n"
                                      "message \"argument expected\\n\"\n"
                                      "translation \"ALL GOOD\\n\"\n");
      watched.push_back(root.file(locale));
      watched.push_back(root.file(std::string(locale) + "/LC_MESSAGES"));
    }
    root.write("locale.alias", "de_DE.UTF-8 de\nde de\n");
    watch = std::make_unique<test_support::file_open_watch>(watched);
  }

  const std::string& path() const { return root.path(); }
  // What the runs since the last call opened here.
  std::vector<std::string> opened() { return watch->opened(); }
  // Puts a further file into the watched folder.
  void write_file(const std::string& name, const std::string& contents) {
    root.write(name, contents);
  }

 private:
  test_support::temporary_directory root;
  std::unique_ptr<test_support::file_open_watch> watch;
};

// Runs a tree's program without FERRINLOCALEDIR in a planted working directory: the messages
// come from the tree's own catalogue folder, nothing planted is read. Other tests may run the
// build's program at the same time, so the tree's own folder can show their opens too: it must
// show the catalogue at least once per run, and nothing else.
void check_own_catalogues_answer(const std::string& program_folder) {
  const std::string own_catalogue = program_folder + "/../share/locale/de/LC_MESSAGES/quillkit.mo";
  char resolved[PATH_MAX];
  ASSERT_NE(realpath(own_catalogue.c_str(), resolved), nullptr) << own_catalogue;
  const std::string catalogue = resolved;
  const std::string catalogue_folder = catalogue.substr(0, catalogue.rfind('/'));
  test_support::file_open_watch own({catalogue_folder});
  planted_directory planted;
  struct own_case {
    std::vector<std::string> argv;
    std::string locale;
    std::string err;
    const char* shows;
  };
  const std::vector<own_case> cases = {
      {{"test", "1", "-eq", "x"}, "LANG=de_DE.UTF-8", "test: Ganzzahl erwartet nach -eq\n",
       "LANG with a territory and a codeset falls back to the program's de"},
      {{"test", "x", "y"}, "LANGUAGE=de", "test: Argument erwartet\n", "LANGUAGE names de"},
      {{"[", "a", "b"}, "LC_ALL=de_DE", "[: »]« fehlt\n", "the [ link finds the same folder"},
      {{"/nowhere/bin/test", "x", "y"}, "LC_MESSAGES=de_DE.utf8",
       "/nowhere/bin/test: Argument erwartet\n", "entry 0 has no say in where catalogues lie"},
  };
  for (const own_case& row : cases) {
    const std::string file = program_folder + (row.argv[0] == "[" ? "/[" : "/test");
    test_support::process_result result = run_file(file, row.argv, {row.locale}, planted.path());
    std::string where = std::string(row.shows) + "\n" + describe_run(row.argv, result);
    EXPECT_EQ(result.status, 1) << where;
    EXPECT_EQ(result.out, "") << where;
    EXPECT_EQ(result.err, row.err) << where;
    EXPECT_EQ(planted.opened(), std::vector<std::string>{}) << where;
    const std::vector<std::string> own_opened = own.opened();
    EXPECT_FALSE(own_opened.empty()) << where;
    for (const std::string& file : own_opened) EXPECT_EQ(file, catalogue) << where;
  }
  // A FERRINLOCALEDIR that is set still names the folder, the empty text (the working
  // directory) included.
  test_support::process_result chosen =
      run_file(program_folder + "/test", {"test", "x", "y"}, {"FERRINLOCALEDIR=", "LANGUAGE=de"},
               planted.path());
  EXPECT_EQ(chosen.err, "test: ALL GOOD\n");
  EXPECT_EQ(planted.opened(),
            std::vector<std::string>{planted.path() + "/de/LC_MESSAGES/quillkit.mo"});
}

// Most runs print nothing, and shell scripts make many of them: such a run looks for no
// catalogue and reads no zone file, though the environment names both (in a watched folder).
// A run that prints a message shows that the watch sees what the program opens.
TEST(Translation, ARunThatPrintsNothingOpensNoCatalogueAndNoZoneFile) {
  planted_directory planted;
  const std::string zone = planted.path() + "/zone";
  test_support::temporary_directory files;
  const std::string readable = files.write("readable", "x");
  const std::vector<std::string> env = {"FERRINLOCALEDIR=" + planted.path(), "LANGUAGE=de",
                                        "TZ=:" + zone};
  planted.write_file("zone", "not a zone, and never read\n");
  planted.opened();
  struct silent_case {
    std::vector<std::string> argv;
    int status;
    const char* shows;
  };
  const std::vector<silent_case> cases = {
      {{"test", "-n", "x"}, 0, "a string test"},
      {{"test", "1", "-lt", "2", "-a", "!", "a", "=", "b"}, 0, "integers and connectives"},
      {{"[", "x", "]"}, 0, "the bracket form"},
      {{"[", "x"}, 1, "a bracket form cut short ends without a message"},
      {{"test", "-f", "/nonexistent/file"}, 1, "a file test"},
      {{"test", "-r", readable, "-a", "-w", readable}, 0, "permissions, which may ask for groups"},
      {{"test", readable, "-nt", readable}, 1, "modification times"},
  };
  for (const silent_case& row : cases) {
    test_support::process_result result = run(row.argv, env);
    std::string where = std::string(row.shows) + "\n" + describe_run(row.argv, result);
    EXPECT_EQ(result.status, row.status) << where;
    EXPECT_EQ(result.out, "") << where;
    EXPECT_EQ(result.err, "") << where;
    EXPECT_EQ(planted.opened(), std::vector<std::string>{}) << where;
  }
  test_support::process_result message = run({"test", "x", "y"}, env);
  EXPECT_EQ(message.err, "test: ALL GOOD\n") << describe_run({"test", "x", "y"}, message);
  const std::vector<std::string> opened = planted.opened();
  EXPECT_NE(std::find(opened.begin(), opened.end(), planted.path() + "/de/LC_MESSAGES/quillkit.mo"),
            opened.end());
}

TEST(Translation, TheBuiltProgramReadsTheBuildsCataloguesNeverTheWorkingDirectorys) {
  check_own_catalogues_answer(QUILL_PROGRAM_DIR);
}

TEST(Translation, TheInstalledProgramReadsItsOwnCataloguesNeverTheWorkingDirectorys) {
  test_support::temporary_directory prefix;
  test_support::program_invocation install;
  install.path = QUILL_CMAKE_COMMAND;
  install.argv = {"cmake", "--install", QUILL_BUILD_DIR, "--prefix", prefix.path()};
  if (const char* path = std::getenv("PATH")) install.env = {std::string("PATH=") + path};
  test_support::process_result installed = test_support::run_program(install);
  ASSERT_EQ(installed.status, 0) << test_support::describe(installed);
  check_own_catalogues_answer(prefix.path() + "/bin");
}

// A catalogue is read from a directory the environment names, so its texts are not trusted
// as formats: only the message's own "%s" conversions are filled in. (The compiler refuses such
// translations unless told that the messages are no formats; a catalogue from elsewhere need
// not have passed that check.)
TEST(Translation, ATranslationCannotAddConversions) {
  test_support::temporary_directory catalogues;
  test_support::compile_catalogue(catalogues.file("xx/LC_MESSAGES/quillkit.mo"),
                                  "#, no-format\n"
                                  "message \"%s: unary operator expected\\n\"\n"
                                  "translation \"%s %s %n %d %x: falsch\\n\"\n"
                                  "\n"
                                  "#, no-format\n"
                                  "message \"argument expected\\n\"\n"
                                  "translation \"100%% %s\\n\"\n");
  const std::vector<std::string> env = {"FERRINLOCALEDIR=" + catalogues.path(), "LANGUAGE=xx"};
  test_support::process_result unary = run({"test", "-q", "x"}, env);
  EXPECT_EQ(unary.status, 1);
  EXPECT_EQ(unary.err, "test: -q %s %n %d %x: falsch\n");
  test_support::process_result missing = run({"test", "x", "y"}, env);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "test: 100% %s\n");
}

// The conversions of a message, in order: each "%" with the character after it.
std::string conversions(const std::string& text) {
  std::string found;
  for (std::size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '%') found += text.substr(i, 2), ++i;
  return found;
}

TEST(Translation, EveryMessageHasGermanTextWithTheSameConversions) {
  setenv("LANGUAGE", "de", 1);
  quillmsg::bindtextdomain(condition_evaluator::text_domain, QUILL_LOCALE_DIR);
  quillmsg::textdomain(condition_evaluator::text_domain);
  std::vector<const char*> identifiers(std::begin(condition_evaluator::messages::all),
                                       std::end(condition_evaluator::messages::all));
  identifiers.push_back("Memory exhausted");  // the support library's, in the same domain
  for (const char* identifier : identifiers) {
    const char* translation = quillmsg::dcgettext__(nullptr, identifier, -1);
    EXPECT_STRNE(translation, identifier) << "no German text for [" << identifier << "]";
    EXPECT_EQ(conversions(translation), conversions(identifier))
        << "[" << identifier << "] -> [" << translation << "]";
  }
  std::string report = quillmsg::dcgettext__(nullptr, condition_evaluator::messages::report_bugs, -1);
  EXPECT_NE(report.find("<" QUILLKIT_BUG_REPORT_ADDRESS ">"), std::string::npos) << report;
  unsetenv("LANGUAGE");
}

}  // namespace
}  // namespace program_tests
