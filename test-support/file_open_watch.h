// Which files a run opens in chosen directories, seen from outside through the kernel's
// inotify events: a test can show that a program did, or did not, read a file there.
#pragma once

#include <string>
#include <vector>

namespace test_support {

class file_open_watch {
 public:
  // Watches each directory (not its subdirectories) from now on; throws when one cannot be
  // watched.
  explicit file_open_watch(const std::vector<std::string>& directories);
  ~file_open_watch();
  file_open_watch(const file_open_watch&) = delete;
  file_open_watch& operator=(const file_open_watch&) = delete;

  // The files opened in the watched directories since the last call (or since the watch
  // began), as directory + "/" + name, in the order they were opened. A directory opened in a
  // watched one counts too.
  std::vector<std::string> opened();

 private:
  int fd_;
  std::vector<std::pair<int, std::string>> watches_;
};

}  // namespace test_support
