// Loading and searching one catalogue file: both byte orders, hash search and bisection,
// identifiers that share their first slot, and files that are short, unknown or damaged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "catalogue_fixtures.h"
#include "opened_files.h"
#include "quillmsg.h"
#include "quillmsg_internal.h"
#include "temporary_directory.h"

namespace {

using namespace quillmsg_test;

// One cache entry for a file, released with its catalogue when the test ends.
class loaded_file {
 public:
  // The entry points into this object: at the characters of path_ and at no_fallbacks_, a list
  // that ends at once because its first element is null. The object must therefore stay where it
  // was built. Loading happens here, so a test can ask for the outcome straight away.
  explicit loaded_file(const std::string& path) : path_(path) {
    entry_.file_name = path_.data();
    entry_.fallbacks = &no_fallbacks_;
    const std::int32_t before = quillmsg::_nl_msg_cat_cntr;
    quillmsg::_nl_load_domain(&entry_);
    // Subtracting as unsigned keeps the difference right when the counter wraps: from INT32_MAX to
    // INT32_MIN it is 1, where a signed subtraction would overflow.
    counted_ = static_cast<int>(static_cast<std::uint32_t>(quillmsg::_nl_msg_cat_cntr) -
                                static_cast<std::uint32_t>(before));
  }
  ~loaded_file() {
    if (entry_.catalogue != nullptr) {
      // The file's bytes go first, because the pointer to them is stored in the catalogue that is
      // freed next. A rejected file has no catalogue and leaves nothing to free here.
      std::free(const_cast<unsigned char*>(entry_.catalogue->file_bytes));
      std::free(entry_.catalogue);
    }
  }
  bool accepted() const { return entry_.catalogue != nullptr; }
  int counted() const { return counted_; }
  const quillmsg::loaded_catalogue* catalogue() const { return entry_.catalogue; }
  // The translation, or "<none>".
  std::string find(const char* identifier) {
    const char* found = quillmsg::find_message(&entry_, identifier);
    return found != nullptr ? found : "<none>";
  }

