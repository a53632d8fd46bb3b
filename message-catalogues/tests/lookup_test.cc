// dcgettext__: the directory, the locale list from the environment, the fallbacks, the
// identifier when nothing translates, errno, and the catalogue counter's contract.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "catalogue_fixtures.h"
#include "fresh_process.h"
#include "opened_files.h"
#include "quillmsg.h"
#include "temporary_directory.h"

namespace {

using namespace quillmsg_test;

// A catalogue tree D/LOCALE/LC_MESSAGES/quillkit.mo with the locales that the cases use.
class Lookup : public ::testing::Test {
 protected:
  // The texts name their locale, so a result tells which catalogue served it. "both" exists at
  // several levels to test precedence, while "de only", "fr only", "euro" and "other" each exist
  // in one catalogue to test how far a search goes.
  void SetUp() override {
    add("de", {{"both", "de: both"}, {"de only", "de: only"}, {"hello", "Hallo"}});
    add("fr", {{"both", "fr: both"}, {"fr only", "fr: only"}});
    add("de_DE", {{"both", "de_DE: both"}});
    add("de+euro", {{"euro", "de+euro: euro"}});
    add("de_DE@euro", {{"other", "de_DE@euro: other"}});
    // A catalogue of another format revision is rejected like a missing one.
    add("de_CH", {{"hello", "Grüezi"}});
    std::string revision_one = read_file(catalogue("de_CH"));
    // In the MO format the revision follows the four-byte magic number, hence offset 4. The rest
    // of the file stays as compiled, so the revision alone causes the rejection.
    set_word(revision_one, 4, 1);
    write_file(catalogue("de_CH"), revision_one);
  }
  void add(const std::string& locale, const message_list& messages,
           const std::string& category = "LC_MESSAGES") {
    compile_catalogue(catalogue(locale, category), messages);
  }
  std::string catalogue(const std::string& locale, const std::string& category = "LC_MESSAGES") {
    return tree_path + "/" + locale + "/" + category + "/quillkit.mo";
  }
  // Binds quillkit to the tree in a clean environment with the given settings.
  void bind(std::initializer_list<variable> settings) {
    // The order matters: the environment is settled before binding because bindtextdomain may read
    // it, as the X11ROOT tests show, and the record of opened files is cleared last so that it
    // starts with the lookup under test.
    clear_locale_environment();
    set_environment(settings);
    quillmsg::bindtextdomain("quillkit", tree_path.c_str());
    quillmsg::textdomain("quillkit");
    forget_opened_files();
  }
  // Members are initialized in the order of their declaration, so this one must stay in front of
  // tree_path, whose initializer calls it.
  test_support::temporary_directory scratch;
  // The catalogue tree lies one level down, so that names with ".." reach files of this test
  // only.
  const std::string tree_path = scratch.file("locale");
};

struct list_case {
  const char* what;
  // An initializer_list does not own its elements. They live as long as the table that the rows
  // are written in, so a row should be used from there by reference and not be copied out to
  // outlive it.
  std::initializer_list<variable> settings;
  const char* message;
  const char* expected;  // null: the identifier itself
};

// For "de:fr" the message "fr only" is missing in de and its fallbacks, so the search moves on to
// fr; "both" is found in de and the search ends there. "POSIX:de" ends at its first name although
// de has "hello".
TEST_F(Lookup, TriesTheLocalesOfTheListInTurn) {
  const list_case cases[] = {
      {"LANG=C returns the identifier", {{"LANG", "C"}}, "hello", nullptr},
      {"nothing set means C", {}, "hello", nullptr},
      {"POSIX ends the list at once", {{"LANGUAGE", "POSIX:de"}}, "hello", nullptr},
      {"the first locale that translates", {{"LANGUAGE", "de:fr"}}, "fr only", "fr: only"},
      {"the first locale wins", {{"LANGUAGE", "de:fr"}}, "both", "de: both"},
      {"empty values are skipped", {{"LANGUAGE", ""}, {"LANG", "de"}}, "hello", "Hallo"},
      {"empty names are skipped", {{"LANGUAGE", "::de::"}}, "hello", "Hallo"},
      {"LANGUAGE before LC_ALL", {{"LANGUAGE", "fr"}, {"LC_ALL", "de"}}, "both", "fr: both"},
      {"LC_ALL before LC_MESSAGES", {{"LC_ALL", "fr"}, {"LC_MESSAGES", "de"}}, "both", "fr: both"},
      {"LC_MESSAGES before LANG", {{"LC_MESSAGES", "fr"}, {"LANG", "de"}}, "both", "fr: both"},
      {"a fallback serves what the locale lacks", {{"LANG", "de_DE"}}, "de only", "de: only"},
      {"the locale's own catalogue first", {{"LANG", "de_DE"}}, "both", "de_DE: both"},
      {"a missing locale falls back to its language", {{"LANG", "de_AT"}}, "hello", "Hallo"},
      {"so does a rejected catalogue", {{"LANG", "de_CH"}}, "hello", "Hallo"},
      {"a codeset right after the language", {{"LANG", "de.UTF-8"}}, "hello", "Hallo"},
      {"missing everywhere", {{"LANGUAGE", "de:fr"}}, "absent", nullptr},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    // Bindings, the current domain and loaded catalogues are state of the process, so each row
    // starts in a process of its own.
    in_fresh_process([&] {
      bind(row.settings);
      const char* message = row.message;
      const char* result = quillmsg::gettext(message);
      if (row.expected == nullptr) {
        // On two char pointers this compares addresses: the caller must get back its own pointer,
        // not a copy of the text.
        EXPECT_EQ(result, message);
      } else {
        EXPECT_STREQ(result, row.expected);
      }
    });
  }
}

TEST_F(Lookup, OpensNoFileForCOrPosix) {
  in_fresh_process([&] {
    bind({{"LANGUAGE", "POSIX:de"}});
    quillmsg::gettext("hello");
    bind({{"LANG", "C"}});
    quillmsg::gettext("hello");
    EXPECT_EQ(opened_files_containing(tree_path), std::vector<std::string>{});
  });
}

// The numbers are the library's own and not those of the platform's locale.h: -1 means
// LC_MESSAGES, and 0 to 5 run from LC_ALL to LC_TIME. Numbers outside that range on either side,
// up to INT_MIN, must map to LC_XXX and not reach beyond a table of names.
TEST_F(Lookup, EachCategoryUsesItsVariableAndPathLevelAndAnyOtherNumberLcXxx) {
  const struct {
    int category;
    const char* name;
  } categories[] = {{-1, "LC_MESSAGES"}, {0, "LC_ALL"},     {1, "LC_COLLATE"}, {2, "LC_CTYPE"},
                    {3, "LC_MONETARY"},  {4, "LC_NUMERIC"}, {5, "LC_TIME"},    {6, "LC_XXX"},
                    {7, "LC_XXX"},       {-2, "LC_XXX"},    {INT_MIN, "LC_XXX"}};
  // The four LC_XXX rows write the same file with the same text, so the repetition changes
  // nothing. The LC_MESSAGES row replaces the fr catalogue from SetUp.
  for (const auto& row : categories) add("fr", {{"both", std::string("fr: ") + row.name}}, row.name);
  for (const auto& row : categories) {
    SCOPED_TRACE(row.category);
    const std::string expected = std::string("fr: ") + row.name;
    in_fresh_process([&] {
      // The variable of the category's own name chooses the locale, before LANG.
      bind({{row.name, "fr"}, {"LANG", "de"}});
      // With a std::string on one side this compares text and not addresses.
      EXPECT_EQ(quillmsg::dcgettext("quillkit", "both", row.category), expected);
      quillmsg::textdomain("quillkit");
      // A null domain means the current one, which textdomain has just set.
      EXPECT_EQ(quillmsg::dcgettext(nullptr, "both", row.category), expected);
      // LANGUAGE comes first for every category.
      set_environment({{"LANGUAGE", "fr"}, {row.name, "de"}});
      // If the category's variable won here, LC_MESSAGES would give "de: both" and the other
      // categories, which have no de catalogue, the identifier.
      EXPECT_EQ(quillmsg::dcgettext(nullptr, "both", row.category), expected);
    });
  }
}

TEST_F(Lookup, OpensTheFallbacksInOrderOnlyAsFarAsAMessageNeeds) {
  in_fresh_process([&] {
    // The name sets territory and both codeset bits, so its fallbacks are de_DE.ISO-8859-1,
    // de_DE.iso88591, de_DE, de.ISO-8859-1, de.iso88591 and de. The two lookups below open the
    // first three and then the last three.
    bind({{"LANG", "de_DE.ISO-8859-1"}});
    // The entry for both codeset forms is virtual: no file of that name is ever opened.
    EXPECT_STREQ(quillmsg::dgettext("quillkit", "both"), "de_DE: both");
    EXPECT_EQ(opened_files_containing(tree_path),
              (std::vector<std::string>{catalogue("de_DE.ISO-8859-1"), catalogue("de_DE.iso88591"),
                                        catalogue("de_DE")}));
    forget_opened_files();
    // de_DE is already loaded and lacks this message, so the search resumes with the fallbacks
    // that were not tried before. Files found missing by the first lookup are not tried again.
    EXPECT_STREQ(quillmsg::dgettext("quillkit", "de only"), "de: only");
    EXPECT_EQ(opened_files_containing(tree_path),
              (std::vector<std::string>{catalogue("de.ISO-8859-1"), catalogue("de.iso88591"),
                                        catalogue("de")}));
    forget_opened_files();
    quillmsg::dgettext("quillkit", "absent");
    // This checks the unfiltered record: once all fallbacks are decided, a failed lookup touches
    // no file at all.
    EXPECT_EQ(opened_files(), std::vector<std::string>{});
  });
}

TEST_F(Lookup, ReturnsNullForNullAndTheVeryIdentifierWithoutTranslation) {
  in_fresh_process([&] {
    bind({{"LANG", "de"}});
    EXPECT_EQ(quillmsg::dcgettext__("quillkit", nullptr, -1), nullptr);
    // One string object gives one address to compare with; two equal literals need not share
    // theirs.
    const std::string absent = "absent";
    EXPECT_EQ(quillmsg::dgettext("quillkit", absent.c_str()), absent.c_str());
    EXPECT_EQ(quillmsg::dgettext("unbound", absent.c_str()), absent.c_str());
  });
}

TEST_F(Lookup, KeepsErrnoAsItWasOnEntry) {
  in_fresh_process([&] {
    // xx has no catalogue, so its failed opens disturb errno before de answers.
    bind({{"LANGUAGE", "xx:de"}});
    // The zero shows that no error leaks out, and EINVAL that errno is put back and not simply
    // cleared. The second round also runs with the catalogues already decided.
    for (int value : {0, EINVAL}) {
      errno = value;
      EXPECT_STREQ(quillmsg::dgettext("quillkit", "hello"), "Hallo");
      EXPECT_EQ(errno, value);
      // Set anew because the expectations above may themselves have changed errno.
      errno = value;
      quillmsg::dgettext("quillkit", "absent");
      EXPECT_EQ(errno, value);
    }
  });
}

TEST_F(Lookup, AnUnboundDomainUsesTheDefaultDirectoryRelativeToTheWorkingDirectory) {
  in_fresh_process([&] {
    clear_locale_environment();
    set_environment({{"LANG", "de"}});
    // Changing the working directory affects the whole process, which is one more reason for the
    // fresh one.
    ASSERT_EQ(chdir(tree_path.c_str()), 0);
    EXPECT_STREQ(quillmsg::dgettext("quillkit", "hello"), "Hallo");
    // The default directory is used as it stands: the path begins with "./" and not with the
    // absolute working directory, unlike that of a relative binding.
    EXPECT_EQ(opened_files_containing("quillkit.mo"),
              std::vector<std::string>{"./de/LC_MESSAGES/quillkit.mo"});
  });
}

TEST_F(Lookup, ARelativeBindingIsResolvedWithTheWorkingDirectory) {
  in_fresh_process([&] {
    clear_locale_environment();
    set_environment({{"LANG", "de"}});
    ASSERT_EQ(chdir((tree_path + "/de").c_str()), 0);
    quillmsg::bindtextdomain("quillkit", "..");
    char cwd[4096];
    // The expected path is built from getcwd and not from tree_path, since the two differ when the
    // temporary directory is reached through a symbolic link.
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_STREQ(quillmsg::dgettext("quillkit", "hello"), "Hallo");
    // The working directory is put in front and the ".." is kept as written, so the path is not
    // shortened to the tree.
    EXPECT_EQ(opened_files_containing("quillkit.mo"),
              std::vector<std::string>{std::string(cwd) + "/../de/LC_MESSAGES/quillkit.mo"});
  });
}

TEST_F(Lookup, ARelativeBindingWithoutAWorkingDirectoryGivesTheIdentifier) {
  const std::string gone = scratch.file("gone");
  in_fresh_process([&] {
    clear_locale_environment();
    set_environment({{"LANG", "de"}});
    ASSERT_EQ(mkdir(gone.c_str(), 0700), 0);
    ASSERT_EQ(chdir(gone.c_str()), 0);
    // The process now stands in a directory that no longer exists, which makes getcwd fail. The
    // order of the three calls is what brings this about.
    ASSERT_EQ(rmdir(gone.c_str()), 0);
    quillmsg::bindtextdomain("quillkit", "locale");
    forget_opened_files();
    const std::string hello = "hello";
    // EINTR is not what a failed getcwd leaves behind, so a changed errno would show.
    errno = EINTR;
    EXPECT_EQ(quillmsg::dgettext("quillkit", hello.c_str()), hello.c_str());
    EXPECT_EQ(errno, EINTR);
    // Without an absolute directory the lookup must give up before opening anything, and not fall
    // back to the relative path.
    EXPECT_EQ(opened_files(), std::vector<std::string>{});
  });
}

TEST_F(Lookup, TheDefaultDirectoryIsOneNameEvenWithSemicolons) {
  // The alias files come from each part of the list; the catalogue directory is the whole text.
  compile_catalogue(scratch.file("a;b/de/LC_MESSAGES/quillkit.mo"), {{"hello", "semicolons"}});
  in_fresh_process([&] {
    clear_locale_environment();
    set_environment({{"LANG", "de"}, {"FERRINLOCALEDIR", "a;b"}});
    // "a;b" is relative, so it is found from the scratch directory. Were the name split at the
    // semicolon, the lookup would go to "a" or "b", where there is no catalogue.
    ASSERT_EQ(chdir(scratch.path().c_str()), 0);
    EXPECT_STREQ(quillmsg::dgettext("quillkit", "hello"), "semicolons");
    EXPECT_EQ(opened_files_containing("quillkit.mo"),
              std::vector<std::string>{"a;b/de/LC_MESSAGES/quillkit.mo"});
  });
}

TEST_F(Lookup, ABindingMadeWithoutARootReceivesItAtLookup) {
  const std::string root = tree_path;
  // This replaces the de catalogue from SetUp, so "rooted" can come from nowhere but this file.
  add("de", {{"hello", "rooted"}});
  in_fresh_process([&] {
    clear_locale_environment();
    set_environment({{"LANG", "de"}});
    EXPECT_STREQ(quillmsg::bindtextdomain("quillkit", "/"), "/");
    // The root appears after the binding was made, so the lookup itself has to put it in front of
    // "/".
    set_environment({{"X11ROOT", root.c_str()}});
    EXPECT_STREQ(quillmsg::dgettext("quillkit", "hello"), "rooted");
    // A null directory merely asks for the binding. The prefix is applied to the path of the
    // lookup and not written back.
    EXPECT_STREQ(quillmsg::bindtextdomain("quillkit", nullptr), "/") << "the binding is kept";
  });
}

TEST_F(Lookup, ARootPrefixedBindingIsNotPrefixedAgain) {
  // With a root that itself begins with "/", a second prefix would make the path wrong.
  const std::string root = tree_path;
  add("de", {{"hello", "rooted"}});
  in_fresh_process([&] {
    clear_locale_environment();
    set_environment({{"LANG", "de"}, {"X11ROOT", root.c_str()}});
    // An empty directory is stored as given and gets no root, although one is set.
    EXPECT_EQ(quillmsg::bindtextdomain("quillkit", ""), std::string(""));
    const char* bound = quillmsg::bindtextdomain("quillkit", "/");
    // Here the root is known at binding time, so it is already part of the stored text and the
    // lookup must leave it alone.
    EXPECT_EQ(std::string(bound), root + "/");
    EXPECT_STREQ(quillmsg::dgettext("quillkit", "hello"), "rooted");
    // A second prefix would put the root directly before itself, so a path with the doubled text
    // is the sign to look for.
    EXPECT_EQ(opened_files_containing(root + root), std::vector<std::string>{});
  });
}

TEST_F(Lookup, ARootPrefixedDefaultDirectoryIsNotPrefixedAgain) {
  const std::string root = tree_path;
  in_fresh_process([&] {
    clear_locale_environment();
    set_environment({{"LANG", "de"}, {"X11ROOT", root.c_str()}, {"FERRINLOCALEDIR", "/"}});
    quillmsg::bindtextdomain("quillkit", "/");
    // The bound directory equals the default one, so the library holds the default's own pointer,
    // and addresses are compared here. The lookup must recognize this case too and not add the
    // root again.
    EXPECT_EQ(quillmsg::bindtextdomain("quillkit", nullptr), quillmsg::_nl_default_dirname);
    EXPECT_STREQ(quillmsg::dgettext("quillkit", "hello"), "Hallo");
    EXPECT_EQ(opened_files_containing(root + root), std::vector<std::string>{});
  });
}

TEST_F(Lookup, ARepeatedLookupGivesTheAnswerOfTheFirst) {
  // de_DE@euro is D/de_DE+euro with the fallbacks de_DE@euro, de@euro, de_DE+euro, de+euro,
  // de_DE, de; the fallback entry D/de_DE@euro has only de@euro, de_DE and de.
  in_fresh_process([&] {
    bind({{"LANG", "de_DE@euro"}});
    // The first round loads the catalogues and the later ones find them decided. A search that
    // then started at D/de_DE@euro would miss "euro", because de+euro is not among that entry's
    // fallbacks.
    for (int round = 0; round < 3; ++round) {
      EXPECT_STREQ(quillmsg::dgettext("quillkit", "euro"), "de+euro: euro") << round;
      EXPECT_STREQ(quillmsg::dgettext("quillkit", "other"), "de_DE@euro: other") << round;
      EXPECT_STREQ(quillmsg::dgettext("quillkit", "both"), "de_DE: both") << round;
    }
  });
}

// Every catalogue path opened lies under the tree and has no "." or ".." level.
void expect_only_paths_inside(const std::string& tree) {
  for (const std::string& path : opened_files_containing(".mo")) {
    EXPECT_EQ(path.rfind(tree + "/", 0), 0u) << path;
    // The rest begins with "/" and gets another at its end, so a ".." level is found by one search
    // for "/../" wherever it stands, even last. A name that merely contains dots does not match.
    const std::string rest = path.substr(tree.size()) + "/";
    EXPECT_EQ(rest.find("/../"), std::string::npos) << path;
    EXPECT_EQ(rest.find("/./"), std::string::npos) << path;
  }
}

TEST_F(Lookup, ALocaleNameThatCouldLeaveTheDirectoryIsSkipped) {
  // A catalogue outside the tree that a name with "/" or ".." would reach.
  add("../outside", {{"hello", "escaped"}});
  // This path leads to the fr catalogue and overwrites it, so a lookup that followed the name
  // would return "escaped".
  add("de/../fr", {{"hello", "escaped"}});
  const char* hostile[] = {"../outside", "de/../fr", "/etc", "a/b", ".", "..", "../..@x", "de/"};
  for (const char* name : hostile) {
    SCOPED_TRACE(name);
    // With de behind it, the name must be passed over without ending the list: "Hallo" shows that
    // the search went on.
    const std::string list = std::string(name) + ":de";
    in_fresh_process([&] {
      bind({{"LANGUAGE", list.c_str()}});
      EXPECT_STREQ(quillmsg::gettext("hello"), "Hallo");
      expect_only_paths_inside(tree_path);
      EXPECT_EQ(opened_files_containing("outside"), std::vector<std::string>{});
    });
  }
}

TEST_F(Lookup, AnAliasThatCouldLeaveTheDirectoryIsSkipped) {
  add("../outside", {{"hello", "escaped"}});
  write_file(tree_path + "/aliases/locale.alias", "evil ../outside\ndot ..\nfine fr\n");
  const std::string aliases = tree_path + "/aliases";
  in_fresh_process([&] {
    // FERRINLOCALEDIR supplies the alias file while the binding still supplies the catalogues, so
    // the two directories can differ.
    bind({{"LANGUAGE", "evil:dot:de"}, {"FERRINLOCALEDIR", aliases.c_str()}});
    EXPECT_STREQ(quillmsg::gettext("hello"), "Hallo");
    expect_only_paths_inside(tree_path);
    set_environment({{"LANGUAGE", "fine"}});
    // This shows that the alias file is really read; without it the checks above would also pass
    // if no alias had been resolved.
    EXPECT_STREQ(quillmsg::gettext("both"), "fr: both");
    EXPECT_EQ(opened_files_containing("outside"), std::vector<std::string>{});
  });
}

TEST_F(Lookup, TheCounterGrowsOncePerAcceptedCatalogueAndForNothingElse) {
  write_file(catalogue("xx"), "not a catalogue, but long enough to be read whole");
  in_fresh_process([&] {
    // Tests that ran before in this process may have loaded catalogues of their own.
    const std::int32_t start = quillmsg::_nl_msg_cat_cntr;
    bind({{"LANG", "xx"}});
    quillmsg::textdomain("quillkit");
    quillmsg::bindtextdomain("other", "/nowhere");
    EXPECT_EQ(quillmsg::gettext("hello"), std::string("hello"));
    // Neither setting the domain nor adding a binding has moved the counter either.
    EXPECT_EQ(quillmsg::_nl_msg_cat_cntr, start) << "a rejected file does not count";

    set_environment({{"LANG", "de"}});
    EXPECT_STREQ(quillmsg::gettext("hello"), "Hallo");
    EXPECT_EQ(quillmsg::_nl_msg_cat_cntr, start + 1);
    EXPECT_STREQ(quillmsg::gettext("de only"), "de: only");
    quillmsg::gettext("absent");
    quillmsg::textdomain("messages");
    quillmsg::textdomain("quillkit");
    EXPECT_EQ(quillmsg::_nl_msg_cat_cntr, start + 1) << "the same catalogue is not loaded again";
    // Two messages found, one missed and two changes of the domain have cost a single open of the
    // de catalogue.
    EXPECT_EQ(opened_files_containing("/de/").size(), 1u);

    set_environment({{"LANG", "fr"}});
    EXPECT_STREQ(quillmsg::gettext("fr only"), "fr: only");
    EXPECT_EQ(quillmsg::_nl_msg_cat_cntr, start + 2);
  });
}

TEST_F(Lookup, ACallerMayKeepATranslationWhileTheCounterStands) {
  in_fresh_process([&] {
    bind({{"LANG", "de"}});
    quillmsg::textdomain("quillkit");
    const char* kept = quillmsg::dcgettext__(nullptr, "both", -1);
    const std::int32_t kept_counter = quillmsg::_nl_msg_cat_cntr;
    EXPECT_STREQ(kept, "de: both");
    // LANG is still de; LANGUAGE takes precedence over it, so the next lookup goes to fr.
    set_environment({{"LANGUAGE", "fr"}});
    EXPECT_STREQ(quillmsg::dcgettext__(nullptr, "both", -1), "fr: both");
    // What moves the counter is loading fr, not the change of the environment, which the library
    // sees at the next lookup.
    EXPECT_NE(quillmsg::_nl_msg_cat_cntr, kept_counter) << "a new catalogue moves the counter";
    // Loading another catalogue must therefore not release or move the one that kept points into.
    EXPECT_STREQ(kept, "de: both") << "a kept translation stays valid";
  });
}

}  // namespace
