// Running out of memory while compiling and searching: whichever allocation fails, once or from
// then on, the compile reports "Memory exhausted" with an empty program, or gives the same
// program as with memory to spare; a failure leaves nothing behind that makes the next compile
// fail; a search gives -2 or the same match; regcomp gives REG_ESPACE or works. Nothing leaks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "failing_allocations.h"
#include "quillpat.h"

namespace {

using test_support::allocation_failure;
using test_support::failure_run;

struct compile_case {
  std::uint32_t syntax;
  std::string pattern;
};

// Patterns that grow the program past its first block and the group stack past its first size.
const std::vector<compile_case>& cases() {
  static const std::vector<compile_case> list = [] {
    std::string many_groups;
    for (int i = 0; i < 40; ++i) many_groups += "(a|b[[:digit:]x-z]*)";
    return std::vector<compile_case>{
        {quillpat::SYNTAX_POSIX_EXTENDED, many_groups},
        {quillpat::SYNTAX_POSIX_BASIC, "\\(a*\\)*b\\{2,5\\}[^[:space:]]\\1"},
        {quillpat::SYNTAX_POSIX_EXTENDED, std::string(3000, 'x') + "+"},
    };
  }();
  return list;
}

// One line per compile: "ok LENGTH HASH" or the error's message, with no allocation of its own.
void compile_each() {
  for (const compile_case& each : cases()) {
    quillpat::compiled_pattern compiled{};
    quillpat::re_set_syntax(each.syntax);
    const char* error = quillpat::re_compile_pattern(
        each.pattern.data(), static_cast<std::int32_t>(each.pattern.size()), &compiled);
    if (error != nullptr) {
      std::printf("%s %u\n", error, compiled.code_length);
    } else {
      std::uint32_t hash = 0;
      for (std::uint32_t i = 0; i < compiled.code_length; ++i) hash = hash * 31 + compiled.code[i];
      std::printf("ok %u %u\n", compiled.code_length, hash);
    }
    quillpat::regfree(&compiled);
  }
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

TEST(AllocationFailure, CompilingReportsMemoryExhaustedOrGivesTheSameProgram) {
  char message[64];
  quillpat::regerror(quillpat::REG_ESPACE, nullptr, message, sizeof message);
  const std::string exhausted = std::string(message) + " 0";
  std::vector<std::string> programs;
  int runs = 0;
  // The list is made before the scenario, so that its own allocations are not counted.
  auto prepare = [] { cases(); };
  test_support::for_each_failing_allocation(prepare, compile_each, [&](const failure_run& run) {
    SCOPED_TRACE(run.failure.describe());
    ++runs;
    ASSERT_TRUE(run.result.exited) << test_support::describe(run.result);
    EXPECT_EQ(run.result.status, 0);
    EXPECT_FALSE(run.leaked) << run.result.err;
    const std::vector<std::string> lines = lines_of(run.result.out);
    ASSERT_EQ(lines.size(), cases().size()) << run.result.out;
    if (run.failure.k == 0) {
      programs = lines;
      for (const std::string& line : lines) EXPECT_EQ(line.substr(0, 3), "ok ");
      return;
    }
    // Every compile allocates: the one that meets the failing request fails, and with the
    // failure kept every later one too; the others give their program.
    std::size_t first_failed = 0;
    while (first_failed < lines.size() && lines[first_failed] != exhausted) ++first_failed;
    ASSERT_LT(first_failed, lines.size()) << run.result.out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const bool fails = i == first_failed ||
                         (i > first_failed && run.failure.mode == allocation_failure::from_then_on);
      EXPECT_EQ(lines[i], fails ? exhausted : programs[i]) << "compile " << i;
    }
  });
  EXPECT_GT(runs, 6);
}

// Searches that compute the fastmap, run the matcher over many positions and allocate their
// registers (ARRAYS_NONE), for few groups and for more than the 30 first slots, over a short
// subject and one that takes the automaton; then the POSIX
// entry points with a char_map. One line per step.
// Made before any scenario runs, so that their allocations are not counted.
const std::string search_subject = std::string(200, 'a') + "xyz" + std::string(50, 'b') + "c";
const std::string many_groups = std::string(40, '(') + "z" + std::string(40, ')');
// Long enough for the searcher to build its automaton, whose blocks may fail too.
const std::string long_subject = std::string(1500, 'a') + "xyzbbc";

void search_each() {
  const std::string& subject = search_subject;
  quillpat::re_set_syntax(quillpat::SYNTAX_POSIX_EXTENDED);
  for (const char* text : {"(a|b)*(x|y)+z(b*|q)c", many_groups.c_str()}) {
    // A new pattern allocates new registers (ARRAYS_NONE): those of the last one are freed.
    quillpat::match_registers regs{};
    quillpat::compiled_pattern pattern{};
    pattern.fastmap = static_cast<unsigned char*>(std::malloc(256));
    const auto length = static_cast<std::int32_t>(std::strlen(text));
    const char* error = quillpat::re_compile_pattern(text, length, &pattern);
    if (error != nullptr) {
      std::printf("compile %s\ncompile %s\n", error, error);
    } else {
      for (const std::string* searched : {&subject, &long_subject}) {
        const auto size = static_cast<std::int32_t>(searched->size());
        const std::int32_t found =
            quillpat::re_search(&pattern, searched->data(), size, 0, size, &regs);
        if (found >= 0)
          std::printf("search %d, %d-%d\n", found, regs.starts[0], regs.ends[0]);
        else
          std::printf("search %d\n", found);
      }
    }
    quillpat::regfree(&pattern);
    std::free(regs.starts);
    std::free(regs.ends);
  }
  quillpat::regex_t posix{};
  const int code =
      quillpat::regcomp(&posix, "^(a+)(b|c)*$", quillpat::REG_EXTENDED | quillpat::REG_ICASE);
  quillpat::regmatch_t match[3];
  const int result = code == 0 ? quillpat::regexec(&posix, "AAbcB", 3, match, 0) : -1;
  std::printf("regcomp %d, regexec %d\n", code, result);
  quillpat::regfree(&posix);
}

TEST(AllocationFailure, SearchingGivesMinusTwoOrTheSameMatch) {
  char message[64];
  quillpat::regerror(quillpat::REG_ESPACE, nullptr, message, sizeof message);
  // regexec reports its own failures as REG_ESPACE, never as an answer.
  const std::vector<std::string> failed = {
      std::string("compile ") + message, "search -2",
      "regcomp " + std::to_string(quillpat::REG_ESPACE) + ", regexec -1",
      "regcomp 0, regexec " + std::to_string(quillpat::REG_ESPACE)};
  std::vector<std::string> complete;
  int runs = 0;
  test_support::for_each_failing_allocation([] {}, search_each, [&](const failure_run& run) {
    SCOPED_TRACE(run.failure.describe());
    ++runs;
    ASSERT_TRUE(run.result.exited) << test_support::describe(run.result);
    EXPECT_EQ(run.result.status, 0);
    EXPECT_FALSE(run.leaked) << run.result.err;
    const std::vector<std::string> lines = lines_of(run.result.out);
    if (run.failure.k == 0) {
      complete = lines;
      ASSERT_EQ(lines.size(), 5u);
      EXPECT_EQ(lines[4], "regcomp 0, regexec 0");
      return;
    }
    ASSERT_EQ(lines.size(), complete.size()) << run.result.out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i] == complete[i]) continue;
      bool documented = false;
      for (const std::string& failure : failed) documented = documented || lines[i] == failure;
      EXPECT_TRUE(documented) << lines[i];
    }
  });
  EXPECT_GT(runs, 6);
}

}  // namespace
