// The C library's write behind a replaceable pointer, so that a test can stand in for a
// descriptor that no real file behaves like.
#include "descriptor_write.h"

#include <unistd.h>

namespace platform {

namespace {

ssize_t system_write(int fd, const void* buffer, std::size_t count) {
  return ::write(fd, buffer, count);
}

descriptor_writer current_writer = system_write;

}  // namespace

ssize_t write_descriptor(int fd, const void* buffer, std::size_t count) {
  return current_writer(fd, buffer, count);
}

descriptor_writer replace_descriptor_writer(descriptor_writer replacement) {
  descriptor_writer previous = current_writer;
  current_writer = replacement != nullptr ? replacement : system_write;
  return previous;
}

}  // namespace platform
