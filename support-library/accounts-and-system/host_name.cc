// The host name, which is the node name of the system description, and the canonical host
// name, which this platform cannot give.
#include <cerrno>
#include <cstring>

#include "quillcore.h"

namespace quillcore {

namespace {

constexpr int node_name_capacity = sizeof utsname{}.nodename;

// xgethostname doubles its buffer while the name does not fit; no node name comes near this.
constexpr int largest_host_name_buffer = 1 << 16;

}  // namespace

int gethostname(char* buffer, int length) {
  if (length < 0) {
    errno = EINVAL;
    return -1;
  }
  utsname system;
  if (uname(&system) == -1) return -1;
  if (length > node_name_capacity) {
    buffer[node_name_capacity] = '\0';
    length = node_name_capacity;
  }
  std::strncpy(buffer, system.nodename, static_cast<std::size_t>(length));
  return 0;
}

char* xgethostname() {
  int size = node_name_capacity + 2;
  char* buffer = static_cast<char*>(xmalloc(static_cast<std::size_t>(size)));
  for (;;) {
    if (buffer == nullptr) return nullptr;  // only with xmalloc_exit_failure 0
    errno = 0;
    buffer[size - 2] = '\0';
    int result = gethostname(buffer, size);
    if (result == 0 && buffer[size - 2] == '\0') return buffer;
    if (result != 0 && errno != 0 && errno != ENAMETOOLONG) error(1, errno, "gethostname");
    if (size >= largest_host_name_buffer) error(1, ENAMETOOLONG, "gethostname");
    size *= 2;
    buffer = static_cast<char*>(xrealloc(buffer, static_cast<std::size_t>(size)));
  }
}

char* canon_host(const char* name) {
  static_cast<void>(name);
  return nullptr;
}

}  // namespace quillcore
