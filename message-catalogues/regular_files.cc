// Opening the catalogue and alias files that the environment and the bindings name: only a
// regular file is read, and the open itself never waits (a FIFO without a writer would block
// it forever, a device may answer nothing).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "quillmsg_internal.h"

namespace quillmsg {

int open_regular_file(const char* path, struct stat* status) {
  // O_NONBLOCK changes nothing for a regular file, which is all that is read from here on.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (fstat(fd, status) != 0 || !S_ISREG(status->st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace quillmsg
