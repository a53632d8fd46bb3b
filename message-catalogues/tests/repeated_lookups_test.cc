// A lookup keeps what it derived for the next one of the same kind; whatever can change an
// answer — the environment in any of the ways a caller can change it, the domain, the bindings,
// the default directory, the root, the category, the catalogues loaded, the aliases — makes the
// next lookup derive it again.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "catalogue_fixtures.h"
#include "fresh_process.h"
#include "opened_files.h"
#include "quillmsg.h"
#include "temporary_directory.h"

namespace {

using namespace quillmsg_test;

class RepeatedLookups : public ::testing::Test {
 protected:
  void SetUp() override {
    add(tree, "de", {{"hello", "de: hello"}, {"de only", "de: only"}});
    add(tree, "fr", {{"hello", "fr: hello"}, {"fr only", "fr: only"}});
    add(tree, "de", {{"hello", "de time: hello"}}, "LC_TIME");
    add(tree, "de", {{"hello", "de other: hello"}}, "LC_MESSAGES", "other");
    add(other_tree, "de", {{"hello", "other tree: hello"}});
    add(tree, "de", {{"hello", "de unbound: hello"}}, "LC_MESSAGES", "unbound");
    add(other_tree, "de", {{"hello", "other tree unbound: hello"}}, "LC_MESSAGES", "unbound");
    add(scratch.file("root-a/locale"), "de", {{"hello", "root a: hello"}});
    add(scratch.file("root-b/locale"), "de", {{"hello", "root b: hello"}});
  }
  static void add(const std::string& directory, const std::string& locale,
                  const message_list& messages, const std::string& category = "LC_MESSAGES",
                  const std::string& domain = "quillkit") {
    compile_catalogue(directory + "/" + locale + "/" + category + "/" + domain + ".mo", messages);
  }
  // quillkit, the default domain, bound to the tree; LANGUAGE=de and nothing else.
  void start() const {
    clear_locale_environment();
    set_environment({{"LANGUAGE", "de"}});
    quillmsg::bindtextdomain("quillkit", tree.c_str());
    quillmsg::bindtextdomain("other", tree.c_str());
    quillmsg::textdomain("quillkit");
  }
  test_support::temporary_directory scratch;
  const std::string tree = scratch.file("tree");
  const std::string other_tree = scratch.file("other-tree");
};

// The same lookup, made three times: the first derives, the others reuse. "<none>" when the
// identifier comes back.
std::string look_up() {
  const char* hello = "hello";
  const char* first = quillmsg::dcgettext(nullptr, hello, -1);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(quillmsg::dcgettext(nullptr, hello, -1), first) << "round " << round;
  }
  return first == hello ? "<none>" : first;
}

struct change_case {
  const char* what;
  std::function<void()> before;  // after start(); may be empty
  const char* answer_before;
  std::function<void()> change;
  const char* answer_after;
};

char putenv_text[] = "LANGUAGE=de";
char alias_directories_text[4096];
char* replaced_environment[] = {const_cast<char*>("LANGUAGE=fr"), nullptr};

