// Standard output carries only the help and the version line, and both leave through exit
// without looking back; so the final flush is where a failed write shows up, and it must not
// be lost behind status 0.
#include "output_check.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "quillcore.h"

namespace condition_evaluator {

namespace {

void check_output() {
  errno = 0;
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return;
  const int reason = errno;
  quillcore::error(0, reason, "write error");
  // Already inside exit: leave at once rather than exit a second time.
  std::_Exit(1);
}

}  // namespace

void check_output_at_exit() { std::atexit(check_output); }

}  // namespace condition_evaluator
