/*
 * Runs a function or a program in a forked child, with its standard streams redirected to
 * temporary files, and reports how it ended and what it wrote. run_in_child and run_program both
 * go through run_forked, differing only in the step the child carries out. The parent reads the
 * captured output only after the child has ended.
 */
#include "child_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace test_support {

namespace {

// Output goes to unlinked temporary files rather than pipes, so a child that writes a lot can
// never block on a parent that is still waiting for it.
int anonymous_file() {
  char name[] = "/tmp/quill-capture-XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  unlink(name);
  return fd;
}

// The descriptor shares its file offset with the child, which leaves it at the end of the output,
// hence the rewind. Closes `fd`, so the caller must not use it again.
std::string read_all(int fd) {
  std::string text;
  lseek(fd, 0, SEEK_SET);
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return text;
}

template <typename Child>
process_result run_forked(const std::string& input, Child child) {
  int in = anonymous_file();
  if (!input.empty() && write(in, input.data(), input.size()) != static_cast<ssize_t>(input.size()))
    throw std::runtime_error("cannot write child input");
  lseek(in, 0, SEEK_SET);
  int out = anonymous_file();
  int err = anonymous_file();
  // Text still buffered at the fork would be copied into the child and turn up in its captured
  // output too.
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    close(in);
    close(out);
    close(err);
    child();
    // _exit does not flush stdio buffers, so output from a returning child() would be lost without
    // this. Returning counts as exit status 0.
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(0);
  }
  close(in);
  int wait_status = 0;
  while (waitpid(pid, &wait_status, 0) < 0) {
  }
  process_result result;
  result.exited = WIFEXITED(wait_status);
  if (result.exited) result.status = WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) result.signal = WTERMSIG(wait_status);
  result.out = read_all(out);
  result.err = read_all(err);
  return result;
}

// The pointers refer into `texts`, which must stay alive and unchanged while the list is in use.
// The closing null is how execve finds the end.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> list;
  for (auto& text : texts) list.push_back(text.data());
  list.push_back(nullptr);
  return list;
}

}  // namespace

process_result run_in_child(const std::function<void()>& body, const std::string& input) {
  return run_forked(input, [&] { body(); });
}

process_result run_program(const program_invocation& invocation) {
  std::vector<std::string> argv = invocation.argv;
  std::vector<std::string> env = invocation.env;
  std::vector<char*> argv_list = pointers(argv);
  std::vector<char*> env_list = pointers(env);
  return run_forked(invocation.input, [&] {
    // Runs before execve, so a relative program path is resolved from the new directory. Status
    // 126 means the directory could not be entered; 127 means execve failed, as it returns only
    // then.
    if (!invocation.directory.empty() && chdir(invocation.directory.c_str()) != 0) _exit(126);
    if (invocation.prepare) invocation.prepare();
    execve(invocation.path.c_str(), argv_list.data(), env_list.data());
    _exit(127);
  });
}

std::string describe(const process_result& result) {
  std::string text = result.exited ? "exit status " + std::to_string(result.status)
                                   : "killed by signal " + std::to_string(result.signal);
  return text + "\nstdout: [" + result.out + "]\nstderr: [" + result.err + "]";
}

}  // namespace test_support
