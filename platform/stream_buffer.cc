// Read-ahead of the GNU C library's streams, which keep it in the public fields that its getc
// macros use; elsewhere the range is always empty and readers fall back to getc.
#include "stream_buffer.h"

namespace platform {

#if defined(__GLIBC__)

read_ahead buffered_input(std::FILE* stream) {
  const auto* next = reinterpret_cast<const unsigned char*>(stream->_IO_read_ptr);
  const auto* end = reinterpret_cast<const unsigned char*>(stream->_IO_read_end);
  if (next == nullptr || next >= end) return {nullptr, nullptr};
  return {next, end};
}

void consume_buffered_input(std::FILE* stream, std::size_t count) {
  stream->_IO_read_ptr += count;
}

#else

read_ahead buffered_input(std::FILE*) { return {nullptr, nullptr}; }

void consume_buffered_input(std::FILE*, std::size_t) {}

#endif

}  // namespace platform
