// The checked allocators: blocks on success, and on exhaustion the diagnostic and the exit
// status chosen in xmalloc_exit_failure, seen from a child process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include <cstdlib>

#include "allocator_seam.h"
#include "catalogue_compiler.h"
#include "child_process.h"
#include "quillcore.h"
#include "quillmsg.h"
#include "temporary_directory.h"

namespace {

using test_support::failing_allocator;
using test_support::null_for_zero_allocator;
using test_support::replaced_allocator;
using test_support::run_in_child;

struct allocation_call {
  const char* what;
  std::function<void*()> call;
};

const allocation_call failing_calls[] = {
    {"xmalloc", [] { return quillcore::xmalloc(64); }},
    {"xcalloc", [] { return quillcore::xcalloc(8, 8); }},
    {"xcalloc with a zero element size", [] { return quillcore::xcalloc(8, 0); }},
    {"xrealloc of a block",
     [] {
       // Kept in a static so that the leak checker of an exiting child sees it reachable.
       static void* block = std::malloc(8);
       return quillcore::xrealloc(block, 64);
     }},
    {"xrealloc of null", [] { return quillcore::xrealloc(nullptr, 64); }},
    {"xstrdup", [] { return static_cast<void*>(quillcore::xstrdup("text")); }},
};

TEST(CheckedAllocation, ExhaustionPrintsMemoryExhaustedAndExitsWithTheChosenStatus) {
  for (int status : {1, 3}) {
    for (const auto& c : failing_calls) {
      SCOPED_TRACE(testing::Message() << c.what << ", status " << status);
      auto result = run_in_child([&] {
        quillcore::set_program_name("prog");
        if (status != 1) quillcore::xmalloc_exit_failure = status;
        replaced_allocator failing(failing_allocator());
        c.call();
        std::fputs("returned", stdout);
      });
      ASSERT_TRUE(result.exited) << test_support::describe(result);
      EXPECT_EQ(result.status, status);
      EXPECT_EQ(result.err, "prog: Memory exhausted\n");
      EXPECT_EQ(result.out, "");
    }
  }
}

TEST(CheckedAllocation, ExhaustionReturnsNullAfterTheMessageWhenTheStatusIsZero) {
  for (const auto& c : failing_calls) {
    SCOPED_TRACE(c.what);
    auto result = run_in_child([&] {
      quillcore::set_program_name("prog");
      quillcore::xmalloc_exit_failure = 0;
      replaced_allocator failing(failing_allocator());
      std::fputs(c.call() == nullptr ? "null" : "block", stdout);
    });
    ASSERT_TRUE(result.exited) << test_support::describe(result);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "prog: Memory exhausted\n");
    EXPECT_EQ(result.out, "null");
  }
}

TEST(CheckedAllocation, ExitStatusStartsAtOne) { EXPECT_EQ(quillcore::xmalloc_exit_failure, 1); }

// A zero-size request that the allocator answers with null is retried as one byte.
TEST(CheckedAllocation, ZeroSizeRequestsGetAUsableBlock) {
  const allocation_call calls[] = {
      {"xmalloc(0)", [] { return quillcore::xmalloc(0); }},
      {"xcalloc(0, 8)", [] { return quillcore::xcalloc(0, 8); }},
      {"xrealloc(block, 0)", [] { return quillcore::xrealloc(std::malloc(8), 0); }},
      {"xrealloc(null, 0)", [] { return quillcore::xrealloc(nullptr, 0); }},
  };
  replaced_allocator null_for_zero(null_for_zero_allocator());
  for (const auto& c : calls) {
    void* block = c.call();
    ASSERT_NE(block, nullptr) << c.what;
    *static_cast<char*>(block) = 'x';
    std::free(block);
  }
}

TEST(CheckedAllocation, ZeroElementSizeOfXcallocIsExhaustionWhenCountIsNotZero) {
  // It is the element count that decides whether a null answer was a zero-size request.
  auto result = run_in_child([] {
    quillcore::set_program_name("prog");
    replaced_allocator null_for_zero(null_for_zero_allocator());
    quillcore::xcalloc(8, 0);
  });
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "prog: Memory exhausted\n");
}

