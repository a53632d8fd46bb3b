// The running program's name as the C library recorded it at start-up.
#include "program_name.h"

#include <errno.h>

namespace platform {

const char* running_program_name() {
  const char* name = program_invocation_short_name;
  return name != nullptr ? name : "";
}

}  // namespace platform
