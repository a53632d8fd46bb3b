// Running a scenario once for every allocation it makes, with that allocation failing: the test
// program that links this helper has malloc, calloc and realloc of its own, which count the
// requests of an armed scenario and answer the chosen ones with null. Everything the program
// links (the libraries' objects, the C library's strdup and fopen) allocates through them.
#pragma once

#include <functional>
#include <string>

#include "child_process.h"

namespace test_support {

enum class allocation_failure {
  once,          // the k-th request fails, later ones succeed
  from_then_on,  // the k-th request and every later one fail
};

struct failing_allocation {
  int k;  // 1 for the first request of the scenario; 0 when none fails
  allocation_failure mode;
  std::string describe() const;
};

struct failure_run {
  failing_allocation failure;
  process_result result;
  int requests = 0;  // allocations the scenario asked for, failed ones included
  bool leaked = false;  // the leak checker found a block that nothing reaches (sanitized builds)
};

// Runs prepare and then scenario in a child, with only the scenario's allocations counted and
// failing as failure says. Standard output and error are unbuffered in the child, so that what
// the scenario prints needs no allocation. A scenario that returns is checked for leaks.
failure_run run_with_failing_allocation(const std::function<void()>& prepare,
                                        const std::function<void()>& scenario,
                                        failing_allocation failure);

// Runs the scenario once with no failure (the first run given to check), then for every k from
// 1 to the number of requests that run made, in both modes. check sees each run.
void for_each_failing_allocation(const std::function<void()>& prepare,
                                 const std::function<void()>& scenario,
                                 const std::function<void(const failure_run&)>& check);

}  // namespace test_support