TEST_F(RepeatedLookups, AnyChangeThatCanChangeTheAnswerIsSeen) {
  const std::string root_a = scratch.file("root-a"), root_b = scratch.file("root-b");
  // de_DE.UTF-8 has no catalogue of its own name, so each lookup asks the aliases for it; the
  // list of alias directories is the environment's text, which the caller may lengthen in place.
  const std::string aliases_a = scratch.file("aliases-a"), aliases_b = scratch.file("aliases-b");
  write_file(aliases_b + "/locale.alias", "de_DE.UTF-8 fr\n");
  const auto set_alias_directories = [](const std::string& list) {
    std::snprintf(alias_directories_text, sizeof alias_directories_text, "FERRINLOCALEDIR=%s",
                  list.c_str());
  };
  const change_case cases[] = {
      {"a new value", {}, "de: hello", [] { setenv("LANGUAGE", "fr", 1); }, "fr: hello"},
      {"a variable removed", [] { setenv("LANG", "fr", 1); }, "de: hello",
       [] { unsetenv("LANGUAGE"); }, "fr: hello"},
      {"a variable of an earlier rank added", [] { unsetenv("LANGUAGE"), setenv("LANG", "de", 1); },
       "de: hello", [] { setenv("LC_MESSAGES", "fr", 1); }, "fr: hello"},
      {"a variable set to the empty text", [] { setenv("LANG", "fr", 1); }, "de: hello",
       [] { setenv("LANGUAGE", "", 1); }, "fr: hello"},
      {"a value changed in place", [] { unsetenv("LANGUAGE"), putenv(putenv_text); }, "de: hello",
       [] { std::memcpy(putenv_text, "LANGUAGE=fr", sizeof putenv_text); }, "fr: hello"},
      {"the environment replaced", {}, "de: hello", [] { environ = replaced_environment; },
       "fr: hello"},
      {"the environment cleared", {}, "de: hello", [] { clearenv(); }, "<none>"},
      {"the alias directories lengthened in place",
       [&] {
         set_alias_directories(aliases_a);
         putenv(alias_directories_text);
         setenv("LANGUAGE", "de_DE.UTF-8", 1);
       },
       "de: hello", [&] { set_alias_directories(aliases_a + ";" + aliases_b); }, "fr: hello"},
      {"the default domain selected", {}, "de: hello", [] { quillmsg::textdomain("other"); },
       "de other: hello"},
      {"the default domain stored by the caller", {}, "de: hello",
       [] { quillmsg::_nl_current_default_domain = "other"; }, "de other: hello"},
      {"the domain bound elsewhere", {}, "de: hello",
       [&] { quillmsg::bindtextdomain("quillkit", other_tree.c_str()); }, "other tree: hello"},
      {"the default directory replaced by the caller",
       [&] { quillmsg::textdomain("unbound"), quillmsg::_nl_default_dirname = tree.c_str(); },
       "de unbound: hello", [&] { quillmsg::_nl_default_dirname = other_tree.c_str(); },
       "other tree unbound: hello"},
      {"the root changed",
       [&] { quillmsg::bindtextdomain("quillkit", "/locale"), setenv("X11ROOT", root_a.c_str(), 1); },
       "root a: hello", [&] { setenv("X11ROOT", root_b.c_str(), 1); }, "root b: hello"},
      {"the working directory changed under a relative binding",
       [&] { quillmsg::bindtextdomain("quillkit", "locale"), chdir(root_a.c_str()); },
       "root a: hello", [&] { chdir(root_b.c_str()); }, "root b: hello"},
      {"the root set", [&] { quillmsg::bindtextdomain("quillkit", (tree + "/../root-a/locale").c_str()); },
       "root a: hello", [&] { setenv("X11ROOT", (scratch.path() + "/nowhere").c_str(), 1); },
       "<none>"},
  };
  for (const change_case& row : cases) {
    SCOPED_TRACE(row.what);
    in_fresh_process([&] {
      start();
      if (row.before) row.before();
      EXPECT_EQ(look_up(), row.answer_before);
      row.change();
      EXPECT_EQ(look_up(), row.answer_after);
    });
  }
}

TEST_F(RepeatedLookups, TheCategoryAndTheDomainOfEachLookupCount) {
  in_fresh_process([&] {
    start();
    for (int round = 0; round < 3; ++round) {
      EXPECT_STREQ(quillmsg::dcgettext(nullptr, "hello", -1), "de: hello");
      EXPECT_STREQ(quillmsg::dcgettext(nullptr, "hello", 5), "de time: hello");
      EXPECT_STREQ(quillmsg::dcgettext("other", "hello", -1), "de other: hello");
      EXPECT_STREQ(quillmsg::dcgettext("quillkit", "hello", -1), "de: hello");
    }
  });
}

TEST_F(RepeatedLookups, TheVariablesHaveTheValuesThatGetenvGives) {
  struct environment_case {
    const char* what;
    std::vector<const char*> entries;
    const char* answer;
  };
  const environment_case cases[] = {
      {"the first of two definitions", {"LANGUAGE=fr", "LANGUAGE=de"}, "fr: hello"},
      {"a name without a value is no definition", {"LANGUAGE", "LANG=fr"}, "fr: hello"},
      {"longer and shorter names are others", {"LANGUAGES=de", "LANGUAG=de", "LANG=fr"}, "fr: hello"},
      {"LANG is not LANGUAGE", {"LANG=fr", "LANGUAGE=de"}, "de: hello"},
      {"LC_ALL before the category", {"LC_MESSAGES=de", "LC_ALL=fr"}, "fr: hello"},
      {"a category variable of another category", {"LC_TIME=de", "LANG=fr"}, "fr: hello"},
      {"an empty value is passed over", {"LC_ALL=", "LC_MESSAGES=fr"}, "fr: hello"},
  };
  for (const environment_case& row : cases) {
    SCOPED_TRACE(row.what);
    in_fresh_process([&] {
      start();
      std::vector<char*> entries;
      for (const char* entry : row.entries) entries.push_back(const_cast<char*>(entry));
      entries.push_back(nullptr);
      environ = entries.data();
      EXPECT_EQ(look_up(), row.answer);
    });
  }
}

