// A second index of a loaded catalogue's identifiers, made by the library from the file's own
// hash table once the catalogue is searched often, and searched in its place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "quillmsg_internal.h"

namespace quillmsg {

// The hash of the library's own indexes, of length bytes at p: eight bytes a step, where the
// file's hash takes one (the bytes after the last whole word one by one).
inline std::uint32_t index_hash(const unsigned char* p, std::size_t length) {
  constexpr std::uint64_t multiplier = 0x9E3779B97F4A7C15u;
  std::uint64_t hash = length * multiplier;
  for (; length >= 8; p += 8, length -= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    hash = (hash ^ word) * multiplier;
    hash ^= hash >> 29;
  }
  std::uint64_t tail = 0;
  for (std::size_t i = 0; i < length; ++i) tail |= std::uint64_t{p[i]} << (8 * i);
  hash = (hash ^ tail) * multiplier;
  return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

// The file's own search of a catalogue's hash table; when probes is not null, the number of
// the table's slots it read is added to it.
using file_table_search = const char* (*)(const loaded_catalogue& c, const char* identifier,
                                          std::uint64_t* probes);

// What search(c, identifier) gives, found through the catalogue's index once it has one: the
// file's hash adds one byte at a time, each step waiting on the last, and costs more than the
// rest of a lookup, and a text that is not there takes several probes of the file's table. The
// index is made from search's own answer for every identifier of the file, after some
// searches of the catalogue (a program that looks up a message or two never pays for it), and
// never when memory is short or the table is too damaged to be read in a few probes for each
// identifier (a table that finds nothing quickly would make the index cost one probe of every
// slot for every identifier).
const char* search_through_index(const loaded_catalogue& c, const char* identifier,
                                 file_table_search search);

}  // namespace quillmsg
