// quillcore's time functions against the C library in the same run: mktime of a local time
// beside one localtime_r of the same instant (the offset cache makes one conversion the usual
// cost of mktime), mktime of random instants over 30 years beside localtime_r of the same
// instants, and ferrin_strftime of "%Y-%m-%d %H:%M:%S" beside snprintf of the same
// fields. The zone is a rule string with daylight saving, set before the first measurement.
//   build/default/bin/time_functions_benchmark
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <vector>

#include "quillcore.h"

namespace {

constexpr const char* zone_rules = "CET-1CEST,M3.5.0,M10.5.0/3";

// 2026-07-15 14:07:09 local time, daylight saving in effect.
std::tm request() {
  std::tm tm{};
  tm.tm_year = 126;
  tm.tm_mon = 6;
  tm.tm_mday = 15;
  tm.tm_hour = 14;
  tm.tm_min = 7;
  tm.tm_sec = 9;
  tm.tm_isdst = -1;
  return tm;
}

void set_zone() {
  setenv("TZ", zone_rules, 1);
  tzset();
}

void BM_localtime_r(benchmark::State& state) {
  set_zone();
  std::tm tm = request();
  std::time_t t = quillcore::mktime(&tm);
  for (auto _ : state) {
    std::tm out;
    benchmark::DoNotOptimize(localtime_r(&t, &out));
    benchmark::ClobberMemory();
  }
}

void BM_mktime(benchmark::State& state) {
  set_zone();
  std::tm warm = request();
  quillcore::mktime(&warm);
  for (auto _ : state) {
    std::tm tm = request();
    benchmark::DoNotOptimize(quillcore::mktime(&tm));
    benchmark::ClobberMemory();
  }
}

// Successive minutes of one day, as a program that resolves many stamps would ask.
void BM_mktime_successive(benchmark::State& state) {
  set_zone();
  int minute = 0;
  for (auto _ : state) {
    std::tm tm = request();
    tm.tm_min = minute;
    minute = minute == 59 ? 0 : minute + 1;
    benchmark::DoNotOptimize(quillcore::mktime(&tm));
    benchmark::ClobberMemory();
  }
}

// Random instants of 1995 to 2025, in winter and in summer alike, and their local times.
struct random_instants {
  std::vector<std::time_t> values;
  std::vector<std::tm> local;
  random_instants() {
    set_zone();
    std::mt19937 generator(20270104);
    std::uniform_int_distribution<std::time_t> instants(788918400, 1735689600);
    for (int i = 0; i < 4096; ++i) {
      std::time_t value = instants(generator);
      std::tm tm;
      localtime_r(&value, &tm);
      tm.tm_isdst = -1;
      values.push_back(value);
      local.push_back(tm);
    }
  }
};

const random_instants& instants() {
  static const random_instants made;
  return made;
}

void BM_localtime_r_random(benchmark::State& state) {
  const random_instants& all = instants();
  std::size_t i = 0;
  for (auto _ : state) {
    std::tm out;
    benchmark::DoNotOptimize(localtime_r(&all.values[i], &out));
    benchmark::ClobberMemory();
    i = (i + 1) % all.values.size();
  }
}

void BM_mktime_random(benchmark::State& state) {
  const random_instants& all = instants();
  std::size_t i = 0;
  for (auto _ : state) {
    std::tm tm = all.local[i];
    benchmark::DoNotOptimize(quillcore::mktime(&tm));
    benchmark::ClobberMemory();
    i = (i + 1) % all.local.size();
  }
}

void BM_snprintf_fields(benchmark::State& state) {
  std::tm tm = request();
  char buffer[64];
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d",
                                           tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                                           tm.tm_hour, tm.tm_min, tm.tm_sec));
    benchmark::ClobberMemory();
  }
}

void BM_ferrin_strftime(benchmark::State& state) {
  std::tm tm = request();
  char buffer[64];
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        quillcore::ferrin_strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &tm));
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK(BM_localtime_r);
BENCHMARK(BM_mktime);
BENCHMARK(BM_mktime_successive);
BENCHMARK(BM_localtime_r_random);
BENCHMARK(BM_mktime_random);
BENCHMARK(BM_snprintf_fields);
BENCHMARK(BM_ferrin_strftime);
BENCHMARK_MAIN();
