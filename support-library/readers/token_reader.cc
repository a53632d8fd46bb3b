// The token reader: splits a stream into tokens at runs of delimiter bytes, one token per call in
// a caller's growing buffer, or the whole stream at once into an array of separate copies.
#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "memory-and-numbers/checked_allocation_internal.h"
#include "quillcore.h"
#include "readers/reader_support.h"
#include "stream_buffer.h"

namespace quillcore {

namespace {

// Non-zero for each byte value that is a delimiter of the set last given; all zero (no
// delimiters) until a set is given.
unsigned char delimiter_table[256];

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

// A small set is also kept as its distinct bytes, each repeated in every byte of a word, so that
// a scan tests eight bytes at a time: words end at random lengths, and a byte-by-byte loop pays
// a mispredicted branch at nearly every token's end.
constexpr int most_word_delimiters = 4;
int word_delimiter_count = 0;  // 0: the set is empty or too large, and only the table is used
std::uint64_t word_delimiters[most_word_delimiters];

void use_delimiters(const char* delimiters) {
  if (delimiters == nullptr) return;
  if (remembered_delimiters != nullptr && same_text(remembered_delimiters, delimiters)) return;
  std::memset(delimiter_table, 0, sizeof delimiter_table);
  int distinct = 0;
  const char* end = delimiters;
  for (; *end != '\0'; ++end) {
    unsigned char byte = static_cast<unsigned char>(*end);
    if (delimiter_table[byte] != 0) continue;
    delimiter_table[byte] = 1;
    if (distinct < most_word_delimiters)
      word_delimiters[distinct] = 0x0101010101010101u * byte;
    ++distinct;
  }
  word_delimiter_count = distinct <= most_word_delimiters ? distinct : 0;
  remember_delimiters(delimiters, static_cast<std::size_t>(end - delimiters) + 1);
}

bool is_delimiter(int c) { return delimiter_table[c] != 0; }

constexpr std::uint64_t low_bits = 0x7F7F7F7F7F7F7F7Fu;
constexpr std::uint64_t high_bits = 0x8080808080808080u;

// The high bit of each byte of the eight at p that is a delimiter, exactly (no carry crosses a
// byte). Only while word_delimiter_count is not 0.
std::uint64_t delimiter_bits(const unsigned char* p) {
  std::uint64_t bytes;
  std::memcpy(&bytes, p, sizeof bytes);
  std::uint64_t found = 0;
  for (int i = 0; i < word_delimiter_count; ++i) {
    std::uint64_t v = bytes ^ word_delimiters[i];  // 0 where the byte is this delimiter
    found |= ~(((v & low_bits) + low_bits) | v) & high_bits;
  }
  return found;
}

constexpr bool words_scan = std::endian::native == std::endian::little;

// The first byte of [p, end) that is (want_delimiter) or is not a delimiter, or end.
[[gnu::always_inline]] inline const unsigned char* first_byte(const unsigned char* p,
                                                              const unsigned char* end,
                                                              bool want_delimiter) {
  // Tokens mostly follow a single delimiter, and sets of one byte are mostly lines.
  if (p != end && is_delimiter(*p) == want_delimiter) return p;
  if (words_scan && word_delimiter_count != 0) {
    if (want_delimiter && word_delimiter_count == 1) {
      const void* found = std::memchr(p, static_cast<int>(word_delimiters[0] & 0xFF),
                                      static_cast<std::size_t>(end - p));
      return found != nullptr ? static_cast<const unsigned char*>(found) : end;
    }
    for (; end - p >= 8; p += 8) {
      std::uint64_t bits = delimiter_bits(p);
      if (!want_delimiter) bits ^= high_bits;
      if (bits != 0) return p + std::countr_zero(bits) / 8;
    }
  }
  while (p != end && is_delimiter(*p) != want_delimiter) ++p;
  return p;
}

// As first_byte(p, end, true) for p before end and not a delimiter, with the usual sets of one
// and two bytes scanned by code of their own.
[[gnu::always_inline]] inline const unsigned char* first_delimiter_after(const unsigned char* p,
                                                                         const unsigned char* end) {
  if (words_scan && word_delimiter_count == 2) {
    const std::uint64_t one = word_delimiters[0], other = word_delimiters[1];
    for (; end - p >= 8; p += 8) {
      std::uint64_t bytes;
      std::memcpy(&bytes, p, sizeof bytes);
      std::uint64_t v = bytes ^ one, w = bytes ^ other;
      std::uint64_t bits = ~((((v & low_bits) + low_bits) | v) & (((w & low_bits) + low_bits) | w)) &
                           high_bits;
      if (bits != 0) return p + std::countr_zero(bits) / 8;
    }
  }
  return first_byte(p, end, true);
}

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
  const unsigned char* start = first_byte(ahead.next, ahead.end, false);
  const unsigned char* p = start == ahead.end ? start : first_delimiter_after(start, ahead.end);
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
