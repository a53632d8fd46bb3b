// The bytes a C library stream has already read ahead, so that a reader can take many of them
// at once instead of calling getc for each. Taking them is the same as reading them with getc.
#pragma once

#include <cstddef>
#include <cstdio>

namespace platform {

struct read_ahead {
  const unsigned char* next;  // the byte getc would return next
  const unsigned char* end;
};

// The bytes that getc would return next without reading from the file again; an empty range
// when there are none or the C library does not show them. The caller holds the stream's lock
// (flockfile) while it uses the range.
read_ahead buffered_input(std::FILE* stream);

// Marks the first count bytes of buffered_input(stream) as read. count is not more than the
// range holds.
void consume_buffered_input(std::FILE* stream, std::size_t count);

}  // namespace platform
