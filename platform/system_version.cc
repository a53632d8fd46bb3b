// The system version, fixed on this machine and replaceable for tests.
#include "system_version.h"

namespace platform {

namespace {

system_version current = {20, 45, 1};

}  // namespace

system_version running_system_version() { return current; }

system_version replace_system_version(system_version given) {
  system_version previous = current;
  current = given;
  return previous;
}

}  // namespace platform
