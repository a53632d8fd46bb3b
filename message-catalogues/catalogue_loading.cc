// _nl_load_domain: reads one catalogue file whole, accepts it in either byte order when every
// table, string and hash slot it names lies inside the file, and counts the accepted load.
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "quillmsg_internal.h"

namespace quillmsg {

namespace {

// The whole file at path, or null; its size goes to *size.
unsigned char* read_whole_file(const char* path, std::uint32_t* size) {
  struct stat status;
  const int fd = open_regular_file(path, &status);
  if (fd < 0) return nullptr;
  // Offsets are 32-bit words, so a larger file cannot be a catalogue.
  if (status.st_size < static_cast<off_t>(catalogue_header_size) ||
      status.st_size > static_cast<off_t>(UINT32_MAX)) {
    close(fd);
    return nullptr;
  }
  const std::size_t length = static_cast<std::size_t>(status.st_size);
  unsigned char* bytes = static_cast<unsigned char*>(std::malloc(length));
  if (bytes == nullptr) {
    close(fd);
    return nullptr;
  }
  std::size_t done = 0;
  while (done < length) {
    const ssize_t got = read(fd, bytes + done, length - done);
    if (got <= 0) {
      close(fd);
      std::free(bytes);
      return nullptr;
    }
    done += static_cast<std::size_t>(got);
  }
  close(fd);
  *size = static_cast<std::uint32_t>(length);
  return bytes;
}

// Whether count records of record_size bytes starting at offset lie inside size bytes.
bool table_fits(std::uint64_t offset, std::uint64_t count, std::uint64_t record_size,
                std::uint64_t size) {
  return offset <= size && count * record_size <= size - offset;
}

template <int swapped>
std::uint64_t string_end(const unsigned char* descriptor) {
  return std::uint64_t{catalogue_word(descriptor, swapped)} +
         catalogue_word(descriptor + 4, swapped);
}

// Whether every identifier and translation names a string that, with its NUL, lies in the
// file. This check touches every string of the file, so it is written for speed: the byte
// order is a template argument, and the two tables are walked together two descriptors at a
// time, with a single test of the four ends (their union lies below size when each does).
template <int swapped>
bool strings_fit(const unsigned char* bytes, std::uint32_t size, const unsigned char* ids,
                 const unsigned char* translations, std::uint32_t count) {
  auto outside = [size](std::uint64_t end) { return end >= size; };
  unsigned not_nul = 0;
  std::size_t i = 0;
  for (; i + 2 <= count; i += 2) {
    const std::uint64_t e0 = string_end<swapped>(ids + 8 * i);
    const std::uint64_t e1 = string_end<swapped>(ids + 8 * i + 8);
    const std::uint64_t e2 = string_end<swapped>(translations + 8 * i);
    const std::uint64_t e3 = string_end<swapped>(translations + 8 * i + 8);
    if (outside(e0 | e1 | e2 | e3) &&
        (outside(e0) || outside(e1) || outside(e2) || outside(e3))) {
      return false;
    }
    not_nul |= bytes[e0] | bytes[e1] | bytes[e2] | bytes[e3];
  }
  for (; i < count; ++i) {
    const std::uint64_t e0 = string_end<swapped>(ids + 8 * i);
    const std::uint64_t e2 = string_end<swapped>(translations + 8 * i);
    if (outside(e0) || outside(e2)) return false;
    not_nul |= bytes[e0] | bytes[e2];
  }
  return not_nul == 0;
}

// Four hash slots at once, in the reader's byte order; the compiler's vector types need no
// library and fall back to plain words where the machine has no vectors.
using word_vector = std::uint32_t __attribute__((vector_size(16)));
using byte_vector = unsigned char __attribute__((vector_size(16)));

template <int swapped>
word_vector load_words(const unsigned char* p) {
  byte_vector bytes;
  std::memcpy(&bytes, p, sizeof bytes);
  if constexpr (swapped != 0) {
    bytes = __builtin_shufflevector(bytes, bytes, 3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14,
                                    13, 12);
  }
  word_vector words;
  std::memcpy(&words, &bytes, sizeof words);
  return words;
}

// Whether no slot of the hash table names a pair beyond count.
template <int swapped>
bool slots_fit(const unsigned char* table, std::uint32_t slots, std::uint32_t count) {
  word_vector beyond = {0, 0, 0, 0};
  const word_vector limit = {count, count, count, count};
  std::size_t i = 0;
  for (; i + 4 <= slots; i += 4) {
    beyond |= reinterpret_cast<word_vector>(load_words<swapped>(table + 4 * i) > limit);
  }
  if ((beyond[0] | beyond[1] | beyond[2] | beyond[3]) != 0) return false;
  for (; i < slots; ++i) {
    if (catalogue_word(table + 4 * i, swapped) > count) return false;
  }
  return true;
}

template <int swapped>
bool tables_fit(const loaded_catalogue& c) {
  const std::uint64_t n = c.string_count;
  const auto ids_offset = static_cast<std::uint64_t>(c.ids - c.file_bytes);
  const auto translations_offset = static_cast<std::uint64_t>(c.translations - c.file_bytes);
  if (!table_fits(ids_offset, n, 8, c.file_size) ||
      !table_fits(translations_offset, n, 8, c.file_size) ||
      !strings_fit<swapped>(c.file_bytes, c.file_size, c.ids, c.translations, c.string_count)) {
    return false;
  }
  // A table of two slots or fewer is never searched, so only a larger one must be sound.
  if (c.hash_size <= 2) return true;
  const auto hash_offset = static_cast<std::uint64_t>(c.hash_table - c.file_bytes);
  return table_fits(hash_offset, c.hash_size, 4, c.file_size) &&
         slots_fit<swapped>(c.hash_table, c.hash_size, c.string_count);
}

// Whether every table of the catalogue lies inside its bytes and every hash slot that the
// search would read names a pair that exists.
bool tables_fit(const loaded_catalogue& c) {
  return c.swapped ? tables_fit<1>(c) : tables_fit<0>(c);
}

}  // namespace

void _nl_load_domain(catalogue_entry* entry) {
  entry->decided = 1;
  entry->catalogue = nullptr;
  if (entry->file_name == nullptr) return;

  std::uint32_t size = 0;
  unsigned char* bytes = read_whole_file(entry->file_name, &size);
  if (bytes == nullptr) return;

  const std::uint32_t magic = catalogue_word(bytes, 0);
  if (magic != catalogue_magic && magic != catalogue_magic_swapped) {
    std::free(bytes);
    return;
  }
  auto* catalogue = static_cast<loaded_catalogue*>(std::malloc(sizeof(loaded_catalogue)));
  if (catalogue == nullptr) {
    std::free(bytes);
    return;
  }
  const int swapped = magic != catalogue_magic;
  auto header_word = [&](int index) { return catalogue_word(bytes + 4 * index, swapped); };
  // A damaged offset must not even be formed into a pointer outside the buffer: it is clamped
  // here and the file is rejected below.
  auto at = [&](std::uint32_t offset) { return bytes + (offset <= size ? offset : size); };
  const bool offsets_in_file = header_word(3) <= size && header_word(4) <= size &&
                               (header_word(5) <= 2 || header_word(6) <= size);
  catalogue->file_bytes = bytes;
  catalogue->file_size = size;
  catalogue->swapped = swapped;
  catalogue->string_count = header_word(2);
  catalogue->ids = at(header_word(3));
  catalogue->translations = at(header_word(4));
  catalogue->hash_size = header_word(5);
  catalogue->hash_table = at(header_word(6));
  catalogue->details = nullptr;
  if (header_word(1) != 0 || !offsets_in_file || !tables_fit(*catalogue)) {
    std::free(catalogue);
    std::free(bytes);
    return;
  }
  entry->catalogue = catalogue;
  // Counted in unsigned arithmetic, so that the 32-bit counter wraps instead of overflowing.
  _nl_msg_cat_cntr = static_cast<std::int32_t>(static_cast<std::uint32_t>(_nl_msg_cat_cntr) + 1u);
}

}  // namespace quillmsg
