// The test reader itself, on images laid out by hand, so that the compiler's tests rest on a
// reader that is right independently of the compiler.
#include "catalogue_reader.h"

#include <gtest/gtest.h>

#include <bit>
#include <stdexcept>
#include <string>

namespace {

using test_support::catalogue_hash;
using test_support::read_catalogue;

std::string big_endian_words(std::initializer_list<std::uint32_t> words) {
  std::string bytes;
  for (std::uint32_t word : words)
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>(word >> shift));
  return bytes;
}

TEST(CatalogueReader, HashFoldsTheHighNibbleBackIn) {
  EXPECT_EQ(catalogue_hash(""), 0u);
  EXPECT_EQ(catalogue_hash("abc"), 26499u);
  // By hand: after "abcdefg" h is 0x6789abc7; its top nibble 6 is folded into bits 4..7 and
  // cleared, giving 0x0789aba7.
  EXPECT_EQ(catalogue_hash("abcdefg"), 0x0789aba7u);
}

TEST(CatalogueReader, ReadsAHandMadeBigEndianImage) {
  // One pair "a" -> "b", no hash table: header, two descriptors, then "a\0b\0" at 44.
  std::string image =
      big_endian_words({0x950412de, 0, 1, 28, 36, 0, 44, 1, 44, 1, 46}) + std::string("a\0b\0", 4);
  test_support::catalogue_contents catalogue = read_catalogue(image);
  EXPECT_EQ(catalogue.opposite_order, std::endian::native == std::endian::little);
  EXPECT_EQ(catalogue.identifiers, std::vector<std::string>{"a"});
  EXPECT_EQ(catalogue.translations, std::vector<std::string>{"b"});
  EXPECT_EQ(test_support::find_by_bisection(catalogue, "a"), "b");
  EXPECT_EQ(test_support::find_by_bisection(catalogue, "c"), std::nullopt);
}

TEST(CatalogueReader, RejectsShortForeignAndOverrunningImages) {
  std::string header = big_endian_words({0x950412de, 0, 0, 28, 28, 0, 28});
  EXPECT_NO_THROW(read_catalogue(header));
  struct row {
    std::string image;
    const char* shows;
  } rows[] = {
      {header.substr(0, 27), "27 bytes are shorter than the header"},
      {big_endian_words({0x950412df, 0, 0, 28, 28, 0, 28}), "another magic"},
      {big_endian_words({0x950412de, 0, 1, 28, 36, 0, 44, 1, 44, 1, 46}) + "a",
       "strings past the end"},
      {big_endian_words({0x950412de, 0, 1, 28, 36, 0, 44, 1, 44, 1, 44}) + std::string("ab", 2),
       "a string without its NUL"},
      {big_endian_words({0x950412de, 0, 0, 28, 28, 3, 28, 0, 0}), "a hash table past the end"},
  };
  for (const row& r : rows) EXPECT_THROW(read_catalogue(r.image), std::runtime_error) << r.shows;
}

}  // namespace
