/*
 * Runs localedef in a forked child and judges success by whether LC_CTYPE exists in the output
 * directory, not by the exit status, because localedef can exit nonzero over warnings and still
 * write the locale.
 */
#include "generated_locale.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace test_support {

std::string generate_locale(const std::string& directory, const std::string& name,
                            const std::string& charset) {
  const std::string output = directory + "/" + name + "." + charset;
  std::filesystem::create_directories(directory);
  const pid_t child = fork();
  if (child < 0) return "fork failed";
  if (child == 0) {
    // Warnings about the sources are no failure of the locale; quiet them.
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    execlp("localedef", "localedef", "-i", name.c_str(), "-f", charset.c_str(), output.c_str(),
           static_cast<char*>(nullptr));
    // Reached only when execlp fails. The parent takes 127 as a missing localedef; _exit skips the
    // exit handlers inherited from the parent.
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return "localedef is not installed";
  if (!std::filesystem::exists(output + "/LC_CTYPE")) {
    return "localedef could not make " + name + "." + charset +
           " (are the C library's locale sources, the package locales, installed?)";
  }
  return "";
}

}  // namespace test_support
