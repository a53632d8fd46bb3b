// What the token and line readers share: their growth rules and the lock under which they take
// a stream's read-ahead directly instead of calling getc for every byte.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "stream_buffer.h"

namespace quillcore::readers {

inline constexpr int initial_token_size = 20;
inline constexpr std::size_t initial_line_size = 64;

// The size a token buffer of size bytes grows to, or -1 when that size does not fit an int (a
// token's length is an int).
constexpr int grown_token_size(int size) {
  long long grown = 3LL * (size / 2) + 3;
  return grown > INT_MAX ? -1 : static_cast<int>(grown);
}

// The size a line buffer of size bytes grows to, or 0 when that size cannot be represented.
constexpr std::size_t grown_line_size(std::size_t size) {
  if (size <= initial_line_size) return size + initial_line_size;
  if (size > SIZE_MAX / 2) return 0;
  return size * 2;
}

// Holds a stream's lock while a reader works on it, so that getc_unlocked and the read-ahead
// are safe; a process with a single thread needs none.
class stream_lock {
 public:
  explicit stream_lock(std::FILE* stream)
      : stream_(platform::stream_lock_needed() ? stream : nullptr) {
    if (stream_ != nullptr) flockfile(stream_);
  }
  ~stream_lock() {
    if (stream_ != nullptr) funlockfile(stream_);
  }
  stream_lock(const stream_lock&) = delete;
  stream_lock& operator=(const stream_lock&) = delete;

 private:
  std::FILE* stream_;
};

}  // namespace quillcore::readers
