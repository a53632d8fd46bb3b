/*
 * Runs a test body in a child process and reports a failed check or an abnormal end there as a
 * failure in the parent, and sets the environment variables that such bodies start from.
 */
#include "fresh_process.h"

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include "child_process.h"

namespace quillmsg_test {

void in_fresh_process(const std::function<void()>& body) {
  const test_support::process_result result = test_support::run_in_child([&] {
    body();
    if (::testing::Test::HasFailure()) {
      // _exit does not flush stdio buffers, so without this the text of the failed checks could be
      // lost.
      std::fflush(stdout);
      _exit(1);
    }
  });
  if (!result.exited || result.status != 0) {
    ADD_FAILURE() << "in the child process:\n" << test_support::describe(result);
  }
}

void set_environment(std::initializer_list<variable> variables) {
  for (const variable& v : variables) {
    if (v.value == nullptr) {
      unsetenv(v.name);
    } else {
      setenv(v.name, v.value, 1);
    }
  }
}

void clear_locale_environment() {
  set_environment({{"LANGUAGE", nullptr},
                   {"LC_ALL", nullptr},
                   {"LC_MESSAGES", nullptr},
                   {"LC_XXX", nullptr},
                   {"LANG", nullptr},
                   {"FERRINLOCALEDIR", nullptr},
                   {"X11ROOT", nullptr}});
}

}  // namespace quillmsg_test
