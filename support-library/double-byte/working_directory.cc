// The current working directory in a block that grows until the path fits.
#include <cerrno>
#include <cstdlib>

#include <unistd.h>

#include "quillcore.h"

namespace quillcore {

// Retries getcwd in a growing heap block, which the caller must free; null reports any failure
// except a short buffer.
char* xgetcwd() {
  errno = 0;
  long path_max = pathconf("/", _PC_PATH_MAX);
  // When pathconf reports no limit or fails, 1024 + 2 gives a first try of 1026 bytes.
  std::size_t size = (path_max > 0 ? static_cast<std::size_t>(path_max) : 1024) + 2;
  auto* buffer = static_cast<char*>(xmalloc(size));
  if (buffer == nullptr) return nullptr;
  errno = 0;
  while (getcwd(buffer, size) == nullptr) {
    if (errno != ERANGE) {
      // std::free may change errno, so getcwd's reason is held across it.
      int failure = errno;
      std::free(buffer);
      errno = failure;
      return nullptr;
    }
    size += 32;
    auto* grown = static_cast<char*>(xrealloc(buffer, size));
    if (grown == nullptr) {
      std::free(buffer);
      return nullptr;
    }
    buffer = grown;
    errno = 0;
  }
  return buffer;
}

}  // namespace quillcore
