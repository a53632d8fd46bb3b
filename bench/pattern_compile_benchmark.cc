// Compile time per pattern byte for shapes of pattern at three sizes each: plain literals,
// letters mixed with classes, repetitions, intervals and groups, and bracket expressions with
// ranges and classes; and two shapes that a careless compiler makes quadratic, back-references
// behind many open groups and a set of thousands of double-byte characters. Without nested
// repetition compiling is linear, so the per-byte figure ("per_byte") stays flat across the
// sizes of a shape. The baseline copies the same bytes in a plain loop.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "pattern_internals.h"

namespace {

std::string repeated(const std::string& unit, std::size_t size) {
  std::string pattern;
  while (pattern.size() + unit.size() <= size) pattern += unit;
  return pattern;
}

std::string literal_pattern(std::size_t size) {
  std::string pattern;
  for (std::size_t i = 0; i < size; ++i) pattern += static_cast<char>('a' + i % 26);
  return pattern;
}

// Extended syntax: a unit of 26 bytes compiles to about 70 bytes of program.
std::string mixed_pattern(std::size_t size) {
  return repeated("ab[[:digit:]]*c{2,3}(de)+f?", size);
}

// Each set is compiled at full size and shortened at its end.
std::string bracket_pattern(std::size_t size) {
  return repeated("[a-z0-9_[:space:]][^A-F[:punct:]x-z]", size);
}

// A back-reference to a closed group behind a quarter of the pattern in open groups: telling
// whether the group is open must not walk the open groups again for each reference.
std::string backref_pattern(std::size_t size) {
  std::string opens(size / 4, '(');
  std::string closes(size / 4, ')');
  return "(a)" + opens + repeated("\\1", size / 2) + closes;
}

// One set of distinct double-byte characters in rising order (EUC), each one more range entry
// (a trail byte may have any value, ] included).
std::string double_byte_set_pattern(std::size_t size) {
  std::string pattern = "[";
  for (unsigned code = 0xB0A1; pattern.size() + 3 <= size; code += 2) {
    pattern += static_cast<char>(code >> 8);
    pattern += static_cast<char>(code & 0xFF);
  }
  return pattern + "]";
}

void report_per_byte(benchmark::State& state, std::size_t bytes) {
  state.counters["per_byte"] = benchmark::Counter(
      static_cast<double>(bytes), benchmark::Counter::kIsIterationInvariantRate |
                                      benchmark::Counter::kInvert);
  state.counters["pattern_bytes"] = static_cast<double>(bytes);
}

void compile_shape(benchmark::State& state, std::string (*shape)(std::size_t)) {
  std::string pattern = shape(static_cast<std::size_t>(state.range(0)));
  quillpat::compiled_pattern record{};
  for (auto _ : state) {
    int result = quillpat::compile_program(pattern.data(), static_cast<std::int32_t>(pattern.size()),
                                           quillpat::SYNTAX_POSIX_EXTENDED, &record);
    if (result != quillpat::REG_OK) {
      state.SkipWithError("the pattern does not compile");
      break;
    }
    benchmark::DoNotOptimize(record.code);
  }
  state.counters["program_bytes"] = static_cast<double>(record.code_length);
  report_per_byte(state, pattern.size());
  quillpat::regfree(&record);
}

void baseline_copy(benchmark::State& state) {
  std::string pattern = literal_pattern(static_cast<std::size_t>(state.range(0)));
  std::string copy(pattern.size(), '\0');
  for (auto _ : state) {
    for (std::size_t i = 0; i < pattern.size(); ++i) copy[i] = pattern[i];
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  report_per_byte(state, pattern.size());
}

void literals(benchmark::State& state) { compile_shape(state, literal_pattern); }
void mixed(benchmark::State& state) { compile_shape(state, mixed_pattern); }
void brackets(benchmark::State& state) { compile_shape(state, bracket_pattern); }
void backrefs(benchmark::State& state) { compile_shape(state, backref_pattern); }
void double_byte_set(benchmark::State& state) {
  quillpat::mbcinit(quillpat::MB_KIND_EUC);
  compile_shape(state, double_byte_set_pattern);
  quillpat::mbcinit(quillpat::MB_KIND_NONE);
}

BENCHMARK(baseline_copy)->Arg(6000)->Arg(20000)->Arg(60000);
BENCHMARK(literals)->Arg(6000)->Arg(20000)->Arg(60000);
BENCHMARK(mixed)->Arg(600)->Arg(2000)->Arg(6000);
BENCHMARK(brackets)->Arg(150)->Arg(500)->Arg(1500);
BENCHMARK(backrefs)->Arg(6000)->Arg(20000)->Arg(60000);
BENCHMARK(double_byte_set)->Arg(1500)->Arg(5000)->Arg(15000);

}  // namespace

BENCHMARK_MAIN();
