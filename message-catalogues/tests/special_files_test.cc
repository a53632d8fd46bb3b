// A catalogue path or an alias file that is not a regular file — a FIFO, a directory, a device —
// is a file that cannot be opened: the lookup goes on at once, in the library and in the
// program that uses it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "catalogue_fixtures.h"
#include "child_process.h"
#include "fresh_process.h"
#include "opened_files.h"
#include "quillmsg.h"
#include "temporary_directory.h"

namespace {

using namespace quillmsg_test;

// A FIFO without a writer would block an open that waits, so each run is ended by an alarm
// rather than left to hang the test suite.
constexpr unsigned prompt_seconds = 10;

struct special_kind {
  const char* name;
  std::function<bool(const std::string&)> make;  // false: cannot be made here
};

const special_kind special_kinds[] = {
    {"a FIFO", [](const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; }},
    {"a directory", [](const std::string& path) { return mkdir(path.c_str(), 0700) == 0; }},
    {"a device",
     [](const std::string& path) { return symlink("/dev/null", path.c_str()) == 0; }},
};

class SpecialFiles : public ::testing::Test {
 protected:
  std::string catalogue(const std::string& locale) const {
    return tree.path() + "/" + locale + "/LC_MESSAGES/quillkit.mo";
  }
  std::string alias_file() const { return tree.path() + "/locale.alias"; }
  void make(const special_kind& kind, const std::string& path) const {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(kind.make(path)) << "cannot make " << kind.name << " at " << path;
  }
  test_support::temporary_directory tree;
};

TEST_F(SpecialFiles, AreNeverReadAsCataloguesOrAliasFiles) {
  struct place_case {
    const char* what;
    bool at_catalogue;
    bool at_alias_file;
    bool regular_de;       // a regular catalogue for de as well
    const char* language;  // LANGUAGE
    const char* expected;  // null: the identifier
  };
  const place_case cases[] = {
      {"at the catalogue path", true, false, false, "de", nullptr},
      {"at the alias file", false, true, false, "de", nullptr},
      {"at both, with the fallback de regular", true, true, true, "de_DE", "Hallo"},
  };
  for (const special_kind& kind : special_kinds) {
    for (const place_case& row : cases) {
      SCOPED_TRACE(std::string(kind.name) + " " + row.what);
      std::filesystem::remove_all(tree.path());
      std::filesystem::create_directories(tree.path());
      const std::string special_catalogue = catalogue(row.regular_de ? "de_DE" : "de");
      if (row.at_catalogue) make(kind, special_catalogue);
      if (row.at_alias_file) make(kind, alias_file());
      if (row.regular_de) compile_catalogue(catalogue("de"), {{"hello", "Hallo"}});
      in_fresh_process([&] {
        alarm(prompt_seconds);
        clear_locale_environment();
        set_environment({{"FERRINLOCALEDIR", tree.path().c_str()}, {"LANGUAGE", row.language}});
        const std::int32_t counter = quillmsg::_nl_msg_cat_cntr;
        forget_opened_files();
        const char* hello = "hello";
        const char* result = quillmsg::dgettext("quillkit", hello);
        if (row.expected == nullptr) {
          EXPECT_EQ(result, hello);
          EXPECT_EQ(quillmsg::_nl_msg_cat_cntr, counter) << "nothing was accepted";
        } else {
          EXPECT_STREQ(result, row.expected);
        }
        // The special file was tried, once, and the lookup went on past it.
        if (row.at_catalogue) {
          EXPECT_EQ(opened_files_containing(special_catalogue).size(), 1u);
        }
        if (row.at_alias_file) {
          EXPECT_EQ(opened_files_containing(alias_file()).size(), 1u);
        }
        EXPECT_EQ(quillmsg::dgettext("quillkit", hello), result) << "the second lookup agrees";
      });
    }
  }
}

TEST_F(SpecialFiles, TheProgramFinishesPromptlyWithTheEnglishText) {
  for (const special_kind& kind : special_kinds) {
    for (bool at_alias_file : {false, true}) {
      SCOPED_TRACE(std::string(kind.name) + (at_alias_file ? " at the alias file"
                                                           : " at the catalogue path"));
      std::filesystem::remove_all(tree.path());
      std::filesystem::create_directories(tree.path());
      make(kind, at_alias_file ? alias_file() : catalogue("de"));
      test_support::program_invocation invocation;
      invocation.path = QUILL_PROGRAM_DIR "/test";
      invocation.argv = {"test", "1", "-eq", "x"};
      invocation.env = {"FERRINLOCALEDIR=" + tree.path(), "LANGUAGE=de"};
      invocation.prepare = [] { alarm(prompt_seconds); };
      const test_support::process_result result = test_support::run_program(invocation);
      EXPECT_TRUE(result.exited) << test_support::describe(result);
      EXPECT_EQ(result.status, 1) << test_support::describe(result);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, "test: integer expression expected after -eq\n");
    }
  }
}

}  // namespace
