// Lays out a binary catalogue. Identifiers are sorted as unsigned bytes so that bisection works,
// and each is placed in the hash table along the same probe sequence a reader walks.
#include "catalogue_image.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace quill_catalogue {

namespace {

// build_catalogue_image sorts the pairs, works out the layout in 64-bit arithmetic, gives up if
// its end exceeds 32 bits, and only then appends header, descriptors, hash slots and strings in
// file order. Nothing is patched afterwards, so the offsets computed up front must agree with what
// is appended later. The sorted position is the shared index: descriptor k, slot value k + 1 and
// string k belong to the same pair.
constexpr std::uint32_t magic = 0x950412de;
constexpr std::size_t header_size = 28;
constexpr std::size_t descriptor_size = 8;

bool is_prime(std::uint64_t n) {
  if (n < 2) return false;
  for (std::uint64_t d = 2; d * d <= n; ++d)
    if (n % d == 0) return false;
  return true;
}

// Where char is signed, byte 0xc3 would compare as -61 and come before 'z'; the casts compare 195
// with 122 instead. A prefix sorts before the longer string.
bool bytes_less(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

class word_writer {
 public:
  // Little-endian words come from a little-endian machine without opposite_order or a big-endian
  // one with it; 28 is then written 1c 00 00 00, otherwise 00 00 00 1c.
  explicit word_writer(bool opposite_order)
      : little_endian_((std::endian::native == std::endian::little) != opposite_order) {}

  void put(std::string& out, std::uint32_t word) const {
    for (int i = 0; i < 4; ++i) {
      int shift = little_endian_ ? 8 * i : 8 * (3 - i);
      out.push_back(static_cast<char>((word >> shift) & 0xffu));
    }
  }

 private:
  bool little_endian_;
};

// Takes pairs already sorted, as a slot holds the sorted position plus one and 0 marks a free
// slot. The size must be a prime above the pair count and at least 3: the step is then coprime to
// it, so probing reaches a free slot.
std::vector<std::uint32_t> fill_hash_table(const std::vector<message_pair>& pairs,
                                           std::uint32_t size) {
  std::vector<std::uint32_t> slots(size, 0);
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    std::uint32_t hash = catalogue_hash(pairs[k].identifier);
    std::uint32_t index = hash % size;
    // Hash 30 in 11 slots starts at 8 with step 4; the next index is 8 - (11 - 4) = 1, wrapped
    // without computing a sum that could overflow.
    std::uint32_t step = 1 + hash % (size - 2);
    while (slots[index] != 0) index = index >= size - step ? index - (size - step) : index + step;
    slots[index] = static_cast<std::uint32_t>(k + 1);
  }
  return slots;
}

}  // namespace

std::uint32_t catalogue_hash(std::string_view text) {
  std::uint32_t h = 0;
  // Readers hash the identifier as a C text, so a plural entry by its singular message alone.
  text = text.substr(0, text.find('\0'));
  for (char c : text) {
    h = (h << 4) + static_cast<unsigned char>(c);
    std::uint32_t g = h & 0xf0000000u;
    // Folding the top four bits into bits 4 to 7 and clearing them keeps h below 2^28 after each
    // character.
    if (g != 0) {
      h ^= g >> 24;
      h ^= g;
    }
  }
  return h;
}

std::uint32_t hash_table_size(std::size_t pair_count) {
  // The least n with 3n >= 4 * pairs + 3.
  std::uint64_t least = (4 * static_cast<std::uint64_t>(pair_count) + 5) / 3;
  // Five pairs give 8, then the prime 11. No pairs give 1, raised to 3 so that the step's modulus,
  // size - 2, is not zero.
  std::uint64_t size = std::max<std::uint64_t>(least, 3);
  while (!is_prime(size)) ++size;
  return size > std::numeric_limits<std::uint32_t>::max() ? 0 : static_cast<std::uint32_t>(size);
}

std::optional<std::string> build_catalogue_image(std::vector<message_pair> pairs,
                                                 const image_options& options) {
  std::sort(pairs.begin(), pairs.end(), [](const message_pair& a, const message_pair& b) {
    return bytes_less(a.identifier, b.identifier);
  });
  const std::size_t count = pairs.size();
  const std::uint32_t hash_size = options.hash_table ? hash_table_size(count) : 0;
  if (options.hash_table && hash_size == 0) return std::nullopt;

  const std::uint64_t ids_offset = header_size;
  const std::uint64_t translations_offset = ids_offset + descriptor_size * count;
  const std::uint64_t hash_offset = translations_offset + descriptor_size * count;
  std::uint64_t end = hash_offset + 4 * static_cast<std::uint64_t>(hash_size);
  // The 2 counts both terminating NULs. The sum must be checked before the casts below, which
  // would silently truncate.
  for (const message_pair& pair : pairs)
    end += pair.identifier.size() + pair.translation.size() + 2;
  if (end > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;

  const word_writer words(options.opposite_order);
  std::string image;
  image.reserve(static_cast<std::size_t>(end));
  words.put(image, magic);
  words.put(image, 0);  // format revision
  words.put(image, static_cast<std::uint32_t>(count));
  words.put(image, static_cast<std::uint32_t>(ids_offset));
  words.put(image, static_cast<std::uint32_t>(translations_offset));
  words.put(image, hash_size);
  words.put(image, static_cast<std::uint32_t>(hash_offset));

  // Identifiers first, then translations, so each table's strings lie together.
  std::uint64_t string_offset = hash_offset + 4 * static_cast<std::uint64_t>(hash_size);
  // string_offset runs on across both calls, in the order the strings are appended. For "a"/"b"
  // and "cd"/"e" with 5 slots, strings start at 80: identifiers at 80 and 82, translations at 85
  // and 87. The stored length leaves out the NUL.
  auto put_descriptors = [&](auto text_of) {
    for (const message_pair& pair : pairs) {
      const std::string& text = text_of(pair);
      words.put(image, static_cast<std::uint32_t>(text.size()));
      words.put(image, static_cast<std::uint32_t>(string_offset));
      string_offset += text.size() + 1;
    }
  };
  put_descriptors([](const message_pair& pair) -> const std::string& { return pair.identifier; });
  put_descriptors([](const message_pair& pair) -> const std::string& { return pair.translation; });

  if (hash_size != 0)
    for (std::uint32_t slot : fill_hash_table(pairs, hash_size)) words.put(image, slot);

  for (const message_pair& pair : pairs) image.append(pair.identifier).push_back('\0');
  for (const message_pair& pair : pairs) image.append(pair.translation).push_back('\0');
  return image;
}

}  // namespace quill_catalogue
