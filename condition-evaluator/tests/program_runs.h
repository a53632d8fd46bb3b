// Running the built program under a chosen entry 0, with a chosen environment and working
// directory, and the help text it is expected to print.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "child_process.h"

namespace program_tests {

// argv includes entry 0. Entry 0 "[" runs the "[" link, anything else the program file; the
// environment is exactly env. prepare, when given, runs in the child just before the program.
test_support::process_result run(const std::vector<std::string>& argv,
                                 const std::vector<std::string>& env = {},
                                 const std::string& directory = "",
                                 const std::function<void()>& prepare = {});

// The banner line written on standard error before the help.
std::string help_banner();
// The English help on standard output for the given entry 0.
std::string help_text(const std::string& invocation_name);

// What a run must give, byte for byte.
struct expected_run {
  int status;
  std::string out;
  std::string err;
};

// As run, with the program file given instead: "[" and "test" of another tree, or a copy.
test_support::process_result run_file(const std::string& file, const std::vector<std::string>& argv,
                                      const std::vector<std::string>& env = {},
                                      const std::string& directory = "",
                                      const std::function<void()>& prepare = {});

// A failure message for a row: the arguments and what the run gave.
std::string describe_run(const std::vector<std::string>& argv,
                         const test_support::process_result& result);

}  // namespace program_tests
