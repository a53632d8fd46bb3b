// Fixture catalogues: message lists compiled by the package's catalogue compiler (through the
// shared test support) into a directory tree, and hand-made catalogue images for the layouts
// that the compiler never writes (tiny hash sizes, full hash tables).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quillmsg_test {

using message_list = std::vector<std::pair<std::string, std::string>>;  // identifier, translation

struct compile_options {
  bool opposite_order = false;
  bool no_hash = false;
};

// Compiles messages into the catalogue file at path, making its directories; fails the test
// when the compiler does. Texts are quoted here, so any bytes but NUL may be used.
void compile_catalogue(const std::string& path, const message_list& messages,
                       compile_options options = {});

// The file at path, whole.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

// A catalogue image with the pairs in the given order (the caller sorts them), with an optional
// hash table of the given slots; written in this machine's byte order unless swapped.
struct catalogue_image {
  message_list pairs;
  std::vector<std::uint32_t> hash_slots;  // empty: hash_size 0
  std::uint32_t hash_size_override = 0;   // nonzero: written as hash_size with no table checks
  bool swapped = false;

  std::string bytes() const;
};

// A hash table for the pairs (in their order), of a prime size above twice their number: each
// identifier hashed up to its first NUL (so a plural entry by its singular message), placed by
// double hashing.
std::vector<std::uint32_t> hash_slots_for(const message_list& pairs);

// Header words of an image: 0 magic, 1 revision, 2 count, 3 ids, 4 translations, 5 hash size,
// 6 hash offset.
std::uint32_t header_word(const std::string& image, int index);
void set_word(std::string& image, std::size_t offset, std::uint32_t value);

}  // namespace quillmsg_test
