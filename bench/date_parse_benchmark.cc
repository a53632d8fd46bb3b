// get_date per call for a date with a numeric zone and for a weekday with a time, beside one
// mktime call of a similar local time in the same run: the floor of what a resolution needs,
// since get_date calls mktime once or twice and the rest is the lexer and the parser.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>

#include "quillcore.h"

namespace {

// Friday 2026-12-25 13:45:30 UTC.
constexpr quillcore::time_value reference = 1798206330;

void use_zone() {
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
}

void get_date_of(benchmark::State& state, const char* text) {
  use_zone();
  for (auto _ : state) {
    quillcore::time_value value = quillcore::get_date(text, &reference);
    benchmark::DoNotOptimize(value);
  }
}

void BM_get_date_numeric_zone(benchmark::State& state) {
  get_date_of(state, "2024-03-31 12:00:00 +0200");
}
BENCHMARK(BM_get_date_numeric_zone);

void BM_get_date_weekday_and_time(benchmark::State& state) {
  get_date_of(state, "next friday 10:30");
}
BENCHMARK(BM_get_date_weekday_and_time);

// Baseline: one mktime of a local time such as get_date builds.
void BM_mktime_once(benchmark::State& state) {
  use_zone();
  for (auto _ : state) {
    std::tm tm{};
    tm.tm_year = 124;
    tm.tm_mon = 2;
    tm.tm_mday = 31;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    benchmark::DoNotOptimize(&tm);
    quillcore::time_value value = quillcore::mktime(&tm);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_mktime_once);

}  // namespace

BENCHMARK_MAIN();
