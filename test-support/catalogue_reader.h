// An independent reader of binary message catalogues, for tests: it parses a file in either
// byte order, checks that every table and string lies inside it, and finds identifiers both by
// the hash search (first slot, double-hashing step) and by bisection of the identifier table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

struct catalogue_contents {
  bool opposite_order = false;  // the magic was read byte-reversed
  std::uint32_t format_revision = 0;
  std::vector<std::string> identifiers;   // in the order of the identifier table
  std::vector<std::string> translations;  // translations[i] belongs to identifiers[i]
  std::uint32_t hash_size = 0;
  std::vector<std::uint32_t> hash_slots;  // hash_size slots: 0 empty, k for pair k-1
};

// Parses a catalogue image. Throws std::runtime_error saying what is wrong when the file is
// short, has another magic, or has a table, string or terminating NUL outside the file. A string
// may hold NULs within its length: those of plural entries separate their texts.
catalogue_contents read_catalogue(std::string_view bytes);
catalogue_contents read_catalogue_file(const std::string& path);

// The catalogue hash of a text (PJW); "abc" gives 26499.
std::uint32_t catalogue_hash(std::string_view text);

// Where the hash search for `hash` starts in a table of `size` slots, and how far it steps.
struct hash_probe {
  std::uint32_t first_slot;
  std::uint32_t step;
};
hash_probe probe_for(std::uint32_t hash, std::uint32_t size);

// The slot after `slot` on the probe sequence.
std::uint32_t next_slot(std::uint32_t slot, std::uint32_t step, std::uint32_t size);

// The translation of `identifier` found by walking the hash table from its first slot until an
// empty slot (giving up after hash_size probes). Requires hash_size > 2.
std::optional<std::string> find_by_hash(const catalogue_contents& catalogue,
                                        std::string_view identifier);

// The translation of `identifier` found by bisection of the identifier table (byte-wise order).
std::optional<std::string> find_by_bisection(const catalogue_contents& catalogue,
                                             std::string_view identifier);

}  // namespace test_support
