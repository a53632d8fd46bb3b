// The description of the running system, from the platform's version numbers and mode and from
// the HOSTNAME variable (there is no network naming).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "quillcore.h"
#include "system_version.h"

namespace quillcore {

namespace {

// Copies text into the whole field: NUL bytes after it, and at most capacity - 1 bytes of it.
template <std::size_t capacity>
void fill_field(char (&field)[capacity], const char* text) {
  std::size_t length = 0;
  while (length < capacity - 1 && text[length] != '\0') ++length;
  std::memcpy(field, text, length);
  std::memset(field + length, 0, capacity - length);
}

}  // namespace

int uname(utsname* record) {
  const char* host_name = std::getenv("HOSTNAME");
  platform::system_version system = platform::running_system_version();
  // The version byte divided by ten is at most 25 and the minor byte at most 255.
  char version[sizeof record->version];
  std::snprintf(version, sizeof version, "%d.%02d", system.major / 10, system.minor);

  fill_field(record->sysname, system.os2_mode != 0 || system.major > 9 ? "OS/2" : "MS-DOS");
  fill_field(record->nodename, host_name != nullptr ? host_name : "standalone");
  fill_field(record->release, system.major > 19 ? "2" : "1");
  fill_field(record->version, version);
  fill_field(record->machine, system.major > 19 ? "i386" : "i286");
  return 0;
}

}  // namespace quillcore
