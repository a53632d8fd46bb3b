// Status, access and modification time of a named file.
#include "file_status.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "evaluator.h"
#include "quillcore.h"
#include "text_domain_binding.h"

namespace condition_evaluator {

namespace {

constexpr int euid_not_yet_obtained = -1;
constexpr int owner_shift = 6;
constexpr int group_shift = 3;

// Obtained at the first permission check and kept for the rest of the run.
int cached_euid = euid_not_yet_obtained;

}  // namespace

int file_status(const char* name, struct stat* status_out) {
  if (name[0] == '\0') {
    errno = ENOENT;
    return -1;
  }
  return stat(name, status_out) == 0 ? 0 : -1;
}

int file_access(const char* name, int mode) {
  struct stat status;
  if (file_status(name, &status) != 0) return -1;
  if (cached_euid == euid_not_yet_obtained) cached_euid = static_cast<int>(geteuid());
  unsigned wanted = static_cast<unsigned>(mode);
  // Only the first class that matches counts, even when a later one would grant the access.
  if (status.st_uid == static_cast<std::uint32_t>(cached_euid)) {
    wanted <<= owner_shift;
  } else {
    // The group list is allocated, and running out of memory shows a translated message.
    bind_text_domain_once();
    if (quillcore::group_member(status.st_gid)) wanted <<= group_shift;
  }
  return (status.st_mode & wanted) != 0 ? 0 : -1;
}

int file_mtime(const char* name, struct timespec* time_out) {
  struct stat status;
  if (file_status(name, &status) != 0) return 0;
  if (time_out != nullptr) *time_out = status.st_mtim;
  return 1;
}

}  // namespace condition_evaluator
