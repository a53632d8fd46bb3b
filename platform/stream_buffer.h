// The bytes a C library stream has already read ahead, so that a reader can take many of them
// at once instead of calling getc for each. Taking them is the same as reading them with getc.
// This machine's C library keeps them in the public fields of its streams that its getc macros
// use; with another C library the range is always empty and readers fall back to getc.
#pragma once

#include <cstddef>
#include <cstdio>

// uClibc defines __GLIBC__ too, but its streams have fields of other names.
#if defined(__GLIBC__) && !defined(__UCLIBC__)
#define QUILL_SEES_READ_AHEAD 1
#endif

#if defined(__GLIBC__) && __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#define QUILL_KNOWS_SINGLE_THREADED 1
#endif

namespace platform {

struct read_ahead {
  const unsigned char* next;  // the byte getc would return next; null when there is none
  const unsigned char* end;
};

// The bytes that getc would return next without reading from the file again; an empty range
// (both null) when there are none or the C library does not show them. The caller holds the
// stream's lock (flockfile) while it uses the range, when stream_lock_needed says so.
inline read_ahead buffered_input(std::FILE* stream) {
#if defined(QUILL_SEES_READ_AHEAD)
  const auto* next = reinterpret_cast<const unsigned char*>(stream->_IO_read_ptr);
  const auto* end = reinterpret_cast<const unsigned char*>(stream->_IO_read_end);
  if (next != nullptr && next < end) return {next, end};
#else
  static_cast<void>(stream);
#endif
  return {nullptr, nullptr};
}

// Whether a reader must take the stream's lock: not while the process has a single thread, the
// same test by which the C library's own getc skips it.
inline bool stream_lock_needed() {
#if defined(QUILL_KNOWS_SINGLE_THREADED)
  return __libc_single_threaded == 0;
#else
  return true;
#endif
}

// Marks the first count bytes of buffered_input(stream) as read. count is not more than the
// range holds.
inline void consume_buffered_input(std::FILE* stream, std::size_t count) {
#if defined(QUILL_SEES_READ_AHEAD)
  stream->_IO_read_ptr += count;
#else
  static_cast<void>(stream);
  static_cast<void>(count);
#endif
}

}  // namespace platform
