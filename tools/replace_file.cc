// A temporary file in the target's own directory, so that the final rename stays on one file
// system and is atomic; it gets the permissions an ordinary new file would get.
#include "replace_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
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

// The descriptor of this process that the link `path` stands for, when it is one of the
// system's descriptor links (/proc/self/fd/N, reached also through /dev/stdout or /dev/fd/N)
// and leads to the file that descriptor has open; -1 otherwise. Such a name means the
// descriptor itself: renaming over the file it has open would take the file away from under
// it (an appending shell redirection would lose what the file held), so the catalogue is
// written into the descriptor, as "-" writes into standard output.
int own_descriptor(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash < 3 || path.compare(slash - 3, 4, "/fd/") != 0)
    return -1;
  const std::string number = path.substr(slash + 1);
  if (number.empty() || number.size() > 9 ||
      number.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  struct statfs folder;
  if (statfs(path.substr(0, slash).c_str(), &folder) != 0 ||
      folder.f_type != PROC_SUPER_MAGIC)
    return -1;
  const int fd = std::stoi(number);
  struct stat named, open_file;
  if (stat(path.c_str(), &named) != 0 || fstat(fd, &open_file) != 0) return -1;
  if (named.st_dev != open_file.st_dev || named.st_ino != open_file.st_ino) return -1;
  return fd;
}

// The name a chain of symbolic links ends at, which need not exist yet; a relative link is
// read from the directory of the link. `descriptor` gets the descriptor that a link of the
// chain stands for (see own_descriptor), and the chain is followed no further.
bool follow_links(std::string& path, int& descriptor, std::string& error) {
  descriptor = -1;
  for (int followed = 0; followed <= link_limit; ++followed) {
    struct stat status;
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return true;
    descriptor = own_descriptor(path);
    if (descriptor >= 0) return true;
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
  int descriptor;
  if (!follow_links(target, descriptor, error)) return error;
  if (descriptor >= 0) return write_all(descriptor, bytes);
  // A file that exists but whose links lead to no name (an unlinked file behind a descriptor)
  // has no folder to put a temporary file in.
  if (target != path && stat(path.c_str(), &status) == 0 && stat(target.c_str(), &status) != 0)
    return write_in_place(path, bytes);
  return rename_into_place(target, bytes);
}

}  // namespace quill_catalogue
