/*
 * Subscribes one nonblocking inotify descriptor to open events in the given directories and drains
 * its queue on request. The constructor pairs each watch descriptor with its directory's name, and
 * opened() uses those pairs to turn the kernel's bare file names into paths.
 */
#include "file_open_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace test_support {

file_open_watch::file_open_watch(const std::vector<std::string>& directories)
    : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (fd_ < 0) throw std::runtime_error("inotify_init1 failed");
  for (const std::string& directory : directories) {
    int watch = inotify_add_watch(fd_, directory.c_str(), IN_OPEN | IN_ONLYDIR);
    if (watch < 0) {
      // A constructor that throws gets no destructor call, so the descriptor has to be closed
      // here.
      close(fd_);
      throw std::runtime_error("cannot watch " + directory);
    }
    watches_.emplace_back(watch, directory);
  }
}

file_open_watch::~file_open_watch() { close(fd_); }

std::vector<std::string> file_open_watch::opened() {
  std::vector<std::string> files;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    ssize_t length = read(fd_, buffer, sizeof buffer);
    if (length <= 0) break;  // EAGAIN: every queued event has been read
    for (ssize_t at = 0; at < length;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof event;
      // Records vary in length: event.len counts the name with its padding NULs, so the next
      // header starts right after it.
      at += static_cast<ssize_t>(sizeof event + event.len);
      // An event without a name is the watched directory itself being opened (listed).
      if (event.len == 0 || (event.mask & IN_OPEN) == 0) continue;
      for (const auto& [watch, directory] : watches_)
        if (watch == event.wd) files.push_back(directory + "/" + name);
    }
  }
  return files;
}

}  // namespace test_support
