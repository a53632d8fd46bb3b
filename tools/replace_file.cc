// A temporary file in the target's own directory, so that the final rename stays on one file
// system and is atomic; it gets the permissions an ordinary new file would get.
#include "replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace quill_catalogue {

namespace {

// As many links as the system itself follows before it gives up with ELOOP.
constexpr int link_limit = 40;

mode_t new_file_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

std::string write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::strerror(n < 0 ? errno : EIO);
    done += static_cast<std::size_t>(n);
  }
  return {};
}

// The name a chain of symbolic links ends at, which need not exist yet; a relative link is
// read from the directory of the link.
bool follow_links(std::string& path, std::string& error) {
  for (int followed = 0; followed <= link_limit; ++followed) {
    struct stat status;
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return true;
    std::vector<char> target(static_cast<std::size_t>(status.st_size) + 256);
    ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length < 0) {
      error = std::strerror(errno);
      return false;
    }
    std::string next(target.data(), static_cast<std::size_t>(length));
    if (next.empty() || next.front() != '/') {
      std::size_t slash = path.rfind('/');
      if (slash != std::string::npos) next = path.substr(0, slash + 1) + next;
    }
    path = std::move(next);
  }
  error = std::strerror(ELOOP);
  return false;
}

std::string write_in_place(const std::string& path, const std::string& bytes) {
  int fd;
  do {
    fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::strerror(errno);
  std::string error = write_all(fd, bytes);
  if (close(fd) != 0 && error.empty()) error = std::strerror(errno);
  return error;
}

std::string rename_into_place(const std::string& path, const std::string& bytes) {
  std::string pattern = path + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) return std::strerror(errno);
  std::string error = write_all(fd, bytes);
  if (error.empty() && fchmod(fd, new_file_mode()) != 0) error = std::strerror(errno);
  if (close(fd) != 0 && error.empty()) error = std::strerror(errno);
  if (error.empty() && std::rename(name.data(), path.c_str()) != 0) error = std::strerror(errno);
  if (!error.empty()) unlink(name.data());
  return error;
}

}  // namespace

std::string replace_file(const std::string& path, const std::string& bytes) {
  // Asked through the name as given, so that the system's own links (/dev/stdout and the
  // descriptors under /proc, whose contents are no paths) lead where they lead.
  struct stat status;
  if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
    return write_in_place(path, bytes);
  std::string target = path;
  std::string error;
  if (!follow_links(target, error)) return error;
  // A file that exists but whose links lead to no name (an unlinked file behind a descriptor)
  // has no folder to put a temporary file in.
  if (target != path && stat(path.c_str(), &status) == 0 && stat(target.c_str(), &status) != 0)
    return write_in_place(path, bytes);
  return rename_into_place(target, bytes);
}

}  // namespace quill_catalogue
