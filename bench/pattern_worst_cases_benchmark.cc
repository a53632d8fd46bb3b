// Searches that a backtracking matcher answers in quadratic or worse time: a*b over 50,000 a's
// and a "c", (a*)*b over 2,700 a's and a "c", [^=]+=(.*) over a 20 KB line without "=", and
// three vowels joined by .* over a 9 KB line, each through regexec and re_search, with and
// without registers: with every fast path, with the automaton as the only one, and, as the
// baseline, with none (the matcher at every start, run once each: they take seconds).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "automaton.h"
#include "quillpat.h"

namespace {

struct worst_case {
  const char* name;
  const char* pattern;  // extended syntax
  std::string subject;
};

std::string words_line(std::size_t bytes, bool with_equals, unsigned seed) {
  std::mt19937 random(seed);
  std::string line;
  while (line.size() < bytes) {
    for (unsigned n = 1 + random() % 9; n > 0; --n)
      line += static_cast<char>('a' + random() % 26);
    line += with_equals && random() % 50 == 0 ? '=' : ' ';
  }
  line.resize(bytes);
  return line;
}

const worst_case* cases() {
  static const worst_case all[] = {
      {"a*b", "a*b", std::string(50000, 'a') + "c"},
      {"(a*)*b", "(a*)*b", std::string(2700, 'a') + "c"},
      {"[^=]+=(.*)", "[^=]+=(.*)", words_line(20000, false, 1)},
      {"vowels", "(a|e|i|o|u).*(a|e|i|o|u).*(a|e|i|o|u)", words_line(9000, false, 2)},
  };
  return all;
}
constexpr int case_count = 4;

enum class fast_paths { all, automaton_only, none };
const char* const fast_path_names[] = {"", "/automaton_only", "/matcher_only"};

struct fast_path_setting {
  explicit fast_path_setting(fast_paths which) {
    quillpat::disabled_fast_paths =
        which == fast_paths::all ? 0u
        : which == fast_paths::none
            ? unsigned{quillpat::FAST_PATH_ALL}
            : unsigned{quillpat::FAST_PATH_ALL} & ~unsigned{quillpat::FAST_PATH_AUTOMATON};
  }
  ~fast_path_setting() { quillpat::disabled_fast_paths = 0; }
};

void through_regexec(benchmark::State& state, int pattern_index, bool registers,
                     fast_paths which) {
  const worst_case& c = cases()[pattern_index];
  quillpat::regex_t re{};
  if (quillpat::regcomp(&re, c.pattern, quillpat::REG_EXTENDED) != 0) {
    state.SkipWithError("regcomp failed");
    return;
  }
  fast_path_setting setting(which);
  quillpat::regmatch_t matches[4];
  int result = 0;
  for (auto _ : state) {
    result = quillpat::regexec(&re, c.subject.c_str(), registers ? 4 : 0, matches, 0);
    benchmark::DoNotOptimize(result);
  }
  state.counters["matched"] = result == 0 ? 1 : 0;
  quillpat::regfree(&re);
}

void through_re_search(benchmark::State& state, int pattern_index, bool registers,
                       fast_paths which) {
  const worst_case& c = cases()[pattern_index];
  quillpat::compiled_pattern pattern{};
  unsigned char fastmap[256];
  pattern.fastmap = fastmap;
  quillpat::re_set_syntax(quillpat::SYNTAX_POSIX_EXTENDED);
  if (quillpat::re_compile_pattern(c.pattern, static_cast<std::int32_t>(std::strlen(c.pattern)),
                                   &pattern) != nullptr) {
    state.SkipWithError("re_compile_pattern failed");
    return;
  }
  fast_path_setting setting(which);
  quillpat::match_registers regs{};
  const auto size = static_cast<std::int32_t>(c.subject.size());
  std::int32_t result = 0;
  for (auto _ : state) {
    result = quillpat::re_search(&pattern, c.subject.data(), size, 0, size,
                                 registers ? &regs : nullptr);
    benchmark::DoNotOptimize(result);
  }
  state.counters["result"] = result;
  std::free(regs.starts);
  std::free(regs.ends);
  pattern.fastmap = nullptr;
  quillpat::regfree(&pattern);
}

// A caller that steps through a buffer, trying one start at a time (range 0), as a scanner
// does: each step costs what the matcher does at that start, not a look through the rest of the
// buffer for a byte that every match needs.
void stepping_through_a_buffer(benchmark::State& state) {
  const std::string buffer = words_line(200000, false, 3);
  quillpat::compiled_pattern pattern{};
  unsigned char fastmap[256];
  pattern.fastmap = fastmap;
  quillpat::re_set_syntax(quillpat::SYNTAX_POSIX_EXTENDED);
  const char* text = "[a-z]+-[0-9]";
  if (quillpat::re_compile_pattern(text, static_cast<std::int32_t>(std::strlen(text)), &pattern) !=
      nullptr) {
    state.SkipWithError("re_compile_pattern failed");
    return;
  }
  const auto size = static_cast<std::int32_t>(buffer.size());
  std::int32_t found = 0;
  for (auto _ : state) {
    for (std::int32_t start = 0; start < 2000; ++start) {
      found = quillpat::re_search(&pattern, buffer.data(), size, start, 0, nullptr);
      benchmark::DoNotOptimize(found);
    }
  }
  state.counters["result"] = found;
  pattern.fastmap = nullptr;
  quillpat::regfree(&pattern);
}

void register_all() {
  benchmark::RegisterBenchmark("re_search/2000_single_starts_of_200KB", stepping_through_a_buffer)
      ->Unit(benchmark::kMillisecond);
  for (int pattern_index = 0; pattern_index < case_count; ++pattern_index) {
    const std::string name = cases()[pattern_index].name;
    for (fast_paths which : {fast_paths::all, fast_paths::automaton_only, fast_paths::none}) {
      for (bool registers : {false, true}) {
        const std::string suffix = std::string(registers ? "/registers" : "/no_registers") +
                                   fast_path_names[static_cast<int>(which)];
        auto* a = benchmark::RegisterBenchmark(
            ("regexec/" + name + suffix).c_str(), [=](benchmark::State& state) {
              through_regexec(state, pattern_index, registers, which);
            });
        auto* b = benchmark::RegisterBenchmark(
            ("re_search/" + name + suffix).c_str(), [=](benchmark::State& state) {
              through_re_search(state, pattern_index, registers, which);
            });
        for (auto* run : {a, b}) {
          run->Unit(benchmark::kMillisecond);
          if (which == fast_paths::none) run->Iterations(1);
        }
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  register_all();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
