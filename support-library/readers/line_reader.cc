// The line reader: reads up to and including a terminator byte into a caller's growing buffer,
// taking whole runs of the stream's read-ahead at once, with the same result and the same
// growth as reading it byte by byte with getc.
#include <climits>
#include <cstring>

#include "allocator.h"
#include "quillcore.h"
#include "readers/reader_support.h"
#include "stream_buffer.h"

namespace quillcore {

namespace {

// The buffer after growth, or null when it cannot grow (*lineptr and *n then stay as they are).
char* grow_line(char** lineptr, std::size_t* n, std::size_t offset) {
  std::size_t grown = readers::grown_line_size(*n);
  // The count of bytes stored from the offset must stay an int.
  if (grown == 0 || grown - offset - 1 > static_cast<std::size_t>(INT_MAX)) return nullptr;
  void* block = platform::reallocate(*lineptr, grown);
  if (block == nullptr) return nullptr;
  *lineptr = static_cast<char*>(block);
  *n = grown;
  return *lineptr;
}

}  // namespace

int getstr(char** lineptr, std::size_t* n, std::FILE* stream, int terminator,
           std::size_t offset) {
  if (lineptr == nullptr || n == nullptr || stream == nullptr) return -1;
  if (*lineptr == nullptr) {
    if (offset > readers::initial_line_size) return -1;
    void* block = platform::allocate(readers::initial_line_size);
    if (block == nullptr) return -1;
    *lineptr = static_cast<char*>(block);
    *n = readers::initial_line_size;
  } else if (offset > *n) {
    return -1;
  }

  const auto end_byte = static_cast<unsigned char>(terminator);
  char* buffer = *lineptr;
  std::size_t used = offset;  // bytes of the buffer in use: the offset and the bytes stored
  readers::stream_lock lock(stream);
  for (;;) {
    // A byte is stored without growth while at least 2 bytes are free before it, so up to
    // free - 1 bytes of the read-ahead can be taken at once.
    std::size_t free_bytes = *n - used;
    if (free_bytes >= 2) {
      platform::read_ahead ahead = platform::buffered_input(stream);
      if (ahead.next != nullptr) {
        std::size_t room = free_bytes - 1;
        std::size_t ready = static_cast<std::size_t>(ahead.end - ahead.next);
        std::size_t take = ready < room ? ready : room;
        const auto* found =
            static_cast<const unsigned char*>(std::memchr(ahead.next, end_byte, take));
        if (found != nullptr) take = static_cast<std::size_t>(found - ahead.next) + 1;
        std::memcpy(buffer + used, ahead.next, take);
        platform::consume_buffered_input(stream, take);
        used += take;
        if (found != nullptr) break;
        continue;
      }
    }
    int c = getc_unlocked(stream);
    if (free_bytes < 2) {
      // One byte is always kept for the terminating NUL.
      buffer = grow_line(lineptr, n, offset);
      if (buffer == nullptr) return -1;
    }
    // Only the end of the stream (or a failing read) ends the line: an error indicator left
    // from an earlier failure must not cost the byte just read.
    if (c == EOF) {
      if (used == 0) return -1;
      break;
    }
    buffer[used++] = static_cast<char>(c);
    if (static_cast<unsigned char>(c) == end_byte) break;
  }
  buffer[used] = '\0';
  return static_cast<int>(used - offset);
}

int getline(char** lineptr, std::size_t* n, std::FILE* stream) {
  return getstr(lineptr, n, stream, '\n', 0);
}

int getdelim(char** lineptr, std::size_t* n, int terminator, std::FILE* stream) {
  return getstr(lineptr, n, stream, terminator, 0);
}

}  // namespace quillcore
