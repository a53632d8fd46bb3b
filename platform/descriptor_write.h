// Writing to a file descriptor: the C library's write, unless a test replaced it.
#pragma once

#include <cstddef>

#include <sys/types.h>

namespace platform {

// As write.
ssize_t write_descriptor(int fd, const void* buffer, std::size_t count);

using descriptor_writer = ssize_t (*)(int fd, const void* buffer, std::size_t count);

// Makes write_descriptor answer through replacement (null restores write) and returns the
// writer that was in place. For tests of descriptors that misbehave.
descriptor_writer replace_descriptor_writer(descriptor_writer replacement);

}  // namespace platform
