// Time zones for the targets that resolve local times: a fixed choice, so that a finding
// reproduces whatever zone the machine has, and a zone with daylight saving in each hemisphere.
#pragma once

#include <cstdlib>
#include <ctime>

namespace fuzzing {

inline constexpr const char* time_zones[] = {
    "UTC0", "EST5EDT,M3.2.0,M11.1.0", "CET-1CEST,M3.5.0,M10.5.0/3",
    "NZST-12NZDT,M9.5.0,M4.1.0/3", "<+0530>-5:30",
};

// Selects zone number choice (modulo their count); tzset runs only when it changes.
inline void use_time_zone(unsigned char choice) {
  static int current = -1;
  const int wanted = choice % (sizeof time_zones / sizeof time_zones[0]);
  if (wanted == current) return;
  setenv("TZ", time_zones[wanted], 1);
  tzset();
  current = wanted;
}

}  // namespace fuzzing
