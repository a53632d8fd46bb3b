// Written from the catalogue format alone, sharing no code with the compiler, so that tests
// of the compiler compare it against a second reading of the same rules.
#include "catalogue_reader.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace test_support {

namespace {

constexpr std::uint32_t magic = 0x950412de;
// The magic as it loads from a file of the other byte order: bytes 95 04 12 de turned round to de
// 12 04 95.
constexpr std::uint32_t reversed_magic = 0xde120495;
constexpr std::size_t header_size = 28;

std::uint32_t byte_reversed(std::uint32_t word) {
  return (word >> 24) | ((word >> 8) & 0xff00u) | ((word << 8) & 0xff0000u) | (word << 24);
}

class word_source {
 public:
  explicit word_source(std::string_view bytes) : bytes_(bytes) {}

  void set_opposite_order(bool opposite) { opposite_ = opposite; }

  std::uint32_t stored(std::uint64_t offset, const char* what) const {
    // Offsets are 64-bit sums built from 32-bit fields, so adding 4 cannot wrap and slip past this
    // check.
    if (offset + 4 > bytes_.size())
      throw std::runtime_error(std::string(what) + " lies outside the file");
    std::uint32_t word;
    // Copied rather than read through a cast pointer, as an offset need not be a multiple of 4.
    std::memcpy(&word, bytes_.data() + offset, 4);
    return word;
  }

  std::uint32_t word(std::uint64_t offset, const char* what) const {
    std::uint32_t value = stored(offset, what);
    return opposite_ ? byte_reversed(value) : value;
  }

  // A descriptor is two words, the length and then the offset of the text; the length leaves out
  // the terminating NUL.
  std::string string_at(std::uint64_t descriptor, const char* what) const {
    std::uint32_t length = word(descriptor, what);
    std::uint32_t offset = word(descriptor + 4, what);
    // The extra 1 keeps the terminator's index valid below. The sum is made in 64 bits: in 32,
    // offset 8 with length 0xffffffff would come to 8 with the terminator and pass.
    if (static_cast<std::uint64_t>(offset) + length + 1 > bytes_.size())
      throw std::runtime_error(std::string(what) + " string lies outside the file");
    // A NUL within the length separates a plural entry's messages or forms.
    std::string_view text = bytes_.substr(offset, length);
    if (bytes_[offset + length] != '\0')
      throw std::runtime_error(std::string(what) + " string lacks its terminating NUL");
    return std::string(text);
  }