 private:
  std::string path_;
  quillmsg::catalogue_entry* no_fallbacks_ = nullptr;
  quillmsg::catalogue_entry entry_{};
  int counted_ = 0;
};

TEST(CatalogueHash, IsThePjwHash) {
  // By hand: 'a' gives 97, then 97 * 16 + 98 = 1650, then 1650 * 16 + 99 = 26499. This is too
  // short to reach the high four bits, hence the longer text below.
  EXPECT_EQ(quillmsg::catalogue_hash("abc"), 26499u);
  EXPECT_EQ(quillmsg::catalogue_hash(""), 0u);
  // Long enough for the high nibble to fold back, against a direct computation of the rule.
  std::uint32_t h = 0;
  for (unsigned char c : std::string("a long identifier, long enough to fold")) {
    h = (h << 4) + c;
    // g holds the top four bits; they are mixed in lower down and then cleared, so the next shift
    // by 4 pushes no set bit out of the word.
    if (std::uint32_t g = h & 0xf0000000u) h = (h ^ (g >> 24)) ^ g;
  }
  EXPECT_EQ(quillmsg::catalogue_hash("a long identifier, long enough to fold"), h);
}

// Chosen for the comparisons: an empty identifier, one that is the beginning of another ("a" and
// "ab"), and one starting with a byte above 0x7f, which sorts last as unsigned but first as signed
// characters. The list itself is not sorted.
const message_list sample_messages = {
    {"", "Content-Type: text/plain; charset=UTF-8\n"},
    {"hello", "Hallo"},
    {"Usage: %s EXPRESSION\n", "Aufruf: %s AUSDRUCK\n"},
    {"missing argument after %s", "fehlendes Argument nach %s"},
    {"a", "b"},
    {"ab", "ba"},
    {"zebra", "Zebra"},
    {"\xc3\xa4rger", "\xc3\x84rger"},
};

TEST(CatalogueLoading, BothByteOrdersWithAndWithoutHashFindEveryMessage) {
  test_support::temporary_directory dir;
  for (bool opposite : {false, true}) {
    for (bool no_hash : {false, true}) {
      SCOPED_TRACE((opposite ? "opposite order" : "own order") +
                   std::string(no_hash ? ", bisection" : ", hash table"));
      const std::string path = dir.file("c.mo");
      compile_catalogue(path, sample_messages, {opposite, no_hash});
      const std::string bytes = read_file(path);
      // These are the bytes of the magic 0x950412de as a little-endian machine stores them, lowest
      // first, and the same reversed for the opposite order.
      EXPECT_EQ(bytes.substr(0, 4), opposite ? "\x95\x04\x12\xde" : "\xde\x12\x04\x95");
      // A size of 2 or less counts as having no table, so this confirms that the compiler really
      // wrote the variant that the round is meant to search.
      EXPECT_EQ(header_word(bytes, 5) > 2, !no_hash);

      loaded_file file(path);
      ASSERT_TRUE(file.accepted());
      EXPECT_EQ(file.counted(), 1);
      EXPECT_EQ(file.catalogue()->swapped, opposite ? 1 : 0);
      for (const auto& [id, translation] : sample_messages) {
        EXPECT_EQ(file.find(id.c_str()), translation) << id;
      }
      // Near misses: "hell" and "hello " differ from a stored identifier only in length, "A" only
      // in case, and "b" occurs as a translation but not as an identifier.
      for (const char* absent : {"hell", "hello ", "b", "zzz", "A"}) {
        EXPECT_EQ(file.find(absent), "<none>") << absent;
      }
    }
  }
}

TEST(CatalogueLoading, IdentifiersSharingTheirFirstSlotAreFoundByStepping) {
  test_support::temporary_directory dir;
  const std::string path = dir.file("c.mo");
  // The table size depends only on the number of pairs: learn it, then pick three identifiers
  // of equal length that start at the same slot; two go into the catalogue.
  message_list messages = {{"filler one", "1"}, {"filler two", "2"}, {"filler three", "3"}};
  compile_catalogue(path, messages);
  const std::uint32_t size = header_word(read_file(path), 5);
  ASSERT_GT(size, 2u);
  std::vector<std::string> same_slot;
  for (int i = 0; same_slot.size() < 3 && i < 100000; ++i) {
    // Starting at 10000 keeps the identifiers six characters long for i below 90000. Equal length
    // matters because a difference in length alone could otherwise tell them apart without
    // comparing the text.
    const std::string id = "k" + std::to_string(10000 + i);
    if (same_slot.empty() ||
        quillmsg::catalogue_hash(id.c_str()) % size ==
            quillmsg::catalogue_hash(same_slot[0].c_str()) % size) {
      same_slot.push_back(id);
    }
  }
  ASSERT_EQ(same_slot.size(), 3u);
  // One filler stays and two identifiers join it, so there are three pairs again and the table
  // keeps the size for which the slots were worked out. The assertion on the size below guards
  // this.
  messages.resize(1);
  messages.push_back({same_slot[0], "first"});
  messages.push_back({same_slot[1], "second"});

  for (bool opposite : {false, true}) {
    compile_catalogue(path, messages, {opposite, false});
    ASSERT_EQ(header_word(read_file(path), 5), size);
    loaded_file file(path);
    ASSERT_TRUE(file.accepted());
    // Either of the two may hold the shared first slot, depending on the order in which the
    // compiler placed them, so both are looked up: one of them is found only by stepping on.
    EXPECT_EQ(file.find(same_slot[0].c_str()), "first");
    EXPECT_EQ(file.find(same_slot[1].c_str()), "second");
    // Equal length, same slot, other text: the search steps past both and ends at an empty one.
    EXPECT_EQ(file.find(same_slot[2].c_str()), "<none>");
  }
}

TEST(CatalogueLoading, SmallHashSizesAreSearchedByBisection) {
  test_support::temporary_directory dir;
  for (std::uint32_t size : {0u, 1u, 2u}) {
    // The slot list is empty whatever size the header claims, so the strings start where the table
    // would be, and a search that used the table would take text for slots. The pairs are in
    // sorted order because bisection depends on it.
    catalogue_image image{{{"alpha", "A"}, {"beta", "B"}, {"gamma", "C"}}, {}, size, false};
    write_file(dir.file("c.mo"), image.bytes());
    loaded_file file(dir.file("c.mo"));
    ASSERT_TRUE(file.accepted()) << size;
    EXPECT_EQ(file.find("alpha"), "A");
    EXPECT_EQ(file.find("gamma"), "C");
    EXPECT_EQ(file.find("delta"), "<none>");
  }
}

TEST(CatalogueLoading, AcceptsTheSmallestCatalogueAndRejectsUnknownHeaders) {
  test_support::temporary_directory dir;
  const std::string empty = catalogue_image{}.bytes();
  ASSERT_EQ(empty.size(), 28u);
  struct header_case {
    const char* what;
    std::string bytes;
    bool accepted;
  };
  // Each damaged header differs from the accepted one in a single word: offset 4 is the revision,
  // offset 0 the magic, whose last digit is changed.
  std::string revision_one = empty;
  set_word(revision_one, 4, 1);
  std::string wrong_magic = empty;
  set_word(wrong_magic, 0, 0x950412df);
  const header_case cases[] = {
      {"28 bytes, no pairs, no table", empty, true},
      {"the same in the opposite order", catalogue_image{{}, {}, 0, true}.bytes(), true},
      {"27 bytes", empty.substr(0, 27), false},
      {"an empty file", "", false},
      {"format revision 1", revision_one, false},
      {"a wrong magic", wrong_magic, false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    write_file(dir.file("c.mo"), row.bytes);
    loaded_file file(dir.file("c.mo"));
    EXPECT_EQ(file.accepted(), row.accepted);
    EXPECT_EQ(file.counted(), row.accepted ? 1 : 0);
    // Lookups must also cope with an entry whose file was rejected and with a catalogue of no
    // pairs; both answer that there is no translation, even for the empty identifier.
    EXPECT_EQ(file.find("x"), "<none>");
    EXPECT_EQ(file.find(""), "<none>");
  }
  loaded_file missing(dir.file("missing.mo"));
  EXPECT_FALSE(missing.accepted());

  // The counter is 32 bits wide and wraps rather than overflowing.
  const std::int32_t saved = quillmsg::_nl_msg_cat_cntr;
  quillmsg::_nl_msg_cat_cntr = INT32_MAX;
  write_file(dir.file("c.mo"), empty);
  loaded_file at_limit(dir.file("c.mo"));
  EXPECT_EQ(quillmsg::_nl_msg_cat_cntr, INT32_MIN);
  // This test runs in the test process itself, so the counter is put back for whatever runs after
  // it.
  quillmsg::_nl_msg_cat_cntr = saved;
}

TEST(CatalogueLoading, AnEntryWithoutFileNameIsDecidedWithoutCatalogue) {
  quillmsg::catalogue_entry* none = nullptr;
  quillmsg::catalogue_entry entry{nullptr, 0, nullptr, nullptr, &none};
  quillmsg::_nl_load_domain(&entry);
  EXPECT_EQ(entry.decided, 1);
  EXPECT_EQ(entry.catalogue, nullptr);
}

TEST(CatalogueLoading, RejectsDamagedFilesWithoutReadingOutsideThem) {
  test_support::temporary_directory dir;
  const std::string path = dir.file("c.mo");
  const message_list messages = {{"one", "eins"}, {"two", "zwei"}, {"three", "drei"}};
  for (bool opposite : {false, true}) {
    compile_catalogue(path, messages, {opposite, false});
    const std::string good = read_file(path);
    const std::uint32_t n = header_word(good, 2);
    const std::uint32_t ids = header_word(good, 3);
    const std::uint32_t translations = header_word(good, 4);
    const std::uint32_t hash = header_word(good, 6);
    const std::uint32_t slots = header_word(good, 5);
    const auto size = static_cast<std::uint32_t>(good.size());
    // set_word stores a value in this machine's order, so for a file in the opposite order the
    // value is swapped beforehand. with_word starts from a fresh copy of the good file each time,
    // which keeps the damage of one case out of the next.
    auto word = [&](std::uint32_t value) { return opposite ? __builtin_bswap32(value) : value; };
    auto with_word = [&](std::uint32_t offset, std::uint32_t value) {
      std::string bytes = good;
      set_word(bytes, offset, word(value));
      return bytes;
    };
    std::string unterminated = good;
    unterminated[size - 1] = 'x';  // the last string's NUL
    // The first identifier's NUL: another string's NUL follows, but not where the length says.
    std::string unterminated_inside = good;
    // ids / 4 turns the table's byte offset into a word index: that word is the length and the
    // next one the offset. Their sum is the position of the NUL; for an identifier of length 3 it
    // is three bytes after the start.
    unterminated_inside[header_word(good, ids / 4 + 1) + header_word(good, ids / 4)] = 'x';
    // 0xfffffff0 + 0x14 wraps to 4, a NUL byte of the header.
    std::string wrapping_string = with_word(ids, 0x14);
    set_word(wrapping_string, ids + 4, word(0xfffffff0u));
    struct damage_case {
      const char* what;
      std::string bytes;
    };
    // Several values sit just past a limit. With n = 3 the identifier table takes 24 bytes, so
    // starting it at size - 20 runs 4 bytes over. A count of 0x20000000 times 8 bytes is 2^32,
    // which becomes 0 in 32 bits and would pass a check done in that width. Slots hold the pair's
    // index plus one, with 0 for empty, so n is the largest valid value and n + 1 the first bad
    // one. A descriptor is length then offset, so translations + 12 is the second one's offset.
    const damage_case cases[] = {
        {"cut inside the identifier table", good.substr(0, ids + 4)},
        {"cut inside the hash table", good.substr(0, hash + 4)},
        {"cut before the last NUL", good.substr(0, size - 1)},
        {"identifier table past the end", with_word(12, size)},
        {"identifier table running over the end", with_word(12, size - 8 * n + 4)},
        {"translation table past the end", with_word(16, size + 100)},
        {"hash table past the end", with_word(24, size)},
        {"hash table running over the end", with_word(20, (size - hash) / 4 + 1)},
        {"a pair count far too large", with_word(8, 0xffffffffu)},
        {"a pair count of 2^31", with_word(8, 0x80000000u)},
        {"a pair count whose table size wraps in 32 bits", with_word(8, 0x20000000u)},
        {"a string offset past the end", with_word(ids + 4, size)},
        {"a string length past the end", with_word(ids, size)},
        {"a length that overflows the offset", with_word(translations, 0xffffffffu)},
        {"a string without its NUL", unterminated},
        {"a string inside the file without its NUL", unterminated_inside},
        {"an offset and a length that wrap in 32 bits", wrapping_string},
        {"a hash slot naming a pair beyond N", with_word(hash, n + 1)},
        // The checks take descriptors and slots several at a time: the last ones, and one
        // inside a group, must be checked as well.
        {"the last identifier's length past the end", with_word(ids + 8 * (n - 1), size)},
        {"the second translation's offset past the end", with_word(translations + 12, size)},
        {"the last hash slot naming a pair beyond N", with_word(hash + 4 * (slots - 1), n + 1)},
        {"a middle hash slot naming a pair beyond N", with_word(hash + 8, n + 1)},
    };
    for (const auto& row : cases) {
      SCOPED_TRACE(std::string(row.what) + (opposite ? ", opposite order" : ""));
      write_file(path, row.bytes);
      loaded_file file(path);
      EXPECT_FALSE(file.accepted());
      EXPECT_EQ(file.counted(), 0);
      EXPECT_EQ(file.find("one"), "<none>");
    }
    // The undamaged bytes go back to the same path and must load, which shows that the rejections
    // above came from the damage and not from the path or the fixture.
    write_file(path, good);
    loaded_file intact(path);
    EXPECT_EQ(intact.find("three"), "drei");
  }
}

// A catalogue searched often is searched through an index of the library's own, made from the
// file table's answers: the answers stay the table's, also where the table gives the second of
// two equal identifiers, cannot reach one, or holds one that no text spells (a NUL inside it).
TEST(CatalogueSearch, ManySearchesGiveTheFileTablesAnswersAsTheFirstDid) {
  test_support::temporary_directory dir;
  // Seven slots: "a" (97) starts at slot 6, "b" (98) at 0, "c" (99) at 1 (empty), and "p"
  // (112) at 0, then steps by 3 to the empty slot 3.
  const message_list pairs = {
      {"a", "A"}, {"b", "B"}, {"a", "second A"}, {"c", "C"}, {std::string("p\0q", 3), "PQ"}};
  catalogue_image image{pairs, {2, 0, 0, 0, 0, 0, 3}, 0, false};
  const std::vector<std::pair<const char*, std::string>> expected = {
      {"a", "second A"}, {"b", "B"}, {"c", "<none>"}, {"p", "<none>"}, {"q", "<none>"},
      {"", "<none>"},    {"ab", "<none>"}};
  for (bool swapped : {false, true}) {
    image.swapped = swapped;
    write_file(dir.file("c.mo"), image.bytes());
    loaded_file file(dir.file("c.mo"));
    ASSERT_TRUE(file.accepted());
    for (int round = 0; round < 40; ++round) {
      for (const auto& [identifier, translation] : expected) {
        ASSERT_EQ(file.find(identifier), translation)
            << "\"" << identifier << "\", round " << round << (swapped ? ", swapped" : "");
      }
    }
  }
}

// A damaged file may make an identifier of the header's first bytes (the magic number, ended by
// the revision's zero bytes); the file's table finds it, and so it is found however often.
TEST(CatalogueSearch, AnIdentifierAtTheFilesStartIsFoundHoweverOften) {
  test_support::temporary_directory dir;
  catalogue_image image{{{"abcd", "found"}}, std::vector<std::uint32_t>(7, 0), 0, false};
  const std::string magic = image.bytes().substr(0, 4);
  image.hash_slots[quillmsg::catalogue_hash(magic.c_str()) % 7] = 1;
  std::string bytes = image.bytes();
  set_word(bytes, 28, 4);  // the identifier's length
  set_word(bytes, 32, 0);  // and its place: the magic number
  write_file(dir.file("c.mo"), bytes);
  loaded_file file(dir.file("c.mo"));
  ASSERT_TRUE(file.accepted());
  for (int round = 0; round < 40; ++round) {
    ASSERT_EQ(file.find(magic.c_str()), "found") << "round " << round;
    ASSERT_EQ(file.find("abcd"), "<none>") << "round " << round;
  }
}

// Catalogues released by their owner may give their addresses to the next ones loaded: what
// was searched often in one never answers for another.
TEST(CatalogueSearch, AnotherCatalogueLoadedInAReleasedOnesPlaceGivesItsOwnAnswers) {
  test_support::temporary_directory dir;
  for (int generation = 0; generation < 4; ++generation) {
    const std::string own = "T" + std::to_string(generation);
    compile_catalogue(dir.file("c.mo"), {{"one", "1" + own}, {"two", "2" + own}});
    loaded_file file(dir.file("c.mo"));
    ASSERT_TRUE(file.accepted());
    for (int round = 0; round < 40; ++round) {
      ASSERT_EQ(file.find("one"), "1" + own) << "round " << round;
      ASSERT_EQ(file.find("two"), "2" + own) << "round " << round;
      ASSERT_EQ(file.find("three"), "<none>") << "round " << round;
    }
  }
}

TEST(CatalogueSearch, AFullHashTableEndsAfterOneProbePerSlot) {
  // Five slots and not one empty: only the probe limit ends the search for a missing text.
  test_support::temporary_directory dir;
  // Slot values count pairs from 1. "b" hashes to 98 and starts at slot 98 mod 5 = 3, which names
  // "a", so even this hit needs stepping. "d" starts at slot 0 and has the length of the stored
  // identifiers, so its text must be compared each time.
  catalogue_image image{{{"a", "A"}, {"b", "B"}, {"c", "C"}}, {1, 2, 3, 1, 2}, 0, false};
  for (bool swapped : {false, true}) {
    image.swapped = swapped;
    write_file(dir.file("c.mo"), image.bytes());
    loaded_file file(dir.file("c.mo"));
    ASSERT_TRUE(file.accepted());
    EXPECT_EQ(file.find("b"), "B");
    EXPECT_EQ(file.find("missing"), "<none>");
    EXPECT_EQ(file.find("d"), "<none>");
  }
}

TEST(CatalogueSearch, TheEmptyIdentifierIsLookedUpLikeAnyOther) {
  test_support::temporary_directory dir;
  for (bool no_hash : {false, true}) {
    // The empty text hashes to 0 and so starts at slot 0 of a table; in sorted order it comes
    // first, which takes bisection to its lower edge.
    compile_catalogue(dir.file("c.mo"), {{"", "header text\n"}, {"x", "y"}}, {false, no_hash});
    loaded_file file(dir.file("c.mo"));
    EXPECT_EQ(file.find(""), "header text\n");
  }
}

TEST(CatalogueSearch, ReturnsAnEmptyTranslationAsStored) {
  test_support::temporary_directory dir;
  write_file(dir.file("c.mo"), catalogue_image{{{"a", ""}, {"b", "B"}}, {0, 1, 2}, 0, false}.bytes());
  loaded_file file(dir.file("c.mo"));
  ASSERT_TRUE(file.accepted());
  // "a" hashes to 97, slot 97 mod 3 = 1, which names pair 0.
  EXPECT_EQ(file.find("a"), "");
}

}  // namespace
