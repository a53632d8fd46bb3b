// Running code or a program in a child process and capturing what it did: its exit status,
// standard output and standard error, byte for byte.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace test_support {

struct process_result {
  bool exited = false;   // ended by exit; otherwise killed by `signal`
  int status = -1;       // exit status when `exited`
  int signal = 0;
  std::string out;
  std::string err;
};

// Runs body in a forked child whose standard input reads `input` and whose standard output and
// standard error are captured. The child exits with status 0 when body returns.
process_result run_in_child(const std::function<void()>& body, const std::string& input = "");

struct program_invocation {
  std::string path;                // file to execute
  std::vector<std::string> argv;   // entry 0 included
  std::vector<std::string> env;    // "NAME=value" entries: the whole environment
  std::string directory;           // working directory; empty keeps the current one
  std::string input;               // standard input
  std::function<void()> prepare;   // runs in the child just before the program starts, e.g. to
                                   // change its IDs or descriptors; empty does nothing
};

process_result run_program(const program_invocation& invocation);

// Shows a result in a failure message.
std::string describe(const process_result& result);

}  // namespace test_support
