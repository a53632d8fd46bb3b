// Plural and context lookups through the public functions: the forms a catalogue's rule picks,
// the untranslated message when nothing translates, hostile Plural-Forms headers, and
// contexts found and not found, in catalogues with and without a hash table.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "catalogue_compiler.h"
#include "catalogue_fixtures.h"
#include "fresh_process.h"
#include "quillmsg.h"
#include "temporary_directory.h"

namespace {

using namespace quillmsg_test;
using namespace std::string_literals;

// Builds the translation of the empty identifier. With an empty plural_forms the field is left out
// altogether, which is a different case from a field that is present but unusable: the first
// leaves plurals untranslated, the second falls back to the Germanic rule.
std::string header(const std::string& plural_forms) {
  std::string text = "Content-Type: text/plain; charset=UTF-8\n";
  if (!plural_forms.empty()) text += "Plural-Forms: " + plural_forms + "\n";
  return text;
}

// The pairs every catalogue of the tests holds, beside its header.
message_list german_messages() {
  // The s suffix on the literals with \0 keeps the text after the NUL: a plain literal would be
  // read as a C string and "%d file\0%d files" would shrink to "%d file". The \x04 escapes end
  // where they should because the next character, O or %, is no hexadecimal digit.
  return {
      {"%d file\0%d files"s, "%d Datei\0%d Dateien"s},
      {"Open", "Offen"},
      {"menu\x04Open", "Öffnen"},
      {"dialog\x04Open", "Geöffnet"},
      {"menu\x04%d item\0%d items"s, "%d Eintrag\0%d Einträge"s},
      {"one form\0many forms"s, "eine Form"},
  };
}

// Takes the list by value because it sorts it. The hash slots are computed from the sorted list,
// the same order that is stored in the image, so sorting must come before both; a search by
// bisection depends on that order too.
std::string image(message_list pairs, bool hashed) {
  std::sort(pairs.begin(), pairs.end());
  catalogue_image made;
  made.pairs = pairs;
  if (hashed) made.hash_slots = hash_slots_for(pairs);
  return made.bytes();
}

// The parameter says whether the catalogues that add() writes carry a hash table: true writes one,
// false leaves the library to search the sorted identifiers. Tests take it through GetParam(), so
// each TEST_P body below runs once for both kinds of file.
class PluralLookup : public ::testing::TestWithParam<bool> {
 protected:
  // A catalogue for locale with the header's Plural-Forms (none when empty) and extra pairs.
  void add(const std::string& locale, const std::string& plural_forms, message_list extra = {}) {
    // The extra pairs and the header can be appended in whatever order, since image() sorts the
    // list before it lays out the file.
    message_list pairs = german_messages();
    pairs.insert(pairs.end(), extra.begin(), extra.end());
    pairs.push_back({"", header(plural_forms)});
    write_file(tree + "/" + locale + "/LC_MESSAGES/quillkit.mo", image(pairs, GetParam()));
  }
  // Leaves LANGUAGE as the one locale variable this fixture sets, then binds the domain to the
  // tree and makes it the default, so that lookups without a domain, such as ngettext, reach the
  // catalogues. The tests call it inside the fresh process, before their first lookup.
  void use(const char* language) {
    clear_locale_environment();
    set_environment({{"LANGUAGE", language}});
    quillmsg::bindtextdomain("quillkit", tree.c_str());
    quillmsg::textdomain("quillkit");
  }
  // Must stay declared before tree: members are initialised in declaration order, and tree asks
  // scratch for its path.
  test_support::temporary_directory scratch;
  const std::string tree = scratch.file("locale");
};

// One lookup and its answer. The answer is compared as text, so a row can't tell a returned
// caller's pointer from a copy; what goes into the failure message beside the language and n.
struct plural_case {
  const char* language;
  const char* msgid;
  const char* msgid_plural;
  unsigned long n;
  const char* expected;
  const char* what;
};

// The list is built in full before the first comparison, so the lookups in it have all returned by
// then. The early answers must therefore stay valid through the later lookups.
void expect_pairs(std::initializer_list<std::pair<const char*, const char*>> pairs) {
  for (const auto& [answer, expected] : pairs) EXPECT_STREQ(answer, expected);
}

// Switches LANGUAGE between rows within one process, so a row also checks that a lookup notices
// the change and doesn't answer from the previous row's catalogue or rule. The caller must have
// called use() first, as this function binds nothing.
void run_plural_cases(std::initializer_list<plural_case> cases, PluralLookup* test) {
  (void)test;
  for (const plural_case& c : cases) {
    setenv("LANGUAGE", c.language, 1);
    EXPECT_STREQ(quillmsg::ngettext(c.msgid, c.msgid_plural, c.n), c.expected)
        << c.what << " (" << c.language << ", n=" << c.n << ")";
  }
}

TEST_P(PluralLookup, ChoosesTheFormThatTheRuleGives) {
  add("de", "nplurals=2; plural=(n != 1);");
  add("fr", "nplurals=2; plural=(n > 1);");
  add("ja", "nplurals=1; plural=0;", {{"%d thing\0%d things"s, "%d 個"}});
  // The teens are the trap in this rule. For 12, n%10 is 2 and lies within 2 to 4, but n%100 is
  // 12, neither below 10 nor at least 20, so the result is form 2, "%d psów". For 22 the last test
  // holds and the result is form 1, "%d psy".
  add("pl", "nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);",
      {{"%d dog\0%d dogs"s, "%d pies\0%d psy\0%d psów"s}});
  in_fresh_process([&] {
    use("de");
    run_plural_cases(
        {
            {"de", "%d file", "%d files", 0, "%d Dateien", "German 0"},
            {"de", "%d file", "%d files", 1, "%d Datei", "German 1"},
            {"de", "%d file", "%d files", 2, "%d Dateien", "German 2"},
            {"de", "%d file", "%d files", ULONG_MAX, "%d Dateien", "German, the largest count"},
            {"fr", "%d file", "%d files", 0, "%d Datei", "French 0 is singular"},
            {"fr", "%d file", "%d files", 2, "%d Dateien", "French 2"},
            {"ja", "%d thing", "%d things", 1, "%d 個", "one form for 1"},
            {"ja", "%d thing", "%d things", 7, "%d 個", "one form for 7"},
            {"pl", "%d dog", "%d dogs", 1, "%d pies", "Polish 1"},
            {"pl", "%d dog", "%d dogs", 3, "%d psy", "Polish 3"},
            {"pl", "%d dog", "%d dogs", 5, "%d psów", "Polish 5"},
            {"pl", "%d dog", "%d dogs", 12, "%d psów", "Polish 12"},
            {"pl", "%d dog", "%d dogs", 22, "%d psy", "Polish 22"},
            {"de", "%d cat", "%d cats", 1, "%d cat", "no entry, 1: the singular"},
            {"de", "%d cat", "%d cats", 3, "%d cats", "no entry, 3: the plural"},
            {"C", "%d file", "%d files", 1, "%d file", "the C locale, 1"},
            {"C", "%d file", "%d files", 0, "%d files", "the C locale, 0"},
            {"de", "one form", "many forms", 1, "eine Form", "the one form present"},
            {"de", "one form", "many forms", 2, "many forms", "a form missing gives the English"},
        },
        this);
    // A singular lookup of a plural entry's message and a plural lookup of a singular entry.
    setenv("LANGUAGE", "de", 1);
    // The entry "Open" holds a single text, which serves as form 0; n = 1 picks exactly that index
    // under the German rule.
    EXPECT_STREQ(quillmsg::ngettext("Open", "Opens", 1), "Offen");
    EXPECT_STREQ(quillmsg::dngettext("quillkit", "%d file", "%d files", 4), "%d Dateien");
    EXPECT_STREQ(quillmsg::dcngettext("quillkit", "%d file", "%d files", 1, -1), "%d Datei");
    // A null msgid gives null back, although n = 4 would otherwise choose the plural that was
    // passed.
    EXPECT_EQ(quillmsg::ngettext(nullptr, "%d files", 4), nullptr);
  });
}

// A catalogue asked for plurals often is searched through an index of its own after a while:
// every answer stays what the file's table gave.
TEST_P(PluralLookup, ManyLookupsKeepTheirAnswers) {
  add("de", "nplurals=2; plural=(n != 1);");
  add("pl", "nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);",
      {{"%d dog\0%d dogs"s, "%d pies\0%d psy\0%d psów"s}});
  in_fresh_process([&] {
    use("pl");
    const char* polish[] = {"%d pies", "%d psy", "%d psów"};
    for (unsigned long n = 0; n < 200; ++n) {
      // The expected index comes from the same condition compiled as C++, so the 200 answers are
      // checked against the compiler's evaluation and not against a stored list. For n = 13 it
      // gives 2, for n = 23 it gives 1.
      const unsigned long form =
          n == 1 ? 0 : (n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 10 || n % 100 >= 20)) ? 1 : 2;
      EXPECT_STREQ(quillmsg::ngettext("%d dog", "%d dogs", n), polish[form]) << n;
    }
    setenv("LANGUAGE", "de", 1);
    // Each round mixes hits, misses, an identifier without a plural and a context lookup, so that
    // whatever index the library builds on the way is asked for present and absent identifiers.
    // Round 1 is the single round that expects the singular.
    for (unsigned long round = 0; round < 100; ++round) {
      SCOPED_TRACE(round);
      EXPECT_STREQ(quillmsg::ngettext("%d file", "%d files", round),
                   round == 1 ? "%d Datei" : "%d Dateien");
      EXPECT_STREQ(quillmsg::ngettext("%d cat", "%d cats", round), round == 1 ? "%d cat" : "%d cats");
      // "%d fil" is a prefix of the stored "%d file". A comparison that stopped at the end of the
      // shorter text would wrongly find a translation here.
      EXPECT_STREQ(quillmsg::ngettext("%d fil", "%d fils", 1), "%d fil");
      EXPECT_STREQ(quillmsg::ngettext("Open", "Opens", 1), "Offen");
      EXPECT_STREQ(quillmsg::npgettext("menu", "%d item", "%d items", round),
                   round == 1 ? "%d Eintrag" : "%d Einträge");
    }
  });
}

