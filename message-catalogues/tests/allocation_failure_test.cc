// Running out of memory anywhere in a binding and a lookup: whichever allocation fails, once or
// from then on, every lookup gives its translation or its identifier, nothing else, and nothing
// leaks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "catalogue_fixtures.h"
#include "failing_allocations.h"
#include "fresh_process.h"
#include "quillmsg.h"
#include "temporary_directory.h"

namespace {

using namespace quillmsg_test;
using test_support::failure_run;

struct lookup {
  const char* identifier;
  const char* translation;
};

// The first locale has no catalogue but takes every step of a name (codeset, modifier,
// fallbacks); the second is an alias of the one that has.
const lookup lookups[] = {
    {"hello", "Hallo"},
    {"both", "de: both"},
    {"hello", "Hallo"},
    {"absent", "absent"},
};

TEST(AllocationFailure, EveryLookupGivesItsTranslationOrItsIdentifier) {
  test_support::temporary_directory scratch;
  const std::string tree = scratch.file("locale");
  compile_catalogue(tree + "/de/LC_MESSAGES/quillkit.mo",
                    {{"hello", "Hallo"}, {"both", "de: both"}});
  scratch.write("locale/locale.alias", "# aliases\ndeutsch de\n");

  auto prepare = [&] {
    clear_locale_environment();
    set_environment({{"LANGUAGE", "xx_YY.UTF-8@mod:deutsch"}, {"FERRINLOCALEDIR", tree.c_str()}});
  };
  auto scenario = [&] {
    quillmsg::bindtextdomain("quillkit", tree.c_str());
    quillmsg::textdomain("quillkit");
    for (const lookup& each : lookups) {
      std::fputs(quillmsg::gettext(each.identifier), stdout);
      std::fputc('\n', stdout);
    }
  };
  int runs = 0;
  test_support::for_each_failing_allocation(prepare, scenario, [&](const failure_run& run) {
    SCOPED_TRACE(run.failure.describe());
    ++runs;
    ASSERT_TRUE(run.result.exited) << test_support::describe(run.result);
    EXPECT_EQ(run.result.status, 0);
    EXPECT_FALSE(run.leaked) << run.result.err;
    std::string all_translated;
    std::size_t at = 0;
    for (const lookup& each : lookups) {
      all_translated += std::string(each.translation) + "\n";
      const std::size_t end = run.result.out.find('\n', at);
      ASSERT_NE(end, std::string::npos) << run.result.out;
      const std::string line = run.result.out.substr(at, end - at);
      EXPECT_TRUE(line == each.translation || line == each.identifier) << line;
      at = end + 1;
    }
    EXPECT_EQ(at, run.result.out.size());
    if (run.failure.k == 0) {
      EXPECT_EQ(run.result.out, all_translated);
    }
  });
  EXPECT_GT(runs, 10);
}

// Plural, context and converted lookups: the catalogue's details and its conversion are made
// by the first lookups, and whichever allocation fails, each answer is the converted
// translation or the English text.
TEST(AllocationFailure, PluralContextAndConvertedLookupsGiveATranslationOrTheMessage) {
  using namespace std::string_literals;
  test_support::temporary_directory scratch;
  const std::string tree = scratch.file("locale");
  catalogue_image image;
  image.pairs = {
      {"", "Content-Type: text/plain; charset=UTF-8\nPlural-Forms: nplurals=2; plural=n != 1;\n"},
      {"%d file\0%d files"s, "%d Datei\0%d Dateien"s},
      {"Size", "Größe"},
      {"menu\x04Open", "Öffnen"},
  };
  image.hash_slots = hash_slots_for(image.pairs);
  write_file(tree + "/de/LC_MESSAGES/quillkit.mo", image.bytes());
  struct answer {
    const char* translation;
    const char* unconverted;  // when the set could not be bound
    const char* english;
  };
  const answer answers[] = {
      {"%d Dateien", "%d Dateien", "%d files"},
      {"Gr\xf6\xdf" "e", "Größe", "Size"},
      {"\xd6" "ffnen", "Öffnen", "Open"},
      {"%d Datei", "%d Datei", "%d file"},
  };
  auto prepare = [&] {
    clear_locale_environment();
    set_environment({{"LANGUAGE", "de"}});
  };
  auto scenario = [&] {
    quillmsg::bindtextdomain("quillkit", tree.c_str());
    quillmsg::textdomain("quillkit");
    const bool bound = quillmsg::bind_textdomain_codeset("quillkit", "ISO-8859-1") != nullptr;
    std::printf("%s\n", bound ? "bound" : "not bound");
    std::printf("%s\n", quillmsg::ngettext("%d file", "%d files", 3));
    std::printf("%s\n", quillmsg::gettext("Size"));
    std::printf("%s\n", quillmsg::pgettext("menu", "Open"));
    std::printf("%s\n", quillmsg::ngettext("%d file", "%d files", 1));
  };
  int runs = 0;
  test_support::for_each_failing_allocation(prepare, scenario, [&](const failure_run& run) {
    SCOPED_TRACE(run.failure.describe());
    ++runs;
    ASSERT_TRUE(run.result.exited) << test_support::describe(run.result);
    EXPECT_EQ(run.result.status, 0);
    EXPECT_FALSE(run.leaked) << run.result.err;
    std::string all_translated = "bound\n";
    const bool bound = run.result.out.rfind("bound\n", 0) == 0;
    ASSERT_TRUE(bound || run.result.out.rfind("not bound\n", 0) == 0) << run.result.out;
    std::size_t at = run.result.out.find('\n') + 1;
    for (const answer& each : answers) {
      all_translated += std::string(each.translation) + "\n";
      const std::size_t end = run.result.out.find('\n', at);
      ASSERT_NE(end, std::string::npos) << run.result.out;
      const std::string line = run.result.out.substr(at, end - at);
      EXPECT_TRUE(line == (bound ? each.translation : each.unconverted) || line == each.english)
          << line;
      at = end + 1;
    }
    if (run.failure.k == 0) {
      EXPECT_EQ(run.result.out, all_translated);
    }
  });
  EXPECT_GT(runs, 5);
}

}  // namespace
