// Plural and context entries of the translation text: the identifiers and NUL-separated forms
// they give in the catalogue, found along their hash probe sequence by the singular message,
// and the errors of the new lines and of the header's Plural-Forms, each at its line.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "catalogue_compiler.h"
#include "catalogue_reader.h"
#include "temporary_directory.h"

namespace {

using namespace std::string_literals;

const std::string german_header =
    "message \"\"\n"
    "translation \"Content-Type: text/plain; charset=UTF-8\\n\"\n"
    "            \"Plural-Forms: nplurals=2; plural=n != 1;\\n\"\n\n";

// A null `catalogue` skips the reading, which suits runs that are expected to fail. Otherwise the
// file is read before `directory` goes out of scope; a run that wrote no out.mo leaves `catalogue`
// empty, so the caller must look at the result first.
test_support::process_result compile_text(const std::string& text, std::string* catalogue) {
  test_support::temporary_directory directory;
  directory.write("in.trn", text);
  test_support::process_result result =
      test_support::run_catalogue_compiler({"-o", "out.mo", "in.trn"}, directory.path());
  if (catalogue != nullptr) {
    std::ifstream file(directory.file("out.mo"), std::ios::binary);
    catalogue->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  return result;
}

// The pair that the hash search for the singular message reaches, or -1.
int pair_by_hash(const test_support::catalogue_contents& c, const std::string& identifier) {
  // The search is keyed by context and singular alone, so the plural is cut off before hashing:
  // "list view\x04one item\0%d items" is hashed as "list view\x04one item". Without a NUL, find
  // gives npos and substr keeps the whole identifier.
  const std::string singular = identifier.substr(0, identifier.find('\0'));
  const test_support::hash_probe probe =
      test_support::probe_for(test_support::catalogue_hash(singular), c.hash_size);
  std::uint32_t slot = probe.first_slot;
  // The bound ends the search even in a table that has no empty slot.
  for (std::uint32_t probes = 0; probes < c.hash_size; ++probes) {
    const std::uint32_t k = c.hash_slots[slot];
    // Slots hold pair numbers counted from 1, which leaves 0 for an empty slot; reaching one means
    // the identifier is not in the table.
    if (k == 0) return -1;
    // The whole identifier is compared, plural included, so a slot taken by another message is
    // passed over and the search moves on by the step.
    if (c.identifiers[k - 1] == identifier) return static_cast<int>(k - 1);
    slot = test_support::next_slot(slot, probe.step, c.hash_size);
  }
  return -1;
}

// Eight entries go in and six come out: "untranslated" is dropped because one of its two forms is
// empty, and "drafted" because of its flag. "Open" stands three times without being a duplicate,
// since no context, an empty context and "menu" give different keys.
TEST(PluralAndContextEntries, GiveTheirIdentifiersAndForms) {
  // The "one item" entry needs its no-format flag: "ein Eintrag" leaves out the plural message's
  // %d and would be refused without it. "untranslated" follows with no blank line between, which
  // is allowed once an entry is complete. The literal before "ffnen" is split because f is a
  // hexadecimal digit and would be read as part of \x96.
  const std::string text = german_header +
                           "context \"menu\"\n"
                           "message \"Open\"\n"
                           "translation \"\xc3\x96" "ffnen\"\n\n"
                           "message \"Open\"\n"
                           "translation \"Offen\"\n\n"
                           "# A context may be empty, and is still a context.\n"
                           "context \"\"\n"
                           "message \"Open\"\n"
                           "translation \"Auf\"\n\n"
                           "message \"%d file\"\n"
                           "plural \"%d files\"\n"
                           "translation[0] \"%d Datei\"\n"
                           "translation[1] \"%d \"\n"
                           "               \"Dateien\"\n\n"
                           "#, no-format\n"
                           "context \"list\"\n"
                           "        \" view\"\n"
                           "message \"one item\"\n"
                           "plural \"%d \"\n"
                           "       \"items\"\n"
                           "translation[0] \"ein Eintrag\"\n"
                           "translation[1] \"%d Eintr\xc3\xa4ge\"\n"
                           "message \"untranslated\"\n"
                           "plural \"untranslated ones\"\n"
                           "translation[0] \"\"\n"
                           "translation[1] \"unvollst\xc3\xa4ndig\"\n\n"
                           "#, draft\n"
                           "context \"x\"\n"
                           "message \"drafted\"\n"
                           "translation \"Entwurf\"\n";
  std::string bytes;
  const test_support::process_result result = compile_text(text, &bytes);
  ASSERT_TRUE(result.exited && result.status == 0) << test_support::describe(result);
  const test_support::catalogue_contents c = test_support::read_catalogue(bytes);
  // Pairs stand in byte order of their identifiers, not in text order: \x04 sorts before "%", then
  // come "O", "l" and "m". The s suffix keeps what follows an embedded \0, which a plain literal
  // would lose on conversion to std::string.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"", "Content-Type: text/plain; charset=UTF-8\nPlural-Forms: nplurals=2; plural=n != 1;\n"},
      {"\x04Open", "Auf"},
      {"%d file\0%d files"s, "%d Datei\0%d Dateien"s},
      {"Open", "Offen"},
      {"list view\x04one item\0%d items"s, "ein Eintrag\0%d Eintr\xc3\xa4ge"s},
      {"menu\x04Open", "\xc3\x96" "ffnen"},
  };
  // Stops the test on a different count, since the loop indexes the catalogue's lists by the
  // expected size.
  ASSERT_EQ(c.identifiers.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(c.identifiers[i], expected[i].first) << i;
    EXPECT_EQ(c.translations[i], expected[i].second) << i;
    // The hash table must lead to the same index as the sorted list, so a slot naming the wrong
    // pair fails even when the strings are right.
    EXPECT_EQ(pair_by_hash(c, expected[i].first), static_cast<int>(i)) << i;
  }
}

TEST(PluralAndContextEntries, ErrorsAreReportedAtTheirLines) {
  // Takes four lines, so after german_header it stands at 5 to 8, and a blank line puts the next
  // message at 10. That second "%d file" has no plural and is still a duplicate, because the
  // singular alone must be unique.
  const std::string plural_entry =
      "message \"%d file\"\nplural \"%d files\"\ntranslation[0] \"%d Datei\"\n"
      "translation[1] \"%d Dateien\"\n";
  const struct {
    std::string text;
    std::string err;
  } rows[] = {
      {german_header + "context \"a\"\n\n",
       "in.trn:5: the context has no \"message\" line\n"},
      {german_header + "context \"a\"\ncontext \"b\"\n",
       "in.trn:6: the entry already has a \"context\" line\n"},
      {german_header + "message \"a\"\ncontext \"b\"\ntranslation \"x\"\n",
       "in.trn:6: a \"context\" line must come before its \"message\"\n"},
      {german_header + "plural \"a\"\n", "in.trn:5: a \"plural\" line must follow a \"message\"\n"},
      {german_header + "message \"a\"\nplural \"b\"\nplural \"c\"\n",
       "in.trn:7: the entry already has a \"plural\" line\n"},
      {german_header + "message \"a\"\nplural \"b\"\n\n",
       "in.trn:6: the plural message has no \"translation[0]\" line\n"},
      {german_header + "message \"a\"\nplural \"b\"\ntranslation \"x\"\n",
       "in.trn:7: a plural message is translated by \"translation[0]\", \"translation[1]\" ...\n"},
      {german_header + "message \"a\"\ntranslation[0] \"x\"\n",
       "in.trn:6: a \"translation[N]\" line must follow a \"plural\" line\n"},
      {german_header + "message \"a\"\nplural \"b\"\ntranslation[1] \"x\"\n",
       "in.trn:7: expected \"translation[0]\"\n"},
      {german_header + "message \"a\"\nplural \"b\"\ntranslation[0] \"x\"\ntranslation[0] \"y\"\n",
       "in.trn:8: expected \"translation[1]\"\n"},
      {german_header + "message \"a\"\nplural \"b\"\ntranslation[0]\"x\"\n",
       "in.trn:7: expected a blank and a quoted string after \"translation[0]\"\n"},
      {german_header + plural_entry + "\nmessage \"%d file\"\ntranslation \"x\"\n",
       "in.trn:10: duplicate message; first given at line 5\n"},
      {german_header + "context \"c\"\nmessage \"a\"\ntranslation \"x\"\n\ncontext \"c\"\n"
                       "message \"a\"\ntranslation \"y\"\n",
       "in.trn:9: duplicate message; first given at line 5\n"},
      {german_header + "message \"%d file\"\nplural \"%d files\"\ntranslation[0] \"eine Datei\"\n"
                       "translation[1] \"%d Dateien\"\n",
       "in.trn:7: the translation[0]'s conversions (none) differ from the plural message's (%d)\n"},
      {german_header + "message \"%d file\"\nplural \"%d files in %s\"\n"
                       "translation[0] \"%d Datei in %s\"\ntranslation[1] \"%s: %d Dateien\"\n",
       "in.trn:8: the translation[1]'s conversions (%s %d) differ from the plural message's "
       "(%d %s)\n"},
      {"message \"\"\ntranslation \"Content-Type: text/plain; charset=UTF-8\\n\"\n"
       "            \"Plural-Forms: nplurals=2; plural=n !=;\\n\"\n\n" + plural_entry,
       "in.trn:3: the header's Plural-Forms does not parse: it must be \"nplurals=N; "
       "plural=EXPRESSION;\" with N at least 1 and a C expression over n\n"},
      {"message \"\"\ntranslation \"Plural-Forms: nplurals=0; plural=0;\\n\"\n",
       "in.trn:2: the header's Plural-Forms does not parse: it must be \"nplurals=N; "
       "plural=EXPRESSION;\" with N at least 1 and a C expression over n\n"},
      {"message \"\"\ntranslation \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n" +
           plural_entry,
       "in.trn:5: a plural entry needs the header's Plural-Forms field (\"Plural-Forms: "
       "nplurals=2; plural=n != 1;\\n\")\n"},
      {plural_entry,
       "in.trn:2: a plural entry needs the header's Plural-Forms field (\"Plural-Forms: "
       "nplurals=2; plural=n != 1;\\n\")\n"},
      {"message \"\"\ntranslation \"Plural-Forms: nplurals=3; plural=n==1 ? 0 : n==2 ? 1 : 2;\\n\"\n\n" +
           plural_entry,
       "in.trn:6: the entry has 2 translations, the header's Plural-Forms names 3\n"},
      // The header may follow the entries; errors still come in line order.
      {plural_entry + "\nmessage \"\"\ntranslation \"Plural-Forms: nplurals=1; plural=0;\\n\"\n"
                      "\nmessage \"a\"\n",
       "in.trn:3: the entry has 2 translations, the header's Plural-Forms names 1\n"
       "in.trn:9: the message has no \"translation\" line\n"},
  };
  for (const auto& row : rows) {
    const test_support::process_result result = compile_text(row.text, nullptr);
    EXPECT_TRUE(result.exited && result.status == 1) << row.text;
    // The complete output is compared, so an additional error fails the row as well as a wrong
    // one.
    EXPECT_EQ(result.err, row.err) << row.text;
  }
}

}  // namespace