 private:
  std::string_view bytes_;
  bool opposite_ = false;
};

// The order of NUL-terminated texts compared as unsigned bytes.
int compare_bytes(std::string_view a, std::string_view b) {
  // The end of a text counts as byte 0, so "ab" sorts before "abc". A NUL inside a text ends the
  // comparison too: "file\0files" equals "file".
  for (std::size_t i = 0;; ++i) {
    int x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    int y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

}  // namespace

catalogue_contents read_catalogue(std::string_view bytes) {
  if (bytes.size() < header_size) throw std::runtime_error("shorter than the header");
  word_source words(bytes);
  catalogue_contents catalogue;
  // Read as stored, since this word decides whether the later ones are reversed.
  std::uint32_t first = words.stored(0, "magic");
  if (first != magic && first != reversed_magic) throw std::runtime_error("unknown magic");
  catalogue.opposite_order = first != magic;
  words.set_opposite_order(catalogue.opposite_order);
  catalogue.format_revision = words.word(4, "format revision");
  std::uint32_t count = words.word(8, "string count");
  std::uint64_t ids = words.word(12, "identifier table offset");
  std::uint64_t translations = words.word(16, "translation table offset");
  catalogue.hash_size = words.word(20, "hash size");
  std::uint64_t hash = words.word(24, "hash table offset");
  // Each table takes 8 bytes a string. Checking both here rejects a huge count before the loop
  // starts collecting strings.
  if (ids + 8ull * count > bytes.size() || translations + 8ull * count > bytes.size())
    throw std::runtime_error("a string table lies outside the file");
  for (std::uint32_t i = 0; i < count; ++i) {
    catalogue.identifiers.push_back(words.string_at(ids + 8ull * i, "identifier"));
    catalogue.translations.push_back(words.string_at(translations + 8ull * i, "translation"));
  }
  if (hash + 4ull * catalogue.hash_size > bytes.size())
    throw std::runtime_error("the hash table lies outside the file");
  for (std::uint32_t i = 0; i < catalogue.hash_size; ++i) {
    std::uint32_t slot = words.word(hash + 4ull * i, "hash slot");
    // Slots count pairs from 1, so a slot equal to count is the last pair. find_by_hash relies on
    // this check when it indexes with k - 1.
    if (slot > count) throw std::runtime_error("a hash slot names no pair");
    catalogue.hash_slots.push_back(slot);
  }
  return catalogue;
}

catalogue_contents read_catalogue_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot open " + path);
  // The extra parentheses keep this from being parsed as a function declaration.
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return read_catalogue(bytes);
}

std::uint32_t catalogue_hash(std::string_view text) {
  std::uint32_t h = 0;
  for (unsigned char b : text) {
    // For "abc": 97, then 97 * 16 + 98 = 1650, then 1650 * 16 + 99 = 26499.
    h = (h << 4) + b;
    // Bits that reach the top four are folded into bits 4 to 7 and cleared, so h stays below 2^28
    // and the next shift drops nothing.
    if (std::uint32_t high = h & 0xf0000000u; high != 0) h = (h ^ (high >> 24)) ^ high;
  }
  return h;
}

hash_probe probe_for(std::uint32_t hash, std::uint32_t size) {
  // Needs size above 2, or the second modulus is unusable. The step lies in 1 to size - 2, so a
  // probe always moves: hash 26499 with 7 slots starts at 4 with step 5.
  return {hash % size, 1 + hash % (size - 2)};
}

std::uint32_t next_slot(std::uint32_t slot, std::uint32_t step, std::uint32_t size) {
  // Equals (slot + step) % size without a sum that could overflow. With 7 slots and step 5, slot 4
  // leads to 2, then 0, then 5.
  return slot >= size - step ? slot - (size - step) : slot + step;
}

std::optional<std::string> find_by_hash(const catalogue_contents& catalogue,
                                        std::string_view identifier) {
  const std::uint32_t size = catalogue.hash_size;
  if (size <= 2) throw std::logic_error("no usable hash table");
  hash_probe probe = probe_for(catalogue_hash(identifier), size);
  std::uint32_t slot = probe.first_slot;
  // The bound ends the search in a table with no empty slot on the probe sequence.
  for (std::uint32_t probes = 0; probes < size; ++probes) {
    std::uint32_t k = catalogue.hash_slots[slot];
    if (k == 0) return std::nullopt;
    const std::string& candidate = catalogue.identifiers[k - 1];
    if (candidate.size() == identifier.size() && candidate == identifier)
      return catalogue.translations[k - 1];
    slot = next_slot(slot, probe.step, size);
  }
  return std::nullopt;
}

std::optional<std::string> find_by_bisection(const catalogue_contents& catalogue,
                                             std::string_view identifier) {
  // The candidates are those from lower up to but not including upper. This relies on the table
  // being sorted in compare_bytes order, which read_catalogue does not check.
  std::size_t lower = 0;
  std::size_t upper = catalogue.identifiers.size();
  while (lower < upper) {
    std::size_t middle = (lower + upper) / 2;
    int order = compare_bytes(identifier, catalogue.identifiers[middle]);
    if (order < 0) {
      upper = middle;
    } else if (order > 0) {
      lower = middle + 1;
    } else {
      return catalogue.translations[middle];
    }
  }
  return std::nullopt;
}

}  // namespace test_support