// Gives each header a locale of its own, so that one process can meet them all by switching
// LANGUAGE. Two kinds of result are told apart: a field that can't be used gives the German forms
// by n != 1, and a missing field gives the caller's English texts.
TEST_P(PluralLookup, HostileHeadersFallBackToTheGermanicRule) {
  const std::string deep = "nplurals=2; plural=" + std::string(5000, '(') + "n" +
                           std::string(5000, ')') + ";";
  add("syntax", "nplurals=2; plural=n !=;");
  add("division", "nplurals=2; plural=n/0;");
  // The expression is the count itself, so it is in range for 0 and 1 only. For n = 5 the index 5
  // is not below nplurals = 2, and the Germanic rule then picks form 1, "%d Dateien".
  add("beyond", "nplurals=2; plural=n;");
  // Declares three forms while the entry holds two. For n = 5 the index is 2, which passes the
  // check against nplurals but has no text, so the answer is form 1 by the Germanic rule.
  add("fewer", "nplurals=3; plural=n==1 ? 0 : n==2 ? 1 : 2;");
  add("deep", deep);
  add("none", "");
  add("zero", "nplurals=0; plural=0;");
  in_fresh_process([&] {
    use("syntax");
    run_plural_cases(
        {
            {"syntax", "%d file", "%d files", 1, "%d Datei", "a syntax error, 1"},
            {"syntax", "%d file", "%d files", 7, "%d Dateien", "a syntax error, 7"},
            {"division", "%d file", "%d files", 1, "%d Datei", "a division by zero, 1"},
            {"division", "%d file", "%d files", 0, "%d Dateien", "a division by zero, 0"},
            {"beyond", "%d file", "%d files", 0, "%d Datei", "index 0 is within nplurals"},
            {"beyond", "%d file", "%d files", 1, "%d Dateien", "index 1 too"},
            {"beyond", "%d file", "%d files", 5, "%d Dateien", "index 5 is beyond nplurals"},
            {"fewer", "%d file", "%d files", 2, "%d Dateien", "index 1 exists"},
            {"fewer", "%d file", "%d files", 5, "%d Dateien", "index 2 is beyond the forms"},
            {"fewer", "%d file", "%d files", 1, "%d Datei", "index 0 exists"},
            {"deep", "%d file", "%d files", 1, "%d Datei", "5000 parentheses, 1"},
            {"deep", "%d file", "%d files", 3, "%d Dateien", "5000 parentheses, 3"},
            {"zero", "%d file", "%d files", 3, "%d Dateien", "no form at all"},
            {"none", "%d file", "%d files", 1, "%d file", "no Plural-Forms, 1"},
            {"none", "%d file", "%d files", 2, "%d files", "no Plural-Forms, 2"},
        },
        this);
    // Singular lookups are unaffected by the rule.
    EXPECT_STREQ(quillmsg::gettext("Open"), "Offen");
  });
}

