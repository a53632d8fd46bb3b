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

}  // namespace
