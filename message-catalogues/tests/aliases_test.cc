// Alias files: where they are looked for, in which order and how lazily, how their lines are
// read, and how an alias takes part in a lookup.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "catalogue_fixtures.h"
#include "fresh_process.h"
#include "opened_files.h"
#include "quillmsg.h"
#include "temporary_directory.h"

namespace {

using namespace quillmsg_test;

std::string expand(const char* name) {
  const char* value = quillmsg::_nl_expand_alias(name);
  return value != nullptr ? value : "<none>";
}

// The list grows until forget_opened_files() empties it; asking for it does not reset it, which is
// why a later check in the same test names the earlier files again.
std::vector<std::string> alias_files_opened() { return opened_files_containing("locale.alias"); }

TEST(Aliases, WithoutTheVariableTheFileIsInTheWorkingDirectory) {
  test_support::temporary_directory dir;
  write_file(dir.file("locale.alias"), "deutsch de_DE.ISO-8859-1\n");
  in_fresh_process([&] {
    clear_locale_environment();
    // The directory is changed in the child, so the parent and the tests after this one keep
    // theirs.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    forget_opened_files();
    EXPECT_EQ(expand("deutsch"), "de_DE.ISO-8859-1");
    EXPECT_EQ(alias_files_opened(), std::vector<std::string>{"./locale.alias"});
  });
}

TEST(Aliases, DirectoriesAreReadInOrderOnlyAsFarAsALookupNeeds) {
  test_support::temporary_directory dir;
  write_file(dir.file("a/locale.alias"), "first a-value\n");
  write_file(dir.file("b/locale.alias"), "second b-value\nfirst b-value\n");
  const std::string a = dir.file("a"), b = dir.file("b");
  // The variable becomes ";;A;;E;B;" with E for the directory "empty". The empty pieces must lead
  // to no open at all. Nothing is written under E, yet its path is expected in the list below, so
  // the list counts attempts to open and not just successes.
  const std::string list = ";;" + a + ";;" + dir.file("empty") + ";" + b + ";";
  in_fresh_process([&] {
    clear_locale_environment();
    set_environment({{"FERRINLOCALEDIR", list.c_str()}});
    forget_opened_files();
    EXPECT_EQ(expand("first"), "a-value");
    EXPECT_EQ(alias_files_opened(), std::vector<std::string>{a + "/locale.alias"});
    EXPECT_EQ(expand("second"), "b-value");
    EXPECT_EQ(alias_files_opened(),
              (std::vector<std::string>{a + "/locale.alias", dir.file("empty") + "/locale.alias",
                                        b + "/locale.alias"}));
    // Both files define "first". Once B has been read as well, either value is accepted here, but
    // the answer must then stay the same, which the repeated lookup further down compares with
    // this one.
    const std::string twice = expand("first");
    EXPECT_TRUE(twice == "a-value" || twice == "b-value") << twice;
    // Emptying the list here means that the final check sees just the opens made by a lookup for
    // an unknown name after all directories have been visited.
    forget_opened_files();
    EXPECT_EQ(expand("third"), "<none>");
    EXPECT_EQ(expand("first"), twice);
    EXPECT_EQ(alias_files_opened(), std::vector<std::string>{}) << "every file was read";
  });
}

TEST(Aliases, TheRootGoesInFrontOfAnAbsoluteDirectoryOnly) {
  test_support::temporary_directory dir;
  write_file(dir.file("share/locale/locale.alias"), "rooted de\n");
  write_file(dir.file("relative/locale.alias"), "plain fr\n");
  in_fresh_process([&] {
    clear_locale_environment();
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    set_environment({{"X11ROOT", dir.path().c_str()}, {"FERRINLOCALEDIR", "/share/locale;relative"}});
    forget_opened_files();
    // "plain" stands in the second directory, so this lookup has to pass through the first one too
    // and the list shows both paths: the absolute one with the root in front, the relative one as
    // written and found through the working directory.
    EXPECT_EQ(expand("plain"), "fr");
    EXPECT_EQ(alias_files_opened(),
              (std::vector<std::string>{dir.path() + "/share/locale/locale.alias",
                                        "relative/locale.alias"}));
    EXPECT_EQ(expand("rooted"), "de");
  });
}

TEST(Aliases, LinesGiveAPairOnlyWithTwoWords) {
  test_support::temporary_directory dir;
  // What follows the first 5119 characters would be a pair of its own if read as a line.
  const std::string long_line = "long " + std::string(5114, 'x') + " ghost pair" +
                                std::string(900, 'y') + "\n";
  // A third word is ignored, so "three words here" maps "three" to "words". Tab, vertical tab and
  // carriage return separate words like a blank, or "value" would keep its "\r". "Case" and "case"
  // are two aliases, since capitals count. The tail of the long line must be skipped up to its
  // line end, or "after long" would not start a line of its own.
  write_file(dir.file("locale.alias"),
             "   \n"
             "\t\n"
             "# comment de\n"
             "   #indented comment\n"
             "lonely\n"
             "lonely2   \n"
             "three words here\n"
             "\tspaced\t\vvalue\r\n"
             "Case upper\n"
             "case lower\n" +
                 long_line + "after long\n"
                             "last-line-without-newline end");
  in_fresh_process([&] {
    clear_locale_environment();
    set_environment({{"FERRINLOCALEDIR", dir.path().c_str()}});
    const struct {
      const char* alias;
      std::string expected;
    } cases[] = {
        {"#", "<none>"},         {"comment", "<none>"},  {"#indented", "<none>"},
        {"lonely", "<none>"},    {"lonely2", "<none>"},  {"three", "words"},
        {"words", "<none>"},     {"spaced", "value"},    {"Case", "upper"},
        {"case", "lower"},       {"CASE", "<none>"},     {"after", "long"},
        {"last-line-without-newline", "end"}, {"ghost", "<none>"},
        // Of the long line only its first 5119 characters count: "long" and 5114 x.
        {"long", std::string(5114, 'x')},
    };
    for (const auto& row : cases) EXPECT_EQ(expand(row.alias), row.expected) << row.alias;
  });
}

TEST(Aliases, AOneMegabyteLineGivesOnlyItsFirstCharacters) {
  test_support::temporary_directory dir;
  // One line with no line end, then the same behind a line end with a pair after it.
  const std::string huge = "huge " + std::string(1 << 20, 'x');
  // The second text differs in what follows the huge word: a third word to be dropped with the
  // rest of the line, and a further line that must still be read. The value has 5114 characters
  // because "huge " takes 5 of the 5119.
  for (const std::string& contents : {huge, huge + " ghost\nafter it\n"}) {
    write_file(dir.file("locale.alias"), contents);
    in_fresh_process([&] {
      clear_locale_environment();
      set_environment({{"FERRINLOCALEDIR", dir.path().c_str()}});
      EXPECT_EQ(expand("huge"), std::string(5114, 'x'));
      EXPECT_EQ(expand("ghost"), "<none>");
      EXPECT_EQ(expand("after"), contents == huge ? "<none>" : "it");
    });
  }
}

TEST(Aliases, AnAliasNamesTheLocaleOfALookup) {
  test_support::temporary_directory tree;
  compile_catalogue(tree.file("de_DE/LC_MESSAGES/quillkit.mo"), {{"hello", "Hallo"}});
  write_file(tree.file("locale.alias"), "deutsch de_DE\n");
  in_fresh_process([&] {
    clear_locale_environment();
    set_environment({{"FERRINLOCALEDIR", tree.path().c_str()}, {"LANG", "deutsch"}});
    // No directory is called "deutsch", so the translation can come only through the alias. The
    // second, equal lookup goes over whatever the first one left in the process and must agree
    // with it.
    EXPECT_STREQ(quillmsg::dgettext("quillkit", "hello"), "Hallo");
    EXPECT_STREQ(quillmsg::dgettext("quillkit", "hello"), "Hallo");
  });
}

}  // namespace