TEST_P(PluralLookup, ContextsSelectTheirOwnTranslation) {
  add("de", "nplurals=2; plural=(n != 1);");
  in_fresh_process([&] {
    use("de");
    // The pointer is kept in a variable because the test compares addresses further down; two
    // equal literals need not share one address.
    const char* open = "Open";
    const struct {
      const char* answer;
      const char* expected;
      const char* what;
    } cases[] = {
        {quillmsg::pgettext("menu", "Open"), "Öffnen", "the menu's"},
        {quillmsg::dpgettext("quillkit", "dialog", "Open"), "Geöffnet", "the dialog's"},
        {quillmsg::dcpgettext(nullptr, "dialog", "Open", -1), "Geöffnet", "by category"},
        {quillmsg::gettext("Open"), "Offen", "without a context"},
        {quillmsg::pgettext(nullptr, "Open"), "Offen", "a null context is none"},
        {quillmsg::pgettext("toolbar", "Open"), "Open", "an unknown context"},
        {quillmsg::pgettext("menu", "Close"), "Close", "an unknown message"},
        {quillmsg::gettext("menu\x04Open"), "Öffnen", "the joined key is an identifier too"},
        {quillmsg::npgettext("menu", "%d item", "%d items", 1), "%d Eintrag", "plural, 1"},
        {quillmsg::dnpgettext("quillkit", "menu", "%d item", "%d items", 2), "%d Einträge",
         "plural, 2"},
        {quillmsg::dcnpgettext(nullptr, "menu", "%d item", "%d items", 0, -1), "%d Einträge",
         "plural, 0"},
        {quillmsg::npgettext("list", "%d item", "%d items", 1), "%d item",
         "plural, unknown context, 1"},
        {quillmsg::npgettext("list", "%d item", "%d items", 2), "%d items",
         "plural, unknown context, 2"},
    };
    // The lookups ran while the array was initialised, so this loop merely compares answers that
    // were collected earlier.
    for (const auto& c : cases) EXPECT_STREQ(c.answer, c.expected) << c.what;
    // Without a translation the caller's own text comes back, not a copy.
    EXPECT_EQ(quillmsg::pgettext("toolbar", open), open);
    EXPECT_EQ(quillmsg::pgettext("toolbar", nullptr), nullptr);
    // A long context is joined beyond any short buffer.
    const std::string context(1000, 'c');
    // The joined key is 1000 bytes of context, one separator and four bytes of message, 1005
    // before its NUL. It isn't in the catalogue, so the message itself must come back.
    EXPECT_STREQ(quillmsg::pgettext(context.c_str(), "Open"), "Open");
  });
}

