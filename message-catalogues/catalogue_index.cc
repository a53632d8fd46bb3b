// The index of a catalogue that is searched often: its identifiers under a hash that takes
// eight bytes a step, each with the answer that the file's own table gives for it, so that
// every answer, a damaged table's included, stays the file search's.
#include "catalogue_index.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace quillmsg {

namespace {

// Searches of one catalogue before its index is made: enough that making it (one search of
// the file per identifier) is paid back soon.
constexpr std::uint32_t searches_before_index = 32;

// No offset inside a file, whose size is a 32-bit count.
constexpr std::uint32_t no_answer = 0xFFFFFFFFu;

// The identifier's place and length are kept in the slot itself, so that a search reads the
// slot and the text and nothing between them.
struct index_slot {
  std::uint32_t hash;
  std::uint32_t length;
  std::uint32_t text;    // where in the file the identifier lies; 0 (the header) for an empty slot
  std::uint32_t answer;  // where in the file the answer lies, or no_answer
};

struct catalogue_index {
  const loaded_catalogue* catalogue;
  std::uint32_t searches;
  bool failed;         // memory ran short, or the file cannot be indexed: its table serves
  std::uint32_t mask;  // slots - 1, a power of two less one; slots null until made
  index_slot* slots;
  catalogue_index* next;
};

// The indexes of the catalogues searched, for as long as _nl_msg_cat_cntr keeps the value it
// had when they were begun. A catalogue's record is known by its address, and a record that its
// owner released may be followed by another at the same address; but a record only comes into
// use through a load, which moves the counter, so a moved counter drops every index.
catalogue_index* indexes = nullptr;
std::int32_t indexes_counter = 0;

void drop_indexes() {
  while (indexes != nullptr) {
    catalogue_index* next = indexes->next;
    std::free(indexes->slots);
    std::free(indexes);
    indexes = next;
  }
}

catalogue_index* index_record(const loaded_catalogue& c) {
  if (indexes_counter != _nl_msg_cat_cntr) {
    drop_indexes();
    indexes_counter = _nl_msg_cat_cntr;
  }
  for (catalogue_index* index = indexes; index != nullptr; index = index->next) {
    if (index->catalogue == &c) return index;
  }
  auto* index = static_cast<catalogue_index*>(std::calloc(1, sizeof(catalogue_index)));
  if (index == nullptr) return nullptr;
  index->catalogue = &c;
  index->next = indexes;
  indexes = index;
  return index;
}

std::uint64_t word_at(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// A hash of length bytes at p, eight at a time (the bytes after the last whole word one by one).
std::uint32_t index_hash(const unsigned char* p, std::size_t length) {
  constexpr std::uint64_t multiplier = 0x9E3779B97F4A7C15u;
  std::uint64_t hash = length * multiplier;
  for (; length >= 8; p += 8, length -= 8) {
    hash = (hash ^ word_at(p)) * multiplier;
    hash ^= hash >> 29;
  }
  std::uint64_t tail = 0;
  for (std::size_t i = 0; i < length; ++i) tail |= std::uint64_t{p[i]} << (8 * i);
  hash = (hash ^ tail) * multiplier;
  return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

struct descriptor {
  std::uint32_t length;
  std::uint32_t offset;
};

descriptor descriptor_at(const loaded_catalogue& c, const unsigned char* table,
                         std::uint32_t index) {
  const unsigned char* at = table + 8 * static_cast<std::size_t>(index);
  return {catalogue_word(at, c.swapped), catalogue_word(at + 4, c.swapped)};
}

bool spells(const loaded_catalogue& c, const index_slot& slot, std::uint32_t hash,
            const unsigned char* text, std::size_t length) {
  return slot.hash == hash && slot.length == length &&
         std::memcmp(c.file_bytes + slot.text, text, length) == 0;
}

// Enters every identifier that a text can spell (one with a NUL inside cannot) once, with the
// file search's answer for it.
bool make_index(catalogue_index& index, const loaded_catalogue& c, file_table_search search) {
  std::uint64_t slots = 16;
  while (slots < 2 * static_cast<std::uint64_t>(c.string_count)) slots *= 2;
  if (slots > 0xFFFFFFFFu || slots > SIZE_MAX / sizeof(index_slot)) return false;
  auto* table = static_cast<index_slot*>(std::calloc(slots, sizeof(index_slot)));
  if (table == nullptr) return false;
  const auto mask = static_cast<std::uint32_t>(slots - 1);
  for (std::uint32_t i = 0; i < c.string_count; ++i) {
    const descriptor id = descriptor_at(c, c.ids, i);
    const unsigned char* text = c.file_bytes + id.offset;
    if (std::strlen(reinterpret_cast<const char*>(text)) != id.length) continue;
    if (id.offset == 0) {
      // A damaged file's identifier made of the header's first bytes: the place that marks an
      // empty slot cannot also name it, so this catalogue keeps the file's table.
      std::free(table);
      return false;
    }
    const std::uint32_t hash = index_hash(text, id.length);
    std::uint32_t at = hash & mask;
    bool entered = false;
    for (; table[at].text != 0 && !entered; at = (at + 1) & mask) {
      entered = spells(c, table[at], hash, text, id.length);
    }
    if (entered) continue;  // the same text again: the file search answers it as before
    const char* answer = search(c, reinterpret_cast<const char*>(text));
    const std::uint32_t answer_offset =
        answer == nullptr ? no_answer
                          : static_cast<std::uint32_t>(
                                reinterpret_cast<const unsigned char*>(answer) - c.file_bytes);
    table[at] = {hash, id.length, id.offset, answer_offset};
  }
  index.mask = mask;
  index.slots = table;
  return true;
}

}  // namespace

const char* search_through_index(const loaded_catalogue& c, const char* identifier,
                                 file_table_search search) {
  catalogue_index* index = index_record(c);
  if (index == nullptr || index->failed) return search(c, identifier);
  if (index->slots == nullptr) {
    if (++index->searches < searches_before_index) return search(c, identifier);
    if (!make_index(*index, c, search)) {
      index->failed = true;
      return search(c, identifier);
    }
  }
  const std::size_t length = std::strlen(identifier);
  const auto* text = reinterpret_cast<const unsigned char*>(identifier);
  const std::uint32_t hash = index_hash(text, length);
  for (std::uint32_t at = hash & index->mask; index->slots[at].text != 0;
       at = (at + 1) & index->mask) {
    const index_slot& slot = index->slots[at];
    if (!spells(c, slot, hash, text, length)) continue;
    if (slot.answer == no_answer) return nullptr;
    return reinterpret_cast<const char*>(c.file_bytes + slot.answer);
  }
  // No identifier of the file spells the text, so the file's table cannot find it either.
  return nullptr;
}

}  // namespace quillmsg
