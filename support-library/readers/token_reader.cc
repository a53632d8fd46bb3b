// The token reader: splits a stream into tokens at runs of delimiter bytes, one token per call in
// a caller's growing buffer, or the whole stream at once into an array of separate copies.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "memory-and-numbers/checked_allocation_internal.h"
#include "quillcore.h"
#include "readers/delimiter_set.h"
#include "readers/reader_support.h"
#include "stream_buffer.h"

namespace quillcore {

namespace {

// A copy of the text the table was built from, so that a caller may free or reuse its own; null
// while nothing is remembered.
char* remembered_delimiters = nullptr;
std::size_t remembered_capacity = 0;

// read_token's result when memory ran out and the allocators returned (xmalloc_exit_failure 0).
constexpr int token_exhausted = -2;

void remember_delimiters(const char* delimiters, std::size_t size) {
  if (size > remembered_capacity) {
    void* grown = xrealloc(remembered_delimiters, size);
    if (grown == nullptr) {
      // The table is right for this set; without the copy the next set rebuilds it.
      std::free(remembered_delimiters);
      remembered_delimiters = nullptr;
      remembered_capacity = 0;
      return;
    }
    remembered_delimiters = static_cast<char*>(grown);
    remembered_capacity = size;
  }
  std::memcpy(remembered_delimiters, delimiters, size);
}

// Sets are a few bytes long and compared at every call, so the loop stays in line.
bool same_text(const char* a, const char* b) {
  for (; *a == *b; ++a, ++b)
    if (*a == '\0') return true;
  return false;
}

// The set last given; no delimiters until a set is given.
readers::delimiter_set delimiters_in_use;

void use_delimiters(const char* delimiters) {
  if (delimiters == nullptr) return;
  if (remembered_delimiters != nullptr && same_text(remembered_delimiters, delimiters)) return;
  const std::size_t length = delimiters_in_use.build(delimiters);
  remember_delimiters(delimiters, length + 1);
}

bool is_delimiter(int c) { return delimiters_in_use.holds(static_cast<unsigned char>(c)); }

// The bytes of a word up to length (0 to 8) as a mask, without a branch.
[[gnu::always_inline]] inline std::uint64_t low_bytes(std::size_t length) {
  std::uint64_t partial = (std::uint64_t{1} << (8 * (length & 7))) - 1;
  return length >= 8 ? ~std::uint64_t{0} : partial;
}

// Copies a token of up to 16 bytes, its length random, without a branch on it: the 16 bytes at
// `to` are read and written back with the token's bytes merged in, so those past the token keep
// their values. Both ranges hold at least 16 bytes.
[[gnu::always_inline]] inline void merge_short(char* to, const unsigned char* from,
                                               std::size_t length) {
  std::uint64_t source[2], target[2];
  std::memcpy(source, from, 16);
  std::memcpy(target, to, 16);
  const std::uint64_t first = low_bytes(length);
  const std::uint64_t second = low_bytes(length < 8 ? 0 : length - 8);
  target[0] = (source[0] & first) | (target[0] & ~first);
  target[1] = (source[1] & second) | (target[1] & ~second);
  std::memcpy(to, target, 16);
}

// The usual case in one pass over the read-ahead: the delimiters before a token, the token, and
// the delimiter that ends it are all there, and the token fits the buffer without growing it
// (the collecting loop would grow it only on reaching its size). Returns the token's length, or
// -1 with nothing consumed when the case is another.
int read_buffered_token(std::FILE* stream, tokenbuffer* tb) {
  platform::read_ahead ahead = platform::buffered_input(stream);
  if (ahead.next == nullptr) return -1;
  const unsigned char* start = delimiters_in_use.first_other(ahead.next, ahead.end);
  const unsigned char* p =
      start == ahead.end ? start : delimiters_in_use.first_after_token_byte(start, ahead.end);
  if (p == ahead.end) return -1;
  const std::size_t length = static_cast<std::size_t>(p - start);
  if (tb->size <= 0 || length >= static_cast<std::size_t>(tb->size)) return -1;
  if (length <= 16 && tb->size >= 16 && ahead.end - start >= 16)
    merge_short(tb->buffer, start, length);
  else
    std::memcpy(tb->buffer, start, length);
  tb->buffer[length] = '\0';
  platform::consume_buffered_input(stream, static_cast<std::size_t>(p + 1 - ahead.next));
  return static_cast<int>(length);
}

// Reads past a run of delimiters; returns the first byte after it (consumed), or EOF.
int skip_delimiters(std::FILE* stream) {
  for (;;) {
    platform::read_ahead ahead = platform::buffered_input(stream);
    if (ahead.next != nullptr) {
      const unsigned char* p = ahead.next;
      while (p != ahead.end && is_delimiter(*p)) ++p;
      if (p != ahead.end) {
        platform::consume_buffered_input(stream, static_cast<std::size_t>(p - ahead.next) + 1);
        return *p;
      }
      platform::consume_buffered_input(stream, static_cast<std::size_t>(p - ahead.next));
    }
    int c = getc_unlocked(stream);
    if (c == EOF || !is_delimiter(c)) return c;
  }
}

int read_token(std::FILE* stream, const char* delimiters, tokenbuffer* tb) {
  use_delimiters(delimiters);
  readers::stream_lock lock(stream);
  if (int length = read_buffered_token(stream, tb); length >= 0) return length;
  int c = skip_delimiters(stream);

  char* buffer = tb->buffer;
  int size = tb->size;
  int length = 0;
  int result;
  for (;;) {
    // c is the byte just read, not yet examined: the buffer grows before it is.
    if (length >= size) {
      int grown = readers::grown_token_size(size);
      void* block = nullptr;
      if (grown <= length)
        report_memory_exhausted();  // a token longer than an int can count
      else
        block = xrealloc(buffer, static_cast<std::size_t>(grown));
      if (block == nullptr) {
        result = token_exhausted;
        break;
      }
      buffer = static_cast<char*>(block);
      size = grown;
    }
    if (c == EOF || is_delimiter(c)) {
      result = c == EOF && length == 0 ? -1 : length;
      if (result >= 0) buffer[length] = '\0';
      break;
    }
    buffer[length++] = static_cast<char>(c);

    // The token bytes that follow in the read-ahead, as many as fit before the next growth,
    // in one copy; the byte after them becomes c.
    platform::read_ahead ahead = platform::buffered_input(stream);
    if (ahead.next != nullptr) {
      std::size_t ready = static_cast<std::size_t>(ahead.end - ahead.next);
      std::size_t limit = std::min(ready, static_cast<std::size_t>(size - length));
      std::size_t run = 0;
      while (run < limit && !is_delimiter(ahead.next[run])) ++run;
      std::memcpy(buffer + length, ahead.next, run);
      length += static_cast<int>(run);
      if (run < ready) {
        c = ahead.next[run];
        platform::consume_buffered_input(stream, run + 1);
        continue;
      }
      platform::consume_buffered_input(stream, run);
    }
    c = getc_unlocked(stream);
  }
  tb->buffer = buffer;
  tb->size = size;
  return result;
}

// A token array may hold at most one entry beyond the largest int, for its terminator.
constexpr std::size_t most_token_entries =
    std::min<std::size_t>(static_cast<std::size_t>(INT_MAX) + 1, SIZE_MAX / sizeof(char*));

}  // namespace

void init_tokenbuffer(tokenbuffer* tb) {
  tb->buffer = static_cast<char*>(xmalloc(readers::initial_token_size));
  // A null block (xmalloc_exit_failure 0) leaves a record that readtoken simply grows.
  tb->size = tb->buffer != nullptr ? readers::initial_token_size : 0;
}

int readtoken(std::FILE* stream, const char* delimiters, int delimiter_count, tokenbuffer* tb) {
  static_cast<void>(delimiter_count);  // the text's NUL ends the set
  int length = read_token(stream, delimiters, tb);
  return length == token_exhausted ? -1 : length;
}

int readtokens(std::FILE* stream, int expected, const char* delimiters, int delimiter_count,
               char*** tokens_out, int** lengths_out) {
  static_cast<void>(delimiter_count);
  std::size_t capacity = expected > 0 ? static_cast<std::size_t>(expected) + 1 : 64;
  char** tokens = nullptr;
  int* lengths = nullptr;
  tokenbuffer tb{0, nullptr};
  std::size_t count = 0;
  bool exhausted = false;
  if (capacity > most_token_entries) {
    report_memory_exhausted();
    exhausted = true;
  } else {
    // Each allocation only after the one before it succeeded: one failure, one message.
    tokens = static_cast<char**>(xmalloc(capacity * sizeof *tokens));
    if (tokens != nullptr) lengths = static_cast<int*>(xmalloc(capacity * sizeof *lengths));
    if (lengths != nullptr) init_tokenbuffer(&tb);
    exhausted = tb.buffer == nullptr;
  }
  while (!exhausted) {
    int length = read_token(stream, delimiters, &tb);
    delimiters = nullptr;  // the set is remembered from the first read
    if (count == capacity) {
      if (capacity == most_token_entries) {
        report_memory_exhausted();
        exhausted = true;
        break;
      }
      std::size_t grown = std::min(capacity * 2, most_token_entries);
      void* more_tokens = xrealloc(tokens, grown * sizeof *tokens);
      if (more_tokens != nullptr) tokens = static_cast<char**>(more_tokens);
      void* more_lengths = more_tokens != nullptr ? xrealloc(lengths, grown * sizeof *lengths)
                                                  : nullptr;
      if (more_lengths != nullptr) lengths = static_cast<int*>(more_lengths);
      if (more_tokens == nullptr || more_lengths == nullptr) {
        exhausted = true;
        break;
      }
      capacity = grown;
    }
    if (length == -1) break;
    char* copy = length == token_exhausted
                     ? nullptr
                     : static_cast<char*>(xmalloc(static_cast<std::size_t>(length) + 1));
    if (copy == nullptr) {
      exhausted = true;
      break;
    }
    std::memcpy(copy, tb.buffer, static_cast<std::size_t>(length) + 1);
    tokens[count] = copy;
    lengths[count] = length;
    ++count;
  }
  std::free(tb.buffer);

  if (exhausted) {
    for (std::size_t i = 0; i < count; ++i) std::free(tokens[i]);
    std::free(tokens);
    std::free(lengths);
    *tokens_out = nullptr;
    if (lengths_out != nullptr) *lengths_out = nullptr;
    return -1;
  }
  tokens[count] = nullptr;
  lengths[count] = -1;
  *tokens_out = tokens;
  if (lengths_out != nullptr)
    *lengths_out = lengths;
  else
    std::free(lengths);
  return static_cast<int>(count);
}

}  // namespace quillcore
