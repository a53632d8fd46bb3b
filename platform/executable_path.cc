// The running executable through the kernel's link /proc/self/exe, which names the file that
// was executed whatever entry 0 says and wherever the program was started from.
#include "executable_path.h"

#include <unistd.h>

#include <cstdlib>

namespace platform {

char* running_executable_path() {
  std::size_t room = 256;
  for (;;) {
    char* path = static_cast<char*>(std::malloc(room));
    if (path == nullptr) return nullptr;
    ssize_t length = readlink("/proc/self/exe", path, room);
    if (length < 0) {
      std::free(path);
      return nullptr;
    }
    // readlink does not say whether it cut the name short: only a name with room to spare
    // is known to be whole.
    if (static_cast<std::size_t>(length) < room) {
      path[length] = '\0';
      if (path[0] == '/') return path;
      std::free(path);
      return nullptr;
    }
    std::free(path);
    room *= 2;
  }
}

}  // namespace platform
