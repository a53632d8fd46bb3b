// Patterns of 64 KiB built to be hard on the compiler: deep nesting, tens of thousands of
// groups, alternatives and repetitions, and an unterminated bracket. Each compiles or reports
// its error, without a crash and without recursion as deep as the pattern.
#include <gtest/gtest.h>

#include <string>

#include "program_fixture.h"

namespace {

using namespace quillpat;
using program_fixture::compile;

std::string repeated(const std::string& unit, std::size_t total_bytes) {
  std::string text;
  while (text.size() + unit.size() <= total_bytes) text += unit;
  return text;
}

constexpr std::size_t kib_64 = 64 * 1024;

struct pathological_case {
  const char* what;
  std::string pattern;
  std::uint32_t syntax;
  int result;
  std::uint32_t groups;  // re_nsub when it compiles
};

TEST(PathologicalPatterns, SixtyFourKibPatternsCompileOrReportTheirError) {
  const pathological_case cases[] = {
      // Only the first 255 groups get instructions, 3 bytes to open and 3 to close.
      {"32768 empty groups", repeated("()", kib_64), SYNTAX_POSIX_EXTENDED, REG_OK, 32768},
      {"32768 groups left open", repeated("\\(", kib_64), SYNTAX_POSIX_BASIC, REG_EPAREN, 0},
      {"groups nested 16384 deep", repeated("(", kib_64 / 4) + repeated(")", kib_64 / 4),
       SYNTAX_POSIX_EXTENDED, REG_OK, 16384},
      {"32768 alternatives need more than 65536 bytes", repeated("a|", kib_64),
       SYNTAX_POSIX_EXTENDED, REG_ETOOBIG, 0},
      {"32768 starred letters need more than 65536 bytes", repeated("a*", kib_64),
       SYNTAX_POSIX_EXTENDED, REG_ETOOBIG, 0},
      {"an unterminated bracket", "[" + std::string(kib_64 - 1, 'a'), SYNTAX_POSIX_EXTENDED,
       REG_EBRACK, 0},
      {"16384 intervals", repeated("a{1,2}", kib_64), SYNTAX_POSIX_EXTENDED, REG_ETOOBIG, 0},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    const auto result = compile(row.pattern, row.syntax);
    EXPECT_EQ(result.result, row.result);
    if (row.result == REG_OK) {
      EXPECT_EQ(result.re_nsub, row.groups);
    }
  }
}

}  // namespace