TEST(CheckedAllocation, ReturnsBlocksWithTheirContents) {
  auto* zeroed = static_cast<unsigned char*>(quillcore::xcalloc(100, 3));
  for (int i = 0; i < 300; ++i) ASSERT_EQ(zeroed[i], 0) << i;
  std::memset(zeroed, 'z', 300);
  auto* grown = static_cast<unsigned char*>(quillcore::xrealloc(zeroed, 5000));
  for (int i = 0; i < 300; ++i) ASSERT_EQ(grown[i], 'z') << i;
  std::free(grown);

  const char text[] = "a text\0hidden";
  char* copy = quillcore::xstrdup(text);
  EXPECT_NE(copy, text);
  EXPECT_STREQ(copy, "a text");
  std::free(copy);
  char* empty = quillcore::xstrdup("");
  EXPECT_STREQ(empty, "");
  std::free(empty);
}

TEST(CheckedAllocation, XreallocOfNullAllocatesAFreshBlock) {
  // The reallocation step fails, so only an allocation can succeed here.
  platform::allocator fresh_only = platform::system_allocator();
  fresh_only.reallocate = [](void*, std::size_t) -> void* { return nullptr; };
  replaced_allocator replaced(fresh_only);
  void* block = quillcore::xrealloc(nullptr, 32);
  ASSERT_NE(block, nullptr);
  std::free(block);
}

// A catalogue of the test's own for the domain "prog" in the locale "xx".
class TranslatedMessage : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::compile_catalogue(catalogues_.file("xx/LC_MESSAGES/prog.mo"),
                                    "message \"Memory exhausted\"\n"
                                    "translation \"Kein Speicher mehr\"\n"
                                    "\n"
                                    "message \"other\"\n"
                                    "translation \"andere\"\n");
  }
  // In the child: the program's domain bound to the catalogues, the locale "xx" chosen.
  void use_catalogues() const {
    setenv("LANGUAGE", "xx", 1);
    setenv("LANG", "xx", 1);
    quillmsg::bindtextdomain("prog", catalogues_.path().c_str());
    quillmsg::textdomain("prog");
  }
  test_support::temporary_directory catalogues_;
};

TEST_F(TranslatedMessage, ExhaustionPrintsTheTranslationOfTheProgramsDomain) {
  auto result = run_in_child([&] {
    quillcore::set_program_name("prog");
    use_catalogues();
    replaced_allocator failing(failing_allocator());
    quillcore::xmalloc(16);
  });
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "prog: Kein Speicher mehr\n");
}

TEST_F(TranslatedMessage, IsLookedUpAgainOnlyWhenTheCataloguesChanged) {
  auto result = run_in_child([&] {
    quillcore::set_program_name("prog");
    quillcore::xmalloc_exit_failure = 0;
    replaced_allocator failing(failing_allocator());
    quillcore::xmalloc(16);  // no catalogue yet: the English text is kept
    use_catalogues();
    quillcore::xmalloc(16);  // nothing loaded since: the kept text again
    quillmsg::gettext("other");  // loads the catalogue, which moves the counter
    quillcore::xmalloc(16);
  });
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err,
            "prog: Memory exhausted\n"
            "prog: Memory exhausted\n"
            "prog: Kein Speicher mehr\n");
}

TEST_F(TranslatedMessage, IsPrintedAsTextEvenWhenItHoldsConversions) {
  // "no-format": the compiler would refuse the conversions, which are the point here.
  test_support::compile_catalogue(catalogues_.file("xx/LC_MESSAGES/prog.mo"),
                                  "#, no-format\n"
                                  "message \"Memory exhausted\"\n"
                                  "translation \"%s %n voll\"\n");
  auto result = run_in_child([&] {
    quillcore::set_program_name("prog");
    use_catalogues();
    replaced_allocator failing(failing_allocator());
    quillcore::xmalloc(16);
  });
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "prog: %s %n voll\n");
}

}  // namespace
