// Every error the compiler reports, each from a pattern that causes it, and the limits of the
// program: 65536 bytes in all and jumps that fit 16 bits signed.
#include <gtest/gtest.h>

#include <string>

#include "program_fixture.h"

namespace {

using namespace quillpat;
// Qualified: the C library declares functions and variables of the same names.
using quillpat::compile_program;
using quillpat::regfree;
using program_fixture::compile;

struct error_case {
  const char* what;
  std::uint32_t syntax;
  std::int32_t kind;
  std::string pattern;
  int error;
};

// Both bits are needed for {1} without backslashes to be read as an interval; the rows that write
// \{ pass SYNTAX_INTERVALS alone.
constexpr std::uint32_t braces = SYNTAX_INTERVALS | SYNTAX_PLAIN_BRACES;

// Neighbouring rows pin down which error wins for nearly equal patterns. An interval that stops
// before its closing part gives REG_EBRACE, one that stops just after the closing backslash gives
// REG_EPREMATURE, and one with bad bounds or a wrong closing character gives REG_BADBR. Likewise
// [a is REG_EBRACK but [a- is REG_EPREMATURE.
const error_case error_cases[] = {
    {"an unknown class name", SYNTAX_CHAR_CLASSES, 0, "[[:foo:]]", REG_ECTYPE},
    {"a trailing backslash", 0, 0, "a\\", REG_EESCAPE},
    {"a backslash after a repetition operator", SYNTAX_BACKSLASH_PLUS_QUESTION, 0, "a*\\",
     REG_EESCAPE},
    {"a trailing backslash in a set that quotes", SYNTAX_BRACKET_BACKSLASH, 0, "[\\",
     REG_EESCAPE},
    {"a back-reference to a group not yet opened", 0, 0, "\\(a\\)\\2", REG_ESUBREG},
    {"a back-reference with no groups", 0, 0, "\\1", REG_ESUBREG},
    {"a set that is never closed", 0, 0, "[a", REG_EBRACK},
    {"a lone [", 0, 0, "[", REG_EBRACK},
    {"[] has ] as a member and no end", 0, 0, "[]", REG_EBRACK},
    {"[^] has ] as a member and no end", 0, 0, "[^]", REG_EBRACK},
    {"a pattern ending right after [:", SYNTAX_CHAR_CLASSES, 0, "[[:", REG_EBRACK},
    {"a pattern ending right after a class", SYNTAX_CHAR_CLASSES, 0, "[[:alpha:]", REG_EBRACK},
    {"a group left open", 0, 0, "\\(a", REG_EPAREN},
    {"a plain group left open", SYNTAX_PLAIN_PARENS, 0, "(a", REG_EPAREN},
    {"a backslash interval cut off after its brace", SYNTAX_INTERVALS, 0, "a\\{", REG_EBRACE},
    {"a backslash interval without its closing part", SYNTAX_INTERVALS, 0, "a\\{1", REG_EBRACE},
    {"a backslash interval closed without a backslash", SYNTAX_INTERVALS, 0, "a\\{1,2}",
     REG_EBRACE},
    {"a backslash interval whose bounds are reversed", SYNTAX_INTERVALS, 0, "a\\{3,2\\}",
     REG_BADBR},
    {"a backslash interval without a lower bound", SYNTAX_INTERVALS, 0, "a\\{,5\\}", REG_BADBR},
    {"a backslash interval above 32767", SYNTAX_INTERVALS, 0, "a\\{32768\\}", REG_BADBR},
    {"a backslash interval far above 32767 does not wrap", SYNTAX_INTERVALS, 0,
     "a\\{1,99999999999\\}", REG_BADBR},
    {"a backslash interval closed by something else", SYNTAX_INTERVALS, 0, "a\\{1\\x", REG_BADBR},
    {"a range whose end precedes its start, when that is an error", SYNTAX_EMPTY_RANGE_ERROR, 0,
     "[z-a]", REG_ERANGE},
    {"a range starting at a class", SYNTAX_CHAR_CLASSES, 0, "[[:alpha:]-z]", REG_ERANGE},
    {"a repetition with nothing before it, when that is an error", SYNTAX_OPS_NEED_OPERAND, 0,
     "*a", REG_BADRPT},
    {"an interval with nothing before it, when that is an error",
     braces | SYNTAX_OPS_NEED_OPERAND, 0, "{1}", REG_BADRPT},
    {"a repetition right after an open group", SYNTAX_OPS_NEED_OPERAND, 0, "\\(*a\\)",
     REG_BADRPT},
    {"a lead byte without its trail byte", 0, MB_KIND_SJIS, "a\x88", REG_EPREMATURE},
    {"a set ending in a lead byte", 0, MB_KIND_SJIS, "[a\x88", REG_EPREMATURE},
    {"a range whose end is cut off", 0, 0, "[a-", REG_EPREMATURE},
    {"a backslash interval cut off after its closing backslash", SYNTAX_INTERVALS, 0, "a\\{1\\",
     REG_EPREMATURE},
    {"a close without an open group", 0, 0, "a\\)", REG_ECLOSE},
    {"a plain close without an open group", SYNTAX_PLAIN_PARENS, 0, "a)", REG_ECLOSE},
};

TEST(CompileErrors, EachPatternGivesItsError) {
  for (const auto& row : error_cases) {
    program_fixture::multibyte_kind kind(row.kind);
    auto result = compile(row.pattern, row.syntax);
    EXPECT_EQ(result.result, row.error) << row.what << ": " << row.pattern;
    EXPECT_EQ(result.code, "") << row.what << ": a failed compile leaves no program";
  }
}

// The operator passed in then applies to the whole group, so its jumps have to span every literal
// byte, and the literal count sets the jump distance.
std::string group_of(std::size_t literal_bytes, const char* then) {
  return "\\(" + std::string(literal_bytes, 'a') + "\\)" + then;
}

// The program of a group holding n literal bytes: its group instructions and the literals.
std::size_t group_program_size(std::size_t n) { return 6 + n + 2 * ((n + 254) / 255); }

TEST(CompileErrors, AProgramPast65536BytesIsTooBig) {
  auto fits = compile(std::string(60000, 'a'), 0);
  EXPECT_EQ(fits.result, REG_OK);
  // 60000 literal bytes need 236 runs, which makes 60472 bytes and stays under the limit.
  EXPECT_EQ(fits.code.size(), 60000u + 2 * 236);

  // The compiler is called directly here because the test reads the record's length and capacity
  // after the failure. The record starts zeroed, without a buffer.
  quillpat::compiled_pattern record{};
  std::string pattern(70000, 'a');
  EXPECT_EQ(compile_program(pattern.data(), static_cast<std::int32_t>(pattern.size()), 0, &record),
            REG_ETOOBIG);
  EXPECT_EQ(record.code_length, 0u);
  // The failed compile resets the length but leaves the capacity at the full limit, so the record
  // still has to go through regfree.
  EXPECT_EQ(record.code_capacity, 65536u);
  regfree(&record);
}

TEST(CompileErrors, AForwardJumpPast32767BytesIsTooBig) {
  ASSERT_EQ(group_program_size(32505), 32767u);
  auto longest = compile(group_of(32505, "?"), 0);
  EXPECT_EQ(longest.result, REG_OK);
  // The displacement 32767 is 0x7FFF, stored low byte first, the largest that fits 16 bits signed.
  // One more literal byte makes the group 32768 bytes long.
  EXPECT_EQ(longest.code.substr(0, 3), "\x0E\xFF\x7F");
  EXPECT_EQ(compile(group_of(32506, "?"), 0).result, REG_ETOOBIG);
  // The alternation's fail jump reaches over the whole first alternative.
  EXPECT_EQ(compile(std::string(40000, 'a') + "\\|b", 0).result, REG_ETOOBIG);
}

TEST(CompileErrors, ABackwardJumpPast32768BytesIsTooBig) {
  // A star adds a jump of 3 bytes before the group and one after it, and the closing jump goes
  // back over all of it: 32762 + 6 = 32768. The forward jump covers only 32765 bytes, so with one
  // more literal byte it still fits and the error comes from the backward jump alone.
  ASSERT_EQ(group_program_size(32500), 32762u);
  auto longest = compile(group_of(32500, "*"), 0);
  // This has to stop the test on failure: a failed compile leaves empty code, and size() - 3 below
  // would wrap around and make substr throw.
  ASSERT_EQ(longest.result, REG_OK);
  // The explicit length of 3 is needed because the displacement, -32768 or 0x8000, has a zero low
  // byte that would end a plain string literal.
  EXPECT_EQ(longest.code.substr(longest.code.size() - 3), std::string("\x11\x00\x80", 3));
  EXPECT_EQ(compile(group_of(32501, "*"), 0).result, REG_ETOOBIG);
  // The jumps of a counted loop reach over its operand too.
  EXPECT_EQ(compile(group_of(40000, "\\{2,3\\}"), SYNTAX_INTERVALS).result, REG_ETOOBIG);
}

}  // namespace
