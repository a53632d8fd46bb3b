// Writing a whole buffer to a descriptor, through interruptions and short writes.
#include <cerrno>

#include "descriptor_write.h"
#include "quillcore.h"

namespace quillcore {

int full_write(int fd, const char* buf, unsigned len) {
  // Counted unsigned: a request beyond the int range wraps to the int result instead of
  // overflowing.
  unsigned total = 0;
  while (len != 0) {
    ssize_t written = platform::write_descriptor(fd, buf, len);
    if (written < 0) {
      if (errno == EINTR) continue;
      return static_cast<int>(written);
    }
    if (written == 0) {
      // A descriptor that accepts nothing would be asked again forever.
      errno = ENOSPC;
      return -1;
    }
    total += static_cast<unsigned>(written);
    buf += written;
    len -= static_cast<unsigned>(written);
  }
  return static_cast<int>(total);
}

}  // namespace quillcore
