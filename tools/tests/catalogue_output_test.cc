// Catalogues written by quill-catalogue, read back with the test reader: what goes in, in what
// order, how escapes decode, both byte orders, and that the hash search and bisection find
// every identifier.
#include <gtest/gtest.h>

#include <bit>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "catalogue_compiler.h"
#include "catalogue_reader.h"
#include "temporary_directory.h"

namespace {

using test_support::catalogue_contents;
using pairs = std::vector<std::pair<std::string, std::string>>;

// Feeds small translation texts to the compiler and checks the catalogues that come back. entry
// and numbered_entries build a text, compile_to_bytes has it compiled in a directory of its own
// and reads the output file, and compile passes those bytes to the test reader. The tests compare
// pairs_of with the expected pairs, which must be listed in sorted order, or look texts up through
// both kinds of search. The byte order test also compares the raw bytes of two catalogues.
std::string read_bytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string compile_to_bytes(const std::string& text,
                             const std::vector<std::string>& options = {}) {
  // Must outlive the read: the returned string is built before this object is destroyed at the end
  // of the function.
  test_support::temporary_directory directory;
  return read_bytes(test_support::compile_catalogue(directory.file("out.mo"), text, options));
}

catalogue_contents compile(const std::string& text, const std::vector<std::string>& options = {}) {
  return test_support::read_catalogue(compile_to_bytes(text, options));
}

// Keeps the order of the catalogue, so comparing two results checks the sorting as well as the
// contents. Identifier i and translation i belong together by their index.
pairs pairs_of(const catalogue_contents& catalogue) {
  pairs result;
  for (std::size_t i = 0; i < catalogue.identifiers.size(); ++i)
    result.emplace_back(catalogue.identifiers[i], catalogue.translations[i]);
  return result;
}

// Both texts go between the quotes as they are, so a caller writes escapes in the spelling of the
// format: "\\n" in C++ puts a backslash and an n into the text. The blank line at the end closes
// the block, which limits how far a draft flag reaches.
std::string entry(const std::string& message, const std::string& translation) {
  return "message \"" + message + "\"\ntranslation \"" + translation + "\"\n\n";
}

std::string numbered_entries(int count) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += entry("message " + std::to_string(i), "translation " + std::to_string(i));
  return text;
}

// Every identifier is found by both searches with its own translation, and texts that are not
// identifiers are found by neither.
void expect_every_identifier_found(const catalogue_contents& catalogue) {
  for (std::size_t i = 0; i < catalogue.identifiers.size(); ++i) {
    const std::string& id = catalogue.identifiers[i];
    // A search that finds nothing gives nullopt, which differs from every string, so a missing
    // identifier fails here just as a wrong translation does.
    EXPECT_EQ(test_support::find_by_bisection(catalogue, id), catalogue.translations[i]) << id;
    // A catalogue made with --no-hash has size 0 and no slots to probe, so only bisection is tried
    // on it.
    if (catalogue.hash_size > 2) {
      EXPECT_EQ(test_support::find_by_hash(catalogue, id), catalogue.translations[i]) << id;
    }
  }
  // The texts are near misses for the numbered entries: "message" is a prefix of their
  // identifiers, "message 1x" extends one of them, "absent" sorts before them and "\x7f" after
  // them. They are also looked up in an empty catalogue, where the loop above does nothing. A test
  // that calls this helper must not use any of them as an identifier.
  for (const char* absent : {"absent", "message", "message 1x", "\x7f"}) {
    EXPECT_EQ(test_support::find_by_bisection(catalogue, absent), std::nullopt) << absent;
    if (catalogue.hash_size > 2) {
      EXPECT_EQ(test_support::find_by_hash(catalogue, absent), std::nullopt) << absent;
    }
  }
}

