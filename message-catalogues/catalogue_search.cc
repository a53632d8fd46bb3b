// find_message: the translation of one identifier in one loaded catalogue, by the file's hash
// table (double hashing) when it has one, else by bisection of the sorted identifiers.
#include <cstring>

#include "catalogue_index.h"
#include "quillmsg_internal.h"

namespace quillmsg {

namespace {

struct descriptor {
  std::uint32_t length;
  std::uint32_t offset;
};

descriptor read_descriptor(const loaded_catalogue& c, const unsigned char* table,
                           std::uint32_t index) {
  return {catalogue_word(table + 8 * static_cast<std::size_t>(index), c.swapped),
          catalogue_word(table + 8 * static_cast<std::size_t>(index) + 4, c.swapped)};
}

const char* text_at(const loaded_catalogue& c, std::uint32_t offset) {
  return reinterpret_cast<const char*>(c.file_bytes + offset);
}

// The hash of text, with its length from the same pass.
std::uint32_t hash_and_length(const char* text, std::size_t* length) {
  std::uint32_t hash = 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  for (; *p != '\0'; ++p) {
    hash = (hash << 4) + *p;
    // Folding a zero nibble changes nothing, so it is folded without a branch: the nibble is
    // quasi-random in a long text, and a branch on it would often be mispredicted.
    const std::uint32_t high = hash & 0xf0000000u;
    hash ^= high >> 24;
    hash ^= high;
  }
  *length = static_cast<std::size_t>(p - reinterpret_cast<const unsigned char*>(text));
  return hash;
}

// Whether the identifier of a pair, of the given length, is the one sought: the same text, or
// for a plural entry the same text followed by NUL and the plural message.
bool identifier_matches(const loaded_catalogue& c, descriptor id, const char* identifier,
                        std::size_t length, bool plural_entry) {
  if (plural_entry) {
    return id.length >= length && std::memcmp(text_at(c, id.offset), identifier, length) == 0 &&
           text_at(c, id.offset)[length] == '\0';
  }
  return id.length == length && std::memcmp(text_at(c, id.offset), identifier, length) == 0;
}

std::uint32_t search_hash_table(const loaded_catalogue& c, const char* identifier,
                                bool plural_entry) {
  std::size_t length = 0;
  const std::uint32_t hash = hash_and_length(identifier, &length);
  const std::uint32_t size = c.hash_size;
  const std::uint32_t step = 1 + hash % (size - 2);
  std::uint32_t index = hash % size;
  // A damaged table may hold no empty slot: after size probes every slot has been seen.
  for (std::uint32_t probes = 0; probes < size; ++probes) {
    const std::uint32_t slot = catalogue_word(c.hash_table + 4 * static_cast<std::size_t>(index),
                                              c.swapped);
    if (slot == 0) return no_message;
    const descriptor id = read_descriptor(c, c.ids, slot - 1);
    if (identifier_matches(c, id, identifier, length, plural_entry)) return slot - 1;
    index = index >= size - step ? index - (size - step) : index + step;
  }
  return no_message;
}

// The comparison stops at the identifier's first NUL, so a plural entry is found by its
// singular message.
std::uint32_t search_sorted_identifiers(const loaded_catalogue& c, const char* identifier) {
  std::uint32_t lower = 0;
  std::uint32_t upper = c.string_count;
  while (lower < upper) {
    const std::uint32_t middle = lower + (upper - lower) / 2;
    const int order =
        std::strcmp(identifier, text_at(c, read_descriptor(c, c.ids, middle).offset));
    if (order < 0) {
      upper = middle;
    } else if (order > 0) {
      lower = middle + 1;
    } else {
      return middle;
    }
  }
  return no_message;
}

}  // namespace

std::uint32_t catalogue_hash(const char* text) {
  std::size_t length = 0;
  return hash_and_length(text, &length);
}

namespace {

// The file's hash search for a singular message, as the catalogue's index asks for it.
const char* translation_by_hash_table(const loaded_catalogue& c, const char* identifier) {
  const std::uint32_t index = search_hash_table(c, identifier, false);
  if (index == no_message) return nullptr;
  std::uint32_t length;
  return translation_of(c, index, &length);
}

}  // namespace

std::uint32_t message_index(const loaded_catalogue& c, const char* identifier,
                            bool plural_entry) {
  if (c.hash_size > 2 && c.hash_table != nullptr) {
    return search_hash_table(c, identifier, plural_entry);
  }
  return search_sorted_identifiers(c, identifier);
}

const char* translation_of(const loaded_catalogue& c, std::uint32_t index,
                           std::uint32_t* length) {
  const descriptor translation = read_descriptor(c, c.translations, index);
  *length = translation.length;
  return text_at(c, translation.offset);
}

const char* find_message(catalogue_entry* entry, const char* identifier) {
  if (entry->decided == 0) _nl_load_domain(entry);
  const loaded_catalogue* c = entry->catalogue;
  if (c == nullptr) return nullptr;
  if (c->hash_size > 2 && c->hash_table != nullptr)
    return search_through_index(*c, identifier, translation_by_hash_table);
  const std::uint32_t index = search_sorted_identifiers(*c, identifier);
  if (index == no_message) return nullptr;
  std::uint32_t length;
  return translation_of(*c, index, &length);
}

}  // namespace quillmsg
