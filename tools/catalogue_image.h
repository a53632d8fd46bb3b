// The binary catalogue made from message pairs: a 28-byte header, the identifier and translation
// tables of (length, offset) descriptors, an optional hash table, and the NUL-terminated strings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill_catalogue {

struct message_pair {
  std::string identifier;
  std::string translation;
};

struct image_options {
  bool opposite_order = false;  // write every word byte-reversed against this machine's order
  bool hash_table = true;       // false writes a hash size of 0: readers search by bisection
};

// The hash by which readers find an identifier's first slot and step: that of the text up to its
// first NUL.
std::uint32_t catalogue_hash(std::string_view text);

// The number of hash slots for `pair_count` pairs: the smallest prime that is at least
// 4/3 of the pairs plus one, and at least 3, so the table always keeps empty slots.
std::uint32_t hash_table_size(std::size_t pair_count);

// The file's bytes for `pairs` (distinct identifiers, in any order; they are sorted here), or
// nothing when they would not fit the format's 32-bit offsets.
std::optional<std::string> build_catalogue_image(std::vector<message_pair> pairs,
                                                 const image_options& options);

}  // namespace quill_catalogue
