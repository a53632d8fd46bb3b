// Whether the process belongs to a group, and its supplementary group list.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include <unistd.h>

#include "quillcore.h"

namespace quillcore {

static_assert(std::is_same_v<gid_t, std::uint32_t>, "group IDs are passed to the system as is");

int group_member(std::uint32_t gid) {
  // Asked afresh each time: the process may have changed its IDs since the last call.
  if (gid == getgid()) return 1;
  if (gid == getegid()) return 1;
  return 0;
}

int getgroups(int count, std::uint32_t* list) {
  if (count != 0) return ::getgroups(count, list);
  // Counting: the list is fetched into a growing array until it fits. This system refuses an
  // array that is too small (EINVAL) rather than filling it, which means the same: grow.
  int length = 20;
  auto* groups = static_cast<std::uint32_t*>(xrealloc(nullptr, length * sizeof(std::uint32_t)));
  int result;
  for (;;) {
    result = ::getgroups(length, groups);
    bool too_small = result < 0 ? errno == EINVAL : result >= length;
    if (!too_small) break;
    length += 10;
    groups = static_cast<std::uint32_t*>(xrealloc(groups, length * sizeof(std::uint32_t)));
  }
  std::free(groups);
  return result;
}

int getugroups(int, std::uint32_t*, const char*, std::uint32_t) { return 0; }

}  // namespace quillcore
