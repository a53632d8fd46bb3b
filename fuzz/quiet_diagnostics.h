// Diagnostics that the code under test prints go to /dev/null: libFuzzer and the sanitizers
// keep writing their reports to the real standard error, which they hold on their own.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace fuzzing {

inline void silence_standard_error() {
  std::FILE* sink = std::fopen("/dev/null", "w");
  if (sink == nullptr) std::abort();
  stderr = sink;
}

}  // namespace fuzzing