TEST_F(RepeatedLookups, ACatalogueLoadedByTheCallerIsSeen) {
  // The entry of de_DE was decided without a catalogue; the caller loads it again once the file
  // exists, which moves the counter.
  in_fresh_process([&] {
    start();
    setenv("LANGUAGE", "de_DE", 1);
    EXPECT_EQ(look_up(), "de: hello");
    add(tree, "de_DE", {{"hello", "de_DE: hello"}});
    std::string locale = "de_DE";
    quillmsg::catalogue_entry* entry =
        quillmsg::_nl_find_domain(tree.c_str(), locale.data(), "LC_MESSAGES/quillkit.mo");
    ASSERT_NE(entry, nullptr);
    quillmsg::_nl_load_domain(entry);
    ASSERT_NE(entry->catalogue, nullptr);
    EXPECT_EQ(look_up(), "de_DE: hello");
  });
}

TEST_F(RepeatedLookups, AnAliasAddedByAnotherLookupIsSeen) {
  // "x" stands for de in the first alias file; a miss reads the second, where it stands for fr
  // as well. Which of the two the table gives is not fixed, but every lookup must follow it.
  write_file(scratch.file("aliases-1/locale.alias"), "x de\n");
  write_file(scratch.file("aliases-2/locale.alias"), "x fr\ny fr\n");
  const std::string list = scratch.file("aliases-1") + ";" + scratch.file("aliases-2");
  in_fresh_process([&] {
    start();
    set_environment({{"FERRINLOCALEDIR", list.c_str()}, {"LANGUAGE", "x"}});
    EXPECT_EQ(look_up(), "de: hello");
    EXPECT_EQ(quillmsg::_nl_expand_alias("missing"), nullptr);
    const std::string now = quillmsg::_nl_expand_alias("x");
    EXPECT_EQ(look_up(), now + ": hello");
  });
}

TEST_F(RepeatedLookups, ACatalogueFileIsTriedOnceAtItsFirstUseAsWithoutKeeping) {
  // es and it are not needed while de answers: es is first tried after it was made, and it,
  // tried while missing, is not tried again once it exists; a catalogue read stays in use after
  // its file is gone.
  in_fresh_process([&] {
    start();
    setenv("LANGUAGE", "de:es:it", 1);
    EXPECT_EQ(look_up(), "de: hello");
    add(tree, "es", {{"es only", "es: only"}});
    const std::string absent = "absent";
    EXPECT_EQ(quillmsg::gettext(absent.c_str()), absent.c_str());
    add(tree, "it", {{"it only", "it: only"}});
    std::filesystem::remove(tree + "/es/LC_MESSAGES/quillkit.mo");
    for (int round = 0; round < 2; ++round) {
      EXPECT_STREQ(quillmsg::gettext("es only"), "es: only");
      const std::string it_only = "it only";
      EXPECT_EQ(quillmsg::gettext(it_only.c_str()), it_only.c_str());
    }
  });
}

TEST_F(RepeatedLookups, LaterLocalesAreTriedOnlyWhenAMessageNeedsThem) {
  in_fresh_process([&] {
    start();
    setenv("LANGUAGE", "de:fr", 1);
    forget_opened_files();
    for (int round = 0; round < 3; ++round) {
      EXPECT_STREQ(quillmsg::gettext("hello"), "de: hello");
      EXPECT_EQ(opened_files_containing("/fr/"), std::vector<std::string>{}) << round;
    }
    for (int round = 0; round < 3; ++round) {
      EXPECT_STREQ(quillmsg::gettext("fr only"), "fr: only");
      EXPECT_STREQ(quillmsg::gettext("de only"), "de: only");
      EXPECT_STREQ(quillmsg::gettext("hello"), "de: hello");
      const std::string absent = "absent";
      EXPECT_EQ(quillmsg::gettext(absent.c_str()), absent.c_str());
    }
    EXPECT_EQ(opened_files_containing(".mo"),
              (std::vector<std::string>{tree + "/de/LC_MESSAGES/quillkit.mo",
                                        tree + "/fr/LC_MESSAGES/quillkit.mo"}));
  });
}

}  // namespace