// The entries are given out of order. "Apple" comes before "apple" because 0x41 is less than 0x61,
// and the identifier starting with 0xc3 comes last; compared as signed chars that byte would be
// negative and sort ahead of the letters. The empty identifier of the header sorts before
// everything else.
TEST(CatalogueOutput, SortsIdentifiersAsUnsignedBytesBesideTheirTranslations) {
  catalogue_contents catalogue =
      compile("message \"\"\ntranslation \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n" +
              entry("zebra", "Zebra") + entry("\xc3\xa9t\xc3\xa9", "Sommer") +
              entry("Apple", "Apfel") + entry("apple", "Apfel, klein") +
              "message \"two \"\n        \"parts\"\ntranslation \"zwei \"\n  \"Teile\"\n");
  EXPECT_FALSE(catalogue.opposite_order);
  EXPECT_EQ(catalogue.format_revision, 0u);
  EXPECT_EQ(pairs_of(catalogue), (pairs{{"", "Content-Type: text/plain; charset=UTF-8\n"},
                                        {"Apple", "Apfel"},
                                        {"apple", "Apfel, klein"},
                                        {"two parts", "zwei Teile"},
                                        {"zebra", "Zebra"},
                                        {"\xc3\xa9t\xc3\xa9", "Sommer"}}));
  expect_every_identifier_found(catalogue);
}

