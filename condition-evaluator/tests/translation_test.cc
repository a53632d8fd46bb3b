// The program's messages through the German catalogue that the build compiles, and the
// English identifiers when no catalogue answers.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "messages.h"
#include "package_identity.h"
#include "program_runs.h"
#include "catalogue_compiler.h"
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
       "without FERRINLOCALEDIR catalogues are looked for under the working directory",
       locale_dir},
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
