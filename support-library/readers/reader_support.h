// What the token and line readers share: their growth rules and byte-wise access to a locked
// stream that takes the stream's read-ahead directly instead of calling getc for every byte.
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
// are safe.
class stream_lock {
 public:
  explicit stream_lock(std::FILE* stream) : stream_(stream) { flockfile(stream_); }
  ~stream_lock() { funlockfile(stream_); }
  stream_lock(const stream_lock&) = delete;
  stream_lock& operator=(const stream_lock&) = delete;

 private:
  std::FILE* stream_;
};

// The bytes of a locked stream one by one, exactly as getc returns them (EOF at the end or on
// an error). What was taken from the read-ahead is given back to the stream on destruction.
class byte_source {
 public:
  explicit byte_source(std::FILE* stream) : stream_(stream) { load(); }
  ~byte_source() { give_back(); }
  byte_source(const byte_source&) = delete;
  byte_source& operator=(const byte_source&) = delete;

  int next() {
    if (next_ != end_) return *next_++;
    give_back();
    int c = getc_unlocked(stream_);
    load();
    return c;
  }

 private:
  void load() {
    platform::read_ahead ahead = platform::buffered_input(stream_);
    taken_from_ = next_ = ahead.next;
    end_ = ahead.end;
  }
  void give_back() {
    if (next_ != taken_from_)
      platform::consume_buffered_input(stream_, static_cast<std::size_t>(next_ - taken_from_));
    taken_from_ = next_;
  }

  std::FILE* stream_;
  const unsigned char* taken_from_;
  const unsigned char* next_;
  const unsigned char* end_;
};

}  // namespace quillcore::readers
