// The stack limit of the running process, raised at start-up when the arguments could need it.
#include "stack_room.h"

#include <sys/resource.h>

namespace platform {

namespace {

// The argument space of a process is a quarter of its stack limit at start (2 MiB under the
// usual 8 MiB), and every nesting level of an expression costs the evaluator about 60 bytes of
// stack for 10 bytes of arguments; 64 MiB covers that with room to spare and stays well inside
// the gap the kernel leaves below the stack.
constexpr rlim_t wanted_stack_bytes = rlim_t{64} << 20;

// Each nesting level takes at least one argument, so the count bounds the depth. So few levels
// need well under 256 KiB of stack, sanitized builds included, which any usable limit gives:
// most runs have a handful of arguments, and asking costs two system calls at every start.
constexpr int arguments_any_stack_holds = 256;

}  // namespace

void reserve_stack_room(int argument_count) {
  if (argument_count >= 0 && argument_count <= arguments_any_stack_holds) return;
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0) return;
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted_stack_bytes) return;
  rlim_t wanted = wanted_stack_bytes;
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted) wanted = limit.rlim_max;
  if (wanted <= limit.rlim_cur) return;
  limit.rlim_cur = wanted;
  setrlimit(RLIMIT_STACK, &limit);
}

}  // namespace platform