// The compiler's plural and context entries, found through the library with and without the
// hash table.
TEST_P(PluralLookup, FindsTheCompilersEntries) {
  // This is the compiler's source text, so escapes are doubled: \\n reaches the compiler as a
  // backslash and an n. The header's translation is spread over two quoted strings, with the
  // expression continued after "&& ".
  const std::string text =
      "message \"\"\n"
      "translation \"Content-Type: text/plain; charset=UTF-8\\n\"\n"
      "            \"Plural-Forms: nplurals=3; plural=n==1 ? 0 : n%10>=2 && n%10<=4 && "
      "(n%100<10 || n%100>=20) ? 1 : 2;\\n\"\n\n"
      "message \"%d file\"\nplural \"%d files\"\n"
      "translation[0] \"%d plik\"\ntranslation[1] \"%d pliki\"\ntranslation[2] \"%d plików\"\n\n"
      "context \"menu\"\nmessage \"Open\"\ntranslation \"Otwórz\"\n\n"
      "context \"menu\"\nmessage \"%d item\"\nplural \"%d items\"\n"
      "translation[0] \"%d element\"\ntranslation[1] \"%d elementy\"\n"
      "translation[2] \"%d elementów\"\n";
  // Without the hash parameter the compiler is told to leave the table out, so both searches run
  // on files that the compiler laid out and not on images made here.
  std::vector<std::string> options;
  if (!GetParam()) options.push_back("--no-hash");
  test_support::compile_catalogue(tree + "/pl/LC_MESSAGES/quillkit.mo", text, options);
  in_fresh_process([&] {
    use("pl");
    // With this rule 4 and 22 give form 1, while 25 and 11 give form 2: 25 ends in 5 and 11 ends
    // in 1, both outside 2 to 4. "Open" exists in the menu context alone, so the plain lookup
    // returns it untranslated.
    expect_pairs({
        {quillmsg::ngettext("%d file", "%d files", 1), "%d plik"},
        {quillmsg::ngettext("%d file", "%d files", 4), "%d pliki"},
        {quillmsg::ngettext("%d file", "%d files", 25), "%d plików"},
        {quillmsg::pgettext("menu", "Open"), "Otwórz"},
        {quillmsg::npgettext("menu", "%d item", "%d items", 22), "%d elementy"},
        {quillmsg::npgettext("menu", "%d item", "%d items", 11), "%d elementów"},
        {quillmsg::gettext("Open"), "Open"},
    });
  });
}

// Bool() runs the suite with false and true; the function turns these into the name suffixes
// Bisected and Hashed.
INSTANTIATE_TEST_SUITE_P(ByHashAndByBisection, PluralLookup, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Hashed" : "Bisected"; });

}  // namespace
