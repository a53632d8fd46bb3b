// Locale names split into parts, the normalized codeset, and the cache entries with their
// fallbacks that one name produces.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "opened_files.h"
#include "quillmsg.h"
#include "quillmsg_internal.h"

namespace {

using quillmsg::catalogue_entry;

// Characters other than letters and digits are dropped, and "iso" goes in front when no letter was
// kept: "8859_1" leaves "88591" and becomes "iso88591", while "Latin-1" has letters and becomes
// plain "latin1". "-" leaves nothing, which counts as having no letter, so the result is "iso" and
// not an empty string.
TEST(NormalizeCodeset, KeepsLettersLoweredAndDigitsAndPrefixesIsoToDigitsOnly) {
  const struct {
    const char* codeset;
    const char* normalized;
  } cases[] = {
      {"ISO-8859-1", "iso88591"}, {"88591", "iso88591"}, {"8859_1", "iso88591"},
      {"UTF-8", "utf8"},          {"Latin-1", "latin1"}, {"-", "iso"},
  };
  for (const auto& row : cases) {
    // The result is a heap string that belongs to the caller, hence the free at the end of the
    // loop body.
    char* normalized = quillmsg::_nl_normalize_codeset(row.codeset, std::strlen(row.codeset));
    EXPECT_STREQ(normalized, row.normalized) << row.codeset;
    std::free(normalized);
  }
  // Length 5 covers "UTF-8" and stops before "@euro", so a codeset can be normalized in the middle
  // of a longer name without a terminator behind it.
  char* prefix = quillmsg::_nl_normalize_codeset("UTF-8@euro", 5);
  EXPECT_STREQ(prefix, "utf8") << "only the given length counts";
  std::free(prefix);
}

// The parts of one name, "-" for a part whose bit is clear.
struct exploded {
  // As the table below shows, 0x20 stands for the territory, 0x10 for the codeset, 0x08 for the
  // normalized codeset, 4, 2 and 1 for special, sponsor and revision; 0x40 and 0x80 both belong to
  // the modifier text.
  int mask;
  std::string parts;  // language territory codeset normalized modifier special sponsor revision
};

exploded explode(const char* name) {
  // The split takes a writable buffer, so the literal is copied first. The parts are joined into a
  // string of their own before this buffer goes away.
  std::string text = name;
  const char *language, *modifier, *territory, *codeset, *normalized, *special, *sponsor,
      *revision;
  const int mask = quillmsg::_nl_explode_name(text.data(), &language, &modifier, &territory,
                                              &codeset, &normalized, &special, &sponsor, &revision);
  // One set bit out of bits is enough to print the value. A part that is present but empty prints
  // as nothing after its space, so "de_" shows two spaces where "de" shows " -".
  auto part = [&](int bits, const char* value) {
    return std::string(" ") + ((mask & bits) != 0 ? value : "-");
  };
  // The language has no bit in the mask, so it is printed unconditionally; a name such as ".UTF-8"
  // comes back whole as its language.
  std::string parts = language;
  parts += part(quillmsg::PART_TERRITORY, territory);
  parts += part(quillmsg::PART_CODESET, codeset);
  parts += part(quillmsg::PART_NORM_CODESET, normalized);
  parts += part(quillmsg::PART_MODIFIER | quillmsg::PART_AUDIENCE, modifier);
  parts += part(quillmsg::PART_SPECIAL, special);
  parts += part(quillmsg::PART_SPONSOR, sponsor);
  parts += part(quillmsg::PART_REVISION, revision);
  // This runs even for names whose normalized bit is clear, so the split must leave either null or
  // a heap pointer here.
  std::free(const_cast<char*>(normalized));
  return {mask, parts};
}

// The masks are sums of the parts found: "de_DE.ISO-8859-1" gives 0x20 + 0x10 + 0x08 = 0x38.
// "de_DE.iso88591" stays at 0x30 because normalizing changes nothing. An empty territory keeps its
// bit at the end of a name, as in "de_", but loses it before a codeset, as in "de_.x".
TEST(ExplodeName, SplitsBothSchemesIntoPartsAndTheirMask) {
  const struct {
    const char* name;
    int mask;
    const char* parts;
  } cases[] = {
      {"de", 0, "de - - - - - - -"},
      {"de_DE", 0x20, "de DE - - - - - -"},
      {"de_DE.ISO-8859-1", 0x38, "de DE ISO-8859-1 iso88591 - - - -"},
      {"de_DE.iso88591", 0x30, "de DE iso88591 - - - - -"},
      {"de_DE@euro", 0xe0, "de DE - - euro - - -"},
      {"en_US+audience", 0xe0, "en US - - audience - - -"},
      {"de_", 0x20, "de  - - - - - -"},
      {"de_.x", 0x10, "de - x - - - - -"},
      {"de@", 0x40, "de - - -  - - -"},
      {"de_DE.iso88591@euro", 0xf8, "de DE iso88591 iso88591 euro - - -"},
      {"de.UTF-8", 0x18, "de - UTF-8 utf8 - - - -"},
      {"de.", 0, "de - - - - - - -"},
      {"de@euro+x", 0xc0, "de - - - euro+x - - -"},
      {"de+aud+spec,spons_rev", 0xc7, "de - - - aud spec spons rev"},
      {"de_DE,sp", 0x22, "de DE - - - - sp -"},
      {"de_DE_r", 0x21, "de DE - - - - - r"},
      {".UTF-8", 0, ".UTF-8 - - - - - - -"},
      {"_DE", 0, "_DE - - - - - - -"},
      {"@euro", 0, "@euro - - - - - - -"},
      {"+x", 0, "+x - - - - - - -"},
      {",x", 0, ",x - - - - - - -"},
  };
  for (const auto& row : cases) {
    const exploded result = explode(row.name);
    EXPECT_EQ(result.mask, row.mask) << row.name;
    EXPECT_EQ(result.parts, row.parts) << row.name;
  }
}

// A cache of its own for one test, released with everything in it.
class local_cache {
 public:
  ~local_cache() {
    while (head != nullptr) {
      // The successor must be read before the entry is freed. The fallbacks array gets no free of
      // its own because it shares the entry's allocation.
      catalogue_entry* next = head->next;
      std::free(head->file_name);
      std::free(head);
      head = next;
    }
  }
  // The entry for a name, made as _nl_find_domain makes it.
  catalogue_entry* entry_for(const char* name, const char* directories = "D",
                             std::size_t length = 2) {
    std::string text = name;
    const char *language, *modifier, *territory, *codeset, *normalized, *special, *sponsor,
        *revision;
    const int mask = quillmsg::_nl_explode_name(text.data(), &language, &modifier, &territory,
                                                &codeset, &normalized, &special, &sponsor,
                                                &revision);
    // The length counts the terminating zero, so "D" has length 2. The final 1 permits creating
    // what is not yet in the cache; with 0 the call merely searches. The entry must not point into
    // text or normalized, since both are gone once this method returns.
    catalogue_entry* entry = quillmsg::_nl_make_l10nflist(
        &head, directories, length, mask, language, territory, codeset, normalized, modifier,
        special, sponsor, revision, "F", 1);
    std::free(const_cast<char*>(normalized));
    return entry;
  }
  // The paths of the whole cache, in its order.
  std::vector<std::string> paths() const {
    std::vector<std::string> all;
    for (const catalogue_entry* e = head; e != nullptr; e = e->next) all.push_back(e->file_name);
    return all;
  }
  catalogue_entry* head = nullptr;
};

// "D/a/F D/b/F" as "a b": the name level of each fallback.
std::string fallback_names(const catalogue_entry* entry) {
  std::string names;
  // The fallbacks array ends with a null pointer, so an entry without fallbacks gives an empty
  // string.
  for (catalogue_entry* const* f = entry->fallbacks; *f != nullptr; ++f) {
    std::string path = (*f)->file_name;
    if (!names.empty()) names += ' ';
    // This drops "D/" in front and "/F" behind: "D/de/F" has 6 characters, and 2 of them from
    // position 2 are "de". It holds for a one-letter directory and file name.
    names += path.substr(2, path.size() - 4);
  }
  return names;
}

// Fallbacks follow the submasks downwards, passing over those with both codeset bits or both
// modifier bits. For 0x38 these are 0x30, 0x28, 0x20, 0x10, 0x08 and 0, with 0x18 left out, which
// makes the six names of that row.
TEST(MakeL10nflist, BuildsTheEntryAndItsFallbacksMostSpecificFirst) {
  const struct {
    const char* name;
    const char* entry;
    bool is_virtual;
    const char* fallbacks;
  } cases[] = {
      {"de", "D/de/F", false, ""},
      {"de_DE", "D/de_DE/F", false, "de"},
      {"de_DE.ISO-8859-1", "D/de_DE.ISO-8859-1.iso88591/F", true,
       "de_DE.ISO-8859-1 de_DE.iso88591 de_DE de.ISO-8859-1 de.iso88591 de"},
      {"de_DE@euro", "D/de_DE+euro/F", false,
       "de_DE@euro de@euro de_DE+euro de+euro de_DE de"},
      {"de_DE.iso88591", "D/de_DE.iso88591/F", false, "de_DE de.iso88591 de"},
      {"en_US+audience", "D/en_US+audience/F", false,
       "en_US@audience en@audience en_US+audience en+audience en_US en"},
      {"de_", "D/de_/F", false, "de"},
      {"de_.x", "D/de.x/F", false, "de"},
      {"de@", "D/de+/F", false, "de"},
      {"de.UTF-8", "D/de.UTF-8.utf8/F", true, "de.UTF-8 de.utf8 de"},
      {"de+aud,sp", "D/de+aud,sp/F", false, "de@aud de+aud,sp de+aud de,sp de"},
  };
  for (const auto& row : cases) {
    // A new cache for each row keeps entries of earlier rows from being found again.
    local_cache cache;
    const catalogue_entry* entry = cache.entry_for(row.name);
    ASSERT_NE(entry, nullptr) << row.name;
    EXPECT_STREQ(entry->file_name, row.entry) << row.name;
    // An entry that is decided from the start has no file to try and serves through its fallbacks
    // alone.
    EXPECT_EQ(entry->decided, row.is_virtual ? 1 : 0) << row.name;
    EXPECT_EQ(fallback_names(entry), row.fallbacks) << row.name;
  }
}

TEST(MakeL10nflist, ACodesetWithModifierAttachedSetsBothCodesetBits) {
  local_cache cache;
  const catalogue_entry* entry = cache.entry_for("de_DE.iso88591@euro");
  EXPECT_STREQ(entry->file_name, "D/de_DE.iso88591.iso88591+euro/F");
  EXPECT_EQ(entry->decided, 1);
  // rfind with position 0 tests for a prefix. The name comes twice because the codeset and its
  // normalized form are the same text, so two different submasks build the same path.
  EXPECT_EQ(fallback_names(entry).rfind("de_DE.iso88591@euro de_DE.iso88591@euro ", 0), 0u)
      << fallback_names(entry);
}

TEST(MakeL10nflist, ADirectoryListGivesAVirtualEntryWithEachDirectoryInTurn) {
  local_cache cache;
  // The literal holds "A", a zero, "B" and the final zero, 4 bytes in all. The list is joined with
  // ";" in the entry's own path.
  const catalogue_entry* entry = cache.entry_for("de_DE", "A\0B", 4);
  EXPECT_STREQ(entry->file_name, "A;B/de_DE/F");
  EXPECT_EQ(entry->decided, 1);
  std::string fallbacks;
  for (catalogue_entry* const* f = entry->fallbacks; *f != nullptr; ++f) {
    fallbacks += std::string((*f)->file_name) + " ";
  }
  // The locale varies slowest: both directories are tried for de_DE before either is tried for de.
  EXPECT_EQ(fallbacks, "A/de_DE/F B/de_DE/F A/de/F B/de/F ");
}

TEST(MakeL10nflist, EachPathIsEnteredOnceAndTheCacheStaysInDescendingOrder) {
  local_cache cache;
  for (const char* name : {"de", "fr_FR", "de_DE@euro", "aa", "de_DE", "zz_ZZ.UTF-8"}) {
    cache.entry_for(name);
  }
  const std::vector<std::string> paths = cache.paths();
  for (std::size_t i = 1; i < paths.size(); ++i) {
    // Strictly greater also rules out two entries with the same path.
    EXPECT_GT(paths[i - 1], paths[i]) << "at " << i;
  }
  const catalogue_entry* de = cache.entry_for("de");
  EXPECT_EQ(cache.paths().size(), paths.size());
  // Comparing pointers shows that the fallback is the cached entry itself and not a second one
  // with the same path.
  EXPECT_EQ(cache.entry_for("de_DE")->fallbacks[0], de);
  std::string search_only = "nl";
  EXPECT_EQ(quillmsg::_nl_make_l10nflist(&cache.head, "D", 2, 0, search_only.c_str(), nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         "F", 0),
            nullptr);
  EXPECT_EQ(cache.paths().size(), paths.size());
}

// Bits above the defined parts add nothing to a path, but each one doubles the fallbacks, and
// the array must have room for all of them.
TEST(MakeL10nflist, AMaskBitAboveSixteenStillGetsRoomForEveryFallback) {
  local_cache cache;
  std::string language = "de";
  std::string territory = "DE";
  catalogue_entry* entry = quillmsg::_nl_make_l10nflist(
      &cache.head, "D", 2, 0x10000 | quillmsg::PART_TERRITORY, language.c_str(),
      territory.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "F", 1);
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(entry->file_name, "D/de_DE/F");
  // Two bits give four submasks, and without the full mask three remain: 0x10000 builds "de", 0x20
  // builds "de_DE" and 0 builds "de" again.
  EXPECT_EQ(fallback_names(entry), "de de_DE de");
}

TEST(MakeL10nflist, TheSearchPassesOverEntriesWithoutFileName) {
  local_cache cache;
  catalogue_entry* z = cache.entry_for("z");
  catalogue_entry* a = cache.entry_for("a");
  ASSERT_EQ(z->next, a);
  // A record without file name between the two, as a caller may enter one.
  auto* nameless = static_cast<catalogue_entry*>(
      std::calloc(1, sizeof(catalogue_entry) + sizeof(catalogue_entry*)));
  nameless->decided = 1;
  // calloc has zeroed the one pointer behind the record, so this is a valid, empty fallback list.
  nameless->fallbacks = reinterpret_cast<catalogue_entry**>(nameless + 1);
  z->next = nameless;
  nameless->next = a;
  // The search has to go on past the nameless record; stopping there would enter a second "a".
  EXPECT_EQ(cache.entry_for("a"), a);
  catalogue_entry* m = cache.entry_for("m");
  // The new entry goes directly behind the last larger path, so the nameless record stays in front
  // of "a".
  EXPECT_EQ(z->next, m);
  EXPECT_EQ(m->next, nameless);
  EXPECT_EQ(nameless->next, a);
}

TEST(MakeL10nflist, ALocaleLevelOfDotOrDotDotIsNeverOpened) {
  for (const char* language : {".", ".."}) {
    local_cache cache;
    catalogue_entry* entry = quillmsg::_nl_make_l10nflist(
        &cache.head, "/tmp", 5, 0, language, nullptr, nullptr, nullptr, nullptr, nullptr,
        nullptr, nullptr, "LC_MESSAGES/x.mo", 1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->decided, 1) << language;
    // Clearing the record here limits the check to files opened by find_message.
    quillmsg_test::forget_opened_files();
    EXPECT_EQ(quillmsg::find_message(entry, "x"), nullptr);
    EXPECT_EQ(quillmsg_test::opened_files(), std::vector<std::string>{});
  }
}

}  // namespace