TEST(CatalogueOutput, HashSizeIsTheLeastPrimeOfAtLeastFourThirdsOfThePairsPlusOne) {
  // The fraction counts: 5 pairs give 20/3 + 1 = 7.67, so 7 is too small and the next prime is 11.
  // With 9 pairs the bound is exactly 13, itself a prime, and is taken. An empty catalogue still
  // gets 3 slots.
  const std::pair<int, std::uint32_t> rows[] = {{0, 3},  {1, 3},  {2, 5},  {3, 5},   {4, 7},
                                                {5, 11}, {6, 11}, {9, 13}, {12, 17}, {30, 41}};
  for (auto [count, size] : rows) {
    catalogue_contents catalogue = compile(numbered_entries(count));
    EXPECT_EQ(catalogue.identifiers.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(catalogue.hash_size, size) << count << " pairs";
    // Each pair sits in exactly one slot; all others are empty.
    std::multiset<std::uint32_t> filled;
    // A slot holds the number of its pair counted from 1, which leaves 0 free to mean empty.
    for (std::uint32_t slot : catalogue.hash_slots)
      if (slot != 0) filled.insert(slot);
    // With exactly count filled slots, finding each number from 1 to count once also rules out any
    // number beyond count.
    EXPECT_EQ(filled.size(), static_cast<std::size_t>(count));
    for (int k = 1; k <= count; ++k) EXPECT_EQ(filled.count(static_cast<std::uint32_t>(k)), 1u);
  }
}

TEST(CatalogueOutput, HashSearchAndBisectionFindEveryIdentifierOfALargeCatalogue) {
  // Byte order is not numeric order here: "message 10" sorts before "message 2", so bisection
  // works only if the compiler and the search compare in the same way.
  std::string text = numbered_entries(500);
  catalogue_contents catalogue = compile(text);
  ASSERT_EQ(catalogue.identifiers.size(), 500u);
  expect_every_identifier_found(catalogue);

  catalogue_contents without_hash = compile(text, {"--no-hash"});
  EXPECT_EQ(without_hash.hash_size, 0u);
  // Leaving out the hash table must change neither the pairs nor their order.
  EXPECT_EQ(pairs_of(without_hash), pairs_of(catalogue));
  expect_every_identifier_found(without_hash);
}

TEST(CatalogueOutput, OppositeOrderHoldsTheSameCatalogueWithEveryWordReversed) {
  std::string text = entry("", "Language: de\\n") + numbered_entries(40);
  for (bool hash : {true, false}) {
    std::vector<std::string> options;
    if (!hash) options.push_back("--no-hash");
    std::string native = compile_to_bytes(text, options);
    // Added after the native run, so the two runs differ in this option alone.
    options.push_back("--opposite-order");
    std::string opposite = compile_to_bytes(text, options);
    catalogue_contents native_contents = test_support::read_catalogue(native);
    catalogue_contents opposite_contents = test_support::read_catalogue(opposite);
    EXPECT_FALSE(native_contents.opposite_order);
    EXPECT_TRUE(opposite_contents.opposite_order);
    EXPECT_EQ(pairs_of(opposite_contents), pairs_of(native_contents));
    // Sizes and slots are compared as values the reader has already put into the machine's order,
    // so they must be equal although their bytes in the file are not.
    EXPECT_EQ(opposite_contents.hash_size, native_contents.hash_size);
    EXPECT_EQ(opposite_contents.hash_slots, native_contents.hash_slots);
    expect_every_identifier_found(opposite_contents);

    // The magic number is 0x950412de. A little-endian machine stores its lowest byte first, as de
    // 12 04 95; the opposite order is then 95 04 12 de.
    const bool little = std::endian::native == std::endian::little;
    EXPECT_EQ(native.substr(0, 4), little ? "\xde\x12\x04\x95" : "\x95\x04\x12\xde");
    EXPECT_EQ(opposite.substr(0, 4), little ? "\x95\x04\x12\xde" : "\xde\x12\x04\x95");
    // Only the words differ: the strings after the tables are the same bytes.
    ASSERT_EQ(opposite.size(), native.size());
    // The header takes 28 bytes, each pair two descriptors of 8 bytes and each hash slot 4 bytes.
    // The 41 pairs here give 28 + 656 = 684 without a hash table; with one of 59 slots the strings
    // start at 684 + 236 = 920.
    std::size_t strings =
        28 + 16 * native_contents.identifiers.size() + 4 * native_contents.hash_size;
    EXPECT_EQ(opposite.substr(strings), native.substr(strings));
  }
}

TEST(CatalogueOutput, IdentifiersCollidingInTheirFirstSlotAreFoundByStepping) {
  // Two pairs give 5 slots. Find same-length identifiers with the same first slot, and a third,
  // absent one that collides with both.
  const std::uint32_t size = 5;
  // The search starts at "aa", which matches itself. Its hash is 97 * 16 + 97 = 1649, which leaves
  // 4 modulo 5; the next two-letter texts that leave 4 are "af" (1654) and "ak" (1659).
  std::vector<std::string> colliding;
  for (char a = 'a'; a <= 'z' && colliding.size() < 3; ++a)
    for (char b = 'a'; b <= 'z' && colliding.size() < 3; ++b) {
      std::string id{a, b};
      if (test_support::catalogue_hash(id) % size == test_support::catalogue_hash("aa") % size)
        colliding.push_back(id);
    }
  // Stops the test here if too few were found, since the lines below index all three.
  ASSERT_EQ(colliding.size(), 3u);
  const std::string& first = colliding[0];   // sorts first: pair 1, placed first
  const std::string& second = colliding[1];  // pair 2, placed by stepping past pair 1
  // The second identifier is written first in the text, so the slots checked below show that pairs
  // are numbered and placed in sorted order, not in input order.
  catalogue_contents catalogue = compile(entry(second, "zwei") + entry(first, "eins"));
  ASSERT_EQ(catalogue.hash_size, size);

  test_support::hash_probe probe =
      test_support::probe_for(test_support::catalogue_hash(second), size);
  EXPECT_EQ(catalogue.hash_slots[probe.first_slot], 1u);
  EXPECT_EQ(catalogue.hash_slots[test_support::next_slot(probe.first_slot, probe.step, size)], 2u);
  EXPECT_EQ(test_support::find_by_hash(catalogue, first), "eins");
  EXPECT_EQ(test_support::find_by_hash(catalogue, second), "zwei");
  // This text starts at the same occupied slot, so the search has to compare the strings and step
  // on before it can report that nothing was found.
  EXPECT_EQ(test_support::find_by_hash(catalogue, colliding[2]), std::nullopt);
}

// Several rows mark where an escape ends: octal after three digits ("\\1015" is A and 5),
// hexadecimal after two ("\\x414" is A and 4) or at the first character that is no digit
// ("\\x4g"). \377 and \xfF give the byte 0xff, which is never valid in UTF-8 and so can be written
// only as an escape.
TEST(CatalogueOutput, EscapesStandForTheirBytes) {
  const std::pair<const char*, std::string> rows[] = {
      {"\\n", "\n"},
      {"\\t", "\t"},
      {"\\r", "\r"},
      {"\\a", "\a"},
      {"\\b", "\b"},
      {"\\f", "\f"},
      {"\\v", "\v"},
      {"\\\\", "\\"},
      {"\\\"", "\""},
      {"\\'", "'"},
      {"\\7", "\x07"},
      {"\\77", "?"},
      {"\\101", "A"},
      {"\\1015", "A5"},
      {"\\377", "\xff"},
      {"\\x4", "\x04"},
      {"\\x41", "A"},
      {"\\x414", "A4"},
      {"\\xfF", "\xff"},
      {"\\x4g", "\x04g"},
      {"\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80", "\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80"},
      {"\\101\\x42\\n", "AB\n"},
  };
  std::string text;
  int number = 0;
  for (const auto& [escaped, bytes] : rows) {
    text += entry("e" + std::to_string(number++), escaped);
  }
  catalogue_contents catalogue = compile(text);
  // Counting starts again so that each row gets the name it had in the text. The rows are looked
  // up by name because sorting puts "e10" before "e2", and positions in the catalogue do not
  // follow the table.
  number = 0;
  for (const auto& [escaped, bytes] : rows) {
    EXPECT_EQ(test_support::find_by_bisection(catalogue, "e" + std::to_string(number++)), bytes)
        << escaped;
  }
}

// A block ends at a blank line. Within it a draft flag marks the entry it stands in or, between
// two entries, the one that follows; with none following, it marks the last one. The header
// escapes the flag but not the rule that an empty translation is left out.
TEST(CatalogueOutput, KeepsTheHeaderAndTranslatedEntriesLeavingOutDraftsAndEmptyOnes) {
  struct row {
    std::string text;
    pairs kept;
    const char* shows;
  } rows[] = {
      {"#, draft\nmessage \"\"\ntranslation \"Language: de\\n\"\n",
       {{"", "Language: de\n"}},
       "the header is kept though marked draft"},
      {"message \"\"\ntranslation \"\"\n", {}, "a header without text is left out"},
      {"#, draft\nmessage \"a\"\ntranslation \"A\"\n\n" + entry("b", "B"),
       {{"b", "B"}},
       "a draft entry is left out, the next one is not"},
      {"# translator's note\n#, fuzzy, draft\nmessage \"a\"\ntranslation \"A\"\n",
       {},
       "draft among other flags"},
      {"#,draft\nmessage \"a\"\ntranslation \"A\"\n", {}, "no blank needed after the comma"},
      {"#, fuzzy\nmessage \"a\"\ntranslation \"A\"\n", {{"a", "A"}}, "other flags are comments"},
      {entry("a", "") + "message \"b\"\ntranslation \"\"\n  \"\"\n",
       {},
       "entries with an empty translation are left out"},
      {"message \"a\"\n# between\ntranslation \"A\"\n# after\n  \"B\"\n",
       {{"a", "AB"}},
       "comments inside an entry"},
      {"message \"a\"\r\ntranslation \"A\" \t\r\n\r\nmessage \"b\"\ntranslation \"B\"",
       {{"a", "A"}, {"b", "B"}},
       "CR before the line end, trailing blanks, no final line end"},
      {"\n\n  \t\n" + entry("a", "A") + "\n\n\n" + entry("b", "B"),
       {{"a", "A"}, {"b", "B"}},
       "runs of blank lines"},
      {"", {}, "an empty text"},
      {"# only a comment\n", {}, "only comments"},
      {"message \"\"\n  \"\"\ntranslation \"x\"\n", {{"", "x"}}, "an empty message joined"},
      {"message \"a\"\ntranslation \"A\"\nmessage \"b\"\ntranslation \"B\"\n# c\nmessage \"c\"\n"
       "translation \"C\"\n",
       {{"a", "A"}, {"b", "B"}, {"c", "C"}},
       "a message line after a complete entry starts the next one"},
      {"message \"a\"\n#, draft\ntranslation \"A\"\n\n" + entry("b", "B"),
       {{"b", "B"}},
       "a draft flag inside an entry marks it"},
      {"message \"a\"\ntranslation \"A\"\n#, draft\nmessage \"b\"\ntranslation \"B\"\n",
       {{"a", "A"}},
       "a draft flag marks the entry that follows in its block"},
      {"message \"a\"\ntranslation \"A\"\n#, draft\n  \"B\"\n\n" + entry("c", "C"),
       {{"c", "C"}},
       "a draft flag after the block's last entry marks that entry"},
      {"#, draft\n\n" + entry("a", "A") + "#, draft\n",
       {{"a", "A"}},
       "a draft flag with no entry in its block marks nothing"},
  };
  for (const row& r : rows) {
    catalogue_contents catalogue = compile(r.text);
    EXPECT_EQ(pairs_of(catalogue), r.kept) << r.shows;
    // Also run for the rows that keep nothing, where it checks that both searches cope with an
    // empty catalogue.
    expect_every_identifier_found(catalogue);
  }
}

}  // namespace
