// The compile-side entry points: the syntax word, re_compile_pattern's flags and messages,
// the record's fields after a compile, regerror's copying and regfree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "program_fixture.h"

namespace {

using namespace quillpat;
// Qualified: the C library declares functions and variables of the same names.
using quillpat::re_compile_pattern;
using quillpat::re_max_failures;
using quillpat::re_set_syntax;
using quillpat::re_syntax_options;
using quillpat::regerror;
using quillpat::regfree;

// Restores the process-wide syntax word after a test.
struct syntax_word {
  // The word that was in force before, handed back by re_set_syntax itself, so that guards may be
  // nested and unwind in reverse order.
  std::uint32_t saved;
  explicit syntax_word(std::uint32_t syntax) : saved(re_set_syntax(syntax)) {}
  // As a destructor this also runs when a failed ASSERT leaves the test early, so later tests in
  // the same process do not inherit the syntax.
  ~syntax_word() { re_set_syntax(saved); }
};

// The first two checks read process-wide variables, so they hold only while no earlier test in the
// same process has left them changed.
TEST(Settings, StartAtTheirDefaultsAndReSetSyntaxReturnsThePreviousWord) {
  EXPECT_EQ(re_syntax_options, 0u);
  EXPECT_EQ(re_max_failures, 2000000);
  EXPECT_EQ(re_set_syntax(SYNTAX_POSIX_EXTENDED), 0u);
  EXPECT_EQ(re_syntax_options, SYNTAX_POSIX_EXTENDED);
  // Besides checking the returned word, this puts the default back for the tests that follow and
  // compile without setting a syntax.
  EXPECT_EQ(re_set_syntax(0), SYNTAX_POSIX_EXTENDED);
  EXPECT_EQ(re_syntax_options, 0u);
}

// The comparison is exact in both directions: a bit added to a named set fails here just as a
// missing one does.
TEST(Settings, NamedSyntaxSetsAreTheirBits) {
  EXPECT_EQ(SYNTAX_POSIX_BASIC, SYNTAX_BACKSLASH_PLUS_QUESTION | SYNTAX_CHAR_CLASSES |
                                    SYNTAX_DOT_MATCHES_NEWLINE | SYNTAX_DOT_NOT_NUL |
                                    SYNTAX_INTERVALS | SYNTAX_EMPTY_RANGE_ERROR);
  // Unlike the basic set this one has the plain braces, parentheses and bar, and it lacks
  // SYNTAX_BACKSLASH_PLUS_QUESTION, so here + and ? are operators without a backslash.
  EXPECT_EQ(SYNTAX_POSIX_EXTENDED,
            SYNTAX_CHAR_CLASSES | SYNTAX_ANCHORS_ANYWHERE | SYNTAX_OPS_ANYWHERE |
                SYNTAX_DOT_MATCHES_NEWLINE | SYNTAX_DOT_NOT_NUL | SYNTAX_INTERVALS |
                SYNTAX_PLAIN_BRACES | SYNTAX_PLAIN_PARENS | SYNTAX_PLAIN_BAR |
                SYNTAX_EMPTY_RANGE_ERROR | SYNTAX_UNMATCHED_CLOSE_LITERAL);
}

TEST(ReCompilePattern, CompilesUnderTheSyntaxWordAndSetsItsFlags) {
  syntax_word syntax(SYNTAX_POSIX_EXTENDED);
  // The braces zero the record, which gives it no storage and a capacity of 0; the compile then
  // allocates its own.
  compiled_pattern record{};
  // These fields are set to the opposite of what the compile has to leave in them, so a field it
  // forgot to write fails the test. In a zeroed record most of them would pass by accident.
  // may_match_empty is the exception: it is set to show that it survives.
  record.register_mode = ARRAYS_FIXED;
  record.no_groups = 1;
  record.fastmap_valid = 1;
  record.not_line_start = 1;
  record.not_line_end = 1;
  record.may_match_empty = 1;
  // A null return means success; on failure the return value is the error's message.
  EXPECT_EQ(re_compile_pattern("(a)|b", 5, &record), nullptr);
  EXPECT_EQ(record.syntax, SYNTAX_POSIX_EXTENDED);
  EXPECT_EQ(record.re_nsub, 1u);
  // The 18 bytes are a fail jump (3), the group's start, literal and stop (9), the jump past the
  // second alternative (3) and the literal b (3).
  EXPECT_EQ(record.code_length, 18u);
  EXPECT_EQ(record.register_mode, ARRAYS_NONE);
  EXPECT_EQ(record.no_groups, 0);
  EXPECT_EQ(record.newline_anchors, 1);
  EXPECT_EQ(record.fastmap_valid, 0);
  EXPECT_EQ(record.not_line_start, 0);
  EXPECT_EQ(record.not_line_end, 0);
  EXPECT_EQ(record.may_match_empty, 1) << "left as the caller set it";
  regfree(&record);
}

// No syntax is set here, so the patterns depend on the word being 0: that is what makes \( and \)
// the group operators in them.
TEST(ReCompilePattern, ReturnsTheMessageOfTheErrorAndLeavesNoProgram) {
  struct message_case {
    const char* pattern;
    const char* message;
  } cases[] = {
      {"a\\", "Trailing backslash"},
      {"\\(a", "Unmatched ( or \\("},
      {"a\\)", "Unmatched ) or \\)"},
      {"[a", "Unmatched [ or [^"},
      {"\\2", "Invalid back reference"},
  };
  for (const auto& row : cases) {
    compiled_pattern record{};
    // A good compile comes first so that the record holds a program and storage. The checks below
    // then show that a failure empties the old program, setting its length to 0, but keeps the
    // block.
    ASSERT_EQ(re_compile_pattern("abc", 3, &record), nullptr);
    const char* message =
        re_compile_pattern(row.pattern, static_cast<std::int32_t>(std::strlen(row.pattern)), &record);
    ASSERT_NE(message, nullptr) << row.pattern;
    EXPECT_STREQ(message, row.message) << row.pattern;
    EXPECT_EQ(record.code_length, 0u) << row.pattern;
    EXPECT_NE(record.code, nullptr) << row.pattern << ": the storage stays for regfree";
    EXPECT_NE(record.code_capacity, 0u) << row.pattern;
    regfree(&record);
  }
}

TEST(ReCompilePattern, GrowsStorageTheCallerProvidedAndReusesItOnRecompiling) {
  compiled_pattern record{};
  // The block has to come from malloc because the library takes it over: the compile may resize it
  // and regfree releases it.
  record.code = static_cast<unsigned char*>(std::malloc(200));
  record.code_capacity = 200;
  // 300 characters need 304 bytes, two literal instructions with two bytes of overhead each. That
  // passes the 200 provided, and one doubling to 400 is enough.
  std::string long_literal(300, 'x');
  ASSERT_EQ(re_compile_pattern(long_literal.data(), 300, &record), nullptr);
  EXPECT_EQ(record.code_capacity, 400u);
  EXPECT_EQ(record.code_length, 304u);
  // Recompiling into the same record needs no regfree in between. The length falls to 3 while the
  // capacity stays at 400, which shows that the block is reused and not trimmed.
  ASSERT_EQ(re_compile_pattern("a", 1, &record), nullptr);
  EXPECT_EQ(record.code_capacity, 400u);
  EXPECT_EQ(record.code_length, 3u);
  regfree(&record);
}

TEST(ReCompilePattern, NeverShrinksStorageLargerThanAProgramMayBe) {
  compiled_pattern record{};
  record.code = static_cast<unsigned char*>(std::malloc(70000));
  record.code_capacity = 70000;
  // At 255 characters to an instruction this needs 314 instructions and 80628 bytes, more than the
  // storage provided, so the compile has to try to grow and meet the size limit. The capacity must
  // come out as it went in.
  std::string pattern(80000, 'x');
  EXPECT_STREQ(re_compile_pattern(pattern.data(), 80000, &record), "Regular expression too big");
  EXPECT_EQ(record.code_capacity, 70000u);
  regfree(&record);
}

TEST(Regfree, ReleasesProgramFastmapAndCharMapAndKeepsTheRest) {
  compiled_pattern record{};
  ASSERT_EQ(re_compile_pattern("\\(a\\)", 5, &record), nullptr);
  // The fastmap and the char map are allocated here as the caller's own, and regfree still
  // releases both; a map on the stack or shared between records must be detached from the record
  // first.
  record.fastmap = static_cast<unsigned char*>(std::malloc(256));
  record.fastmap_valid = 1;
  record.char_map = static_cast<unsigned char*>(std::malloc(256));
  regfree(&record);
  EXPECT_EQ(record.code, nullptr);
  EXPECT_EQ(record.code_capacity, 0u);
  EXPECT_EQ(record.code_length, 0u);
  EXPECT_EQ(record.fastmap, nullptr);
  EXPECT_EQ(record.fastmap_valid, 0);
  EXPECT_EQ(record.char_map, nullptr);
  EXPECT_EQ(record.re_nsub, 1u);
  EXPECT_EQ(record.newline_anchors, 1);
  regfree(&record);  // nothing left to release
}

// Indexed by error code, so the order is part of the contract: entry 0 is REG_OK's message and
// entry 2 REG_BADPAT's. A new code needs its message at the matching place and a higher bound in
// the loop below.
const char* const messages[] = {
    "Success",
    "No match",
    "Invalid regular expression",
    "Invalid collation character",
    "Invalid character class name",
    "Trailing backslash",
    "Invalid back reference",
    "Unmatched [ or [^",
    "Unmatched ( or \\(",
    "Unmatched \\{",
    "Invalid content of \\{\\}",
    "Invalid range end",
    "Memory exhausted",
    "Invalid preceding regular expression",
    "Premature end of regular expression",
    "Regular expression too big",
    "Unmatched ) or \\)",
};

TEST(Regerror, GivesEachCodesMessageAndItsSize) {
  for (int code = 0; code <= 16; ++code) {
    char buffer[64];
    // The filler makes the terminator visible: had regerror not written one, the text would run on
    // into the # characters and the comparison would fail.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(regerror(code, nullptr, buffer, sizeof buffer), std::strlen(messages[code]) + 1);
    EXPECT_STREQ(buffer, messages[code]) << "code " << code;
  }
}

TEST(Regerror, TruncatesToTheBufferAndOnlySizesWithoutOne) {
  char buffer[8];
  std::memset(buffer, '#', sizeof buffer);
  // The return value is the size the whole message needs, 26 characters and the terminator, even
  // though only seven characters and a terminator fit. A caller can thus tell truncation by a
  // result larger than its buffer.
  EXPECT_EQ(regerror(REG_BADPAT, nullptr, buffer, 8), 27u);
  // All eight bytes are compared, with an explicit length, because the last one is the terminator
  // and a plain C string would leave it out.
  EXPECT_EQ(std::string(buffer, 8), std::string("Invalid\0", 8));

  std::memset(buffer, '#', sizeof buffer);
  // With a size of 0 not even a terminator may be written, so the filler has to survive whole. A
  // size of 1, below, has room for the terminator and nothing else.
  EXPECT_EQ(regerror(REG_BADPAT, nullptr, buffer, 0), 27u);
  EXPECT_EQ(std::string(buffer, 8), "########");

  EXPECT_EQ(regerror(REG_OK, nullptr, buffer, 1), 8u);
  EXPECT_EQ(buffer[0], '\0');
}

TEST(Regerror, GivesUnknownErrorForCodesOutsideTheTable) {
  // -1 and 17 are the nearest codes outside the table at either end. The fallback text is
  // truncated like the others: 13 characters and a terminator make the 14, and five of them fit.
  for (int code : {-1, 17, 1000}) {
    char buffer[6];
    EXPECT_EQ(regerror(code, nullptr, buffer, sizeof buffer), 14u) << code;
    EXPECT_STREQ(buffer, "Unkno") << code;
  }
}

}  // namespace
