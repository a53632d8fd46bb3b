// Plural forms, message contexts and the conversion of translations to the locale's character
// set, seen only through the public functions. The catalogues are written here, in the layout
// that catalogue compilers give plural and context entries (identifier msgid NUL plural, hashed
// over msgid; forms NUL-separated; contexts joined by 0x04), and every expected answer comes
// from a rule computed here: hand-written plural rules of each language, and the C++ compiler's
// own evaluation of the C expressions that the headers carry.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "catalogue_fixtures.h"
#include "child_process.h"
#include "fresh_process.h"
#include "quillmsg.h"
#include "temporary_directory.h"

namespace {

using namespace quillmsg_test;

// A damaged rule must never hang a lookup: each child is ended by an alarm.
constexpr unsigned hang_seconds = 60;

// ---- Catalogue writer ---------------------------------------------------------------------------

struct entry {
  std::string id;           // msgid, msgid NUL msgid_plural, or context 0x04 ...
  std::string translation;  // one text, or the forms NUL-separated
};
using entries = std::vector<entry>;

// How catalogue_bytes() lays out one file. The same entries are written under several layouts, so
// that an answer depending on the search or on the byte order shows up; name appears in the
// traces.
struct layout {
  bool hashed = true;
  bool swapped = false;
  const char* name = "hashed";
  bool crowded = false;  // a table with one free slot more than it needs: long probe chains
};
constexpr layout hashed_layout{true, false, "hashed"};
constexpr layout bisected_layout{false, false, "without hash table"};
constexpr layout swapped_layout{true, true, "opposite byte order"};
constexpr layout crowded_layout{true, false, "crowded hash table", true};

// Puts a NUL between the parts but none at the end, as catalogue_bytes() adds the closing one:
// {"a", "b"} gives three bytes. An empty form still takes its place between two separators.
std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i != 0) out += '\0';
    out += parts[i];
  }
  return out;
}

entry plural_entry(const std::string& msgid, const std::string& plural,
                   const std::vector<std::string>& forms) {
  // Adding '\0' as a single character keeps it in the string; appending it as a C string would add
  // nothing. The recorded length thus covers msgid, NUL and plural.
  return {msgid + '\0' + plural, joined(forms)};
}

// The result can serve as the msgid of plural_entry() too, which gives context, separator, msgid,
// NUL, plural. An empty context still leaves the separator in front, so it names a different entry
// from the plain message.
std::string in_context(const std::string& context, const std::string& msgid) {
  return context + '\x04' + msgid;
}

// The header entry: the empty identifier's translation.
entry header(const std::string& plural_forms, const std::string& charset = "UTF-8") {
  // An empty charset or plural_forms leaves its field out, which lets a test have a catalogue that
  // names no character set or has no rule.
  std::string text = "Project-Id-Version: quillkit 1.0\nMIME-Version: 1.0\n";
  if (!charset.empty()) text += "Content-Type: text/plain; charset=" + charset + "\n";
  text += "Content-Transfer-Encoding: 8bit\n";
  if (!plural_forms.empty()) text += "Plural-Forms: " + plural_forms + "\n";
  return {"", text};
}

// Hashes up to the first NUL, so a plural entry gets the same value as its msgid alone. The cast
// matters for bytes from 0x80 up, which a signed char would turn into negative numbers. For "ab":
// 97, then 97 * 16 + 98 = 1650.
std::uint32_t pjw_hash(const char* text) {
  std::uint32_t h = 0;
  for (; *text != '\0'; ++text) {
    h = (h << 4) + static_cast<unsigned char>(*text);
    const std::uint32_t g = h & 0xf0000000u;
    // The top four bits are folded into bits 4 to 7 and then cleared. This keeps h below 2^28, so
    // that the next shift by four loses nothing.
    if (g != 0) h = (h ^ (g >> 24)) ^ g;
  }
  return h;
}

// Trial division up to the square root is enough for the table sizes used here, which stay small
// and far from overflowing d * d.
bool is_prime(std::uint32_t v) {
  if (v < 2) return false;
  for (std::uint32_t d = 2; d * d <= v; ++d) {
    if (v % d == 0) return false;
  }
  return true;
}

// A catalogue file image. Identifiers are sorted and hashed as C texts, that is up to their
// first NUL, as a lookup by msgid sees them; their recorded lengths cover the plural too.
std::string catalogue_bytes(entries list, layout how) {
  // Orders by the text before the first NUL, the part a lookup compares, and uses the whole string
  // merely to settle ties. Comparing whole strings alone would bring the bytes after the NUL into
  // an order that the search doesn't see.
  std::sort(list.begin(), list.end(), [](const entry& a, const entry& b) {
    const int order = std::strcmp(a.id.c_str(), b.id.c_str());
    return order < 0 || (order == 0 && a.id < b.id);
  });
  const auto n = static_cast<std::uint32_t>(list.size());
  // Stays 0 for a layout without a table; the file's header then records no slots and the filling
  // loop below doesn't run.
  std::uint32_t hash_size = 0;
  if (how.hashed) {
    // The size is raised to the next prime and must exceed n, or the search for a free slot might
    // not end. At least 3 is needed because the step is taken modulo hash_size - 2. With 161
    // entries the usual size starts at 325 and becomes 331, the crowded one starts at 162 and
    // becomes 163.
    hash_size = how.crowded ? std::max(n + 1, 3u) : 2 * n + 3;
    while (!is_prime(hash_size)) ++hash_size;
  }
  std::vector<std::uint32_t> slots(hash_size, 0);
  for (std::uint32_t k = 0; k < n && hash_size != 0; ++k) {
    const std::uint32_t h = pjw_hash(list[k].id.c_str());
    std::uint32_t index = h % hash_size;
    // The step lies between 1 and hash_size - 2. As the size is prime, repeated steps pass through
    // all slots before returning to the first, so a free slot is reached however full the table
    // is.
    const std::uint32_t step = 1 + h % (hash_size - 2);
    while (slots[index] != 0) {
      // Adds the step modulo the table size without leaving the range. With size 11, index 9 and
      // step 5: 9 is at least 11 - 5 = 6, so the new index is 9 - 6 = 3, the same as 14 modulo 11.
      index = index >= hash_size - step ? index - (hash_size - step) : index + step;
    }
    // Entries are numbered from 1 in the table, because 0 marks a free slot.
    slots[index] = k + 1;
  }
  // The file starts with seven words of four bytes, hence 28. Each table takes eight bytes per
  // entry, a length and an offset. For 4 entries and 11 slots: identifiers at 28, translations at
  // 60, slots at 92 and the strings from 136.
  const std::uint32_t ids = 28, translations = ids + 8 * n, hash = translations + 8 * n;
  std::uint32_t offset = hash + 4 * hash_size;
  std::vector<std::uint32_t> words = {0x950412deu, 0, n, ids, translations, hash_size, hash};
  std::string strings;
  std::vector<std::uint32_t> id_table, translation_table;
  for (const entry& e : list) {
    // The recorded length leaves out the closing NUL but counts those inside the entry; the offset
    // then moves on by one byte more than the length.
    id_table.insert(id_table.end(), {static_cast<std::uint32_t>(e.id.size()), offset});
    strings += e.id + '\0';
    offset += static_cast<std::uint32_t>(e.id.size() + 1);
  }
  // A second pass, so that the translations' strings follow those of all identifiers; offset
  // simply runs on. Both passes must go through the list in the same order, since the n-th row of
  // one table belongs to the n-th row of the other.
  for (const entry& e : list) {
    translation_table.insert(translation_table.end(),
                             {static_cast<std::uint32_t>(e.translation.size()), offset});
    strings += e.translation + '\0';
    offset += static_cast<std::uint32_t>(e.translation.size() + 1);
  }
  // The order of these three inserts must match the offsets computed above: identifiers,
  // translations, slots.
  words.insert(words.end(), id_table.begin(), id_table.end());
  words.insert(words.end(), translation_table.begin(), translation_table.end());
  words.insert(words.end(), slots.begin(), slots.end());
  std::string image;
  for (std::uint32_t w : words) {
    // Swaps the numbers alone, header, tables and slots alike. The strings are bytes and are
    // appended unchanged.
    if (how.swapped) w = __builtin_bswap32(w);
    image.append(reinterpret_cast<const char*>(&w), 4);
  }
  return image + strings;
}

// ---- Fixture -----------------------------------------------------------------------------------

class PluralsContextsCharsets : public ::testing::Test {
 protected:
  // Writes to the path the library looks under: tree, locale, category, domain.mo. Calling it
  // again with the same names writes to the same path, which the tests that go through several
  // layouts rely on; they do so before starting the process that reads the file.
  void add(const std::string& locale, const entries& list, layout how = hashed_layout,
           const std::string& category = "LC_MESSAGES", const std::string& domain = "quillkit") {
    write_file(tree + "/" + locale + "/" + category + "/" + domain + ".mo",
               catalogue_bytes(list, how));
  }
  // In the child: quillkit (the default domain) and other bound to the tree, the locale
  // variables cleared and then set as given.
  void start(std::initializer_list<variable> settings) const {
    // Set first, so that the time limit covers the setup as well as the lookups. The signal's
    // default action ends the process, which turns an endless loop into a failure.
    alarm(hang_seconds);
    clear_locale_environment();
    set_environment(settings);
    quillmsg::bindtextdomain("quillkit", tree.c_str());
    quillmsg::bindtextdomain("other", tree.c_str());
    quillmsg::textdomain("quillkit");
  }
  // Declared before tree, whose initialiser uses it.
  test_support::temporary_directory scratch;
  const std::string tree = scratch.file("locale");
};

// A lookup's answer as a text; a null answer, which no lookup here may give, shows as such.
std::string text(const char* answer) { return answer != nullptr ? answer : "(null)"; }

// What the untranslated plural lookup must give: the very pointer of msgid for n = 1, of the
// plural otherwise.
const char* untranslated(const char* msgid, const char* plural, unsigned long n) {
  return n == 1 ? msgid : plural;
}

// Counts up to 1000 take the modulo rules through each pair of last digits, alone and after a
// hundred. The list needs a 64-bit unsigned long, as it ends with that type's greatest value.
std::vector<unsigned long> counts_to_check() {
  std::vector<unsigned long> counts;
  for (unsigned long n = 0; n <= 1000; ++n) counts.push_back(n);
  // Beyond 32 bits: a count cut to 32 bits would turn 2^32 + 1 into 1 and 2^32 + 2 into 2.
  const unsigned long beyond[] = {
      4294967295ul,          4294967296ul,           4294967297ul,          4294967298ul,
      4294967301ul,          4294967317ul,           4294967412ul,          1000000000001ul,
      1000000000022ul,       1000000000112ul,        1000000000103ul,       9223372036854775807ul,
      9223372036854775808ul, 18446744073709551614ul, 18446744073709551615ul};
  counts.insert(counts.end(), std::begin(beyond), std::end(beyond));
  return counts;
}

// ---- Plural rules of languages
// -------------------------------------------------------------------

// Each language's rule as its grammar states it, independently of the header's C expression.
unsigned long germanic_form(unsigned long n) { return n == 1 ? 0 : 1; }
// Differs from the Germanic rule at 0 alone, which makes 0 the count that tells the two rules
// apart.
unsigned long french_form(unsigned long n) { return n == 0 || n == 1 ? 0 : 1; }
unsigned long polish_form(unsigned long n) {
  // One; then counts ending in 2, 3 or 4 except the teens; then all others.
  if (n == 1) return 0;
  // Looks at the two digits separately, where the header's expression compares n%100 with 10 and
  // 20. For 112 the last digit is 2 but the tens digit is 1, so the form is 2; for 1022 the digits
  // are 2 and 2, so it is 1.
  const unsigned long last_digit = n % 10, tens_digit = n / 10 % 10;
  if (last_digit >= 2 && last_digit <= 4 && tens_digit != 1) return 1;
  return 2;
}
unsigned long arabic_form(unsigned long n) {
  // Zero, one, two, few (last two digits 3-10), many (11-99), other (00-02 after a hundred).
  if (n <= 2) return n;
  // Beyond 2 the last two digits decide: 103 gives 3, 111 gives 4, and 102 gives 5, not 2, because
  // the first three forms are for the counts 0, 1 and 2 themselves.
  const unsigned long last_two = n % 100;
  if (last_two >= 3 && last_two <= 10) return 3;
  if (last_two >= 11) return 4;
  return 5;
}
unsigned long japanese_form(unsigned long) { return 0; }

// A rule twice over: as the text that goes into the catalogue's header and as a function written
// separately. form_for must return less than forms, since language_catalogue() writes exactly that
// number of texts.
struct language {
  const char* locale;
  const char* plural_forms;
  unsigned long forms;
  unsigned long (*form_for)(unsigned long n);
};

// The order matters beyond this table: a later test takes the German row as languages[1] and the
// Polish one as languages[3].
const language languages[] = {
    {"en", "nplurals=2; plural=(n != 1);", 2, germanic_form},
    {"de", "nplurals=2; plural=n != 1;", 2, germanic_form},
    {"fr", "nplurals=2; plural=(n > 1);", 2, french_form},
    {"pl", "nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);",
     3, polish_form},
    {"ar",
     "nplurals=6; plural=(n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : "
     "n%100>=11 ? 4 : 5);",
     6, arabic_form},
    {"ja", "nplurals=1; plural=0;", 1, japanese_form},
};

// Names locale and index in the text, so a wrong answer shows which catalogue and which form it
// came from. The %lu stays as it is, since lookups don't format: index 2 for pl gives "pl: 2 %lu".
std::string form_text(const std::string& locale, unsigned long index) {
  return locale + ": " + std::to_string(index) + " %lu";
}

// Holds the same msgid with and without the menu context. The forms differ by the prefix "menu ",
// so that a lookup which drops or invents the context gives a visibly different text.
entries language_catalogue(const language& lang) {
  std::vector<std::string> forms;
  for (unsigned long i = 0; i < lang.forms; ++i) forms.push_back(form_text(lang.locale, i));
  std::vector<std::string> context_forms;
  for (unsigned long i = 0; i < lang.forms; ++i) {
    context_forms.push_back("menu " + form_text(lang.locale, i));
  }
  return {header(lang.plural_forms),
          plural_entry("%lu file", "%lu files", forms),
          {"hello", std::string(lang.locale) + ": hello"},
          plural_entry(in_context("menu", "%lu file"), "%lu files", context_forms)};
}

TEST_F(PluralsContextsCharsets, PluralRulesOfSixLanguagesChooseTheFormTheirGrammarGives) {
  const std::vector<unsigned long> counts = counts_to_check();
  // The layouts write to the same path one after another. The lookups run in a new process each
  // time, so a catalogue loaded under the previous layout can't answer for this one.
  for (const layout how : {hashed_layout, bisected_layout, swapped_layout}) {
    for (const language& lang : languages) {
      SCOPED_TRACE(std::string(lang.locale) + ", " + how.name);
      add(lang.locale, language_catalogue(lang), how);
      in_fresh_process([&] {
        start({{"LANGUAGE", lang.locale}});
        int failures = 0;
        for (unsigned long n : counts) {
          // Computed from the language's own function, without the header's expression, so a
          // shared mistake in reading the expression can't hide.
          const std::string expected = form_text(lang.locale, lang.form_for(n));
          const std::string expected_in_menu = "menu " + expected;
          const std::string got[] = {
              text(quillmsg::ngettext("%lu file", "%lu files", n)),
              text(quillmsg::dngettext("quillkit", "%lu file", "%lu files", n)),
              text(quillmsg::dngettext(nullptr, "%lu file", "%lu files", n)),
              text(quillmsg::dcngettext("quillkit", "%lu file", "%lu files", n, -1))};
          const std::string got_in_menu[] = {
              text(quillmsg::npgettext("menu", "%lu file", "%lu files", n)),
              text(quillmsg::dnpgettext("quillkit", "menu", "%lu file", "%lu files", n)),
              text(quillmsg::dcnpgettext("quillkit", "menu", "%lu file", "%lu files", n, -1))};
          for (const std::string& answer : got) {
            // The counter is raised only on a mismatch, as && skips it otherwise. It limits the
            // output to 20 reports for one language and layout; by then the test has failed
            // anyway.
            if (answer != expected && failures++ < 20) {
              ADD_FAILURE() << "n = " << n << ": expected \"" << expected << "\", got \"" << answer
                            << "\"";
            }
          }
          for (const std::string& answer : got_in_menu) {
            if (answer != expected_in_menu && failures++ < 20) {
              ADD_FAILURE() << "context, n = " << n << ": expected \"" << expected_in_menu
                            << "\", got \"" << answer << "\"";
            }
          }
        }
        // The singular lookups of the same catalogue answer as ever.
        EXPECT_STREQ(quillmsg::gettext("hello"), (std::string(lang.locale) + ": hello").c_str());
      });
    }
  }
}

TEST_F(PluralsContextsCharsets, EachCatalogueAnswersWithItsOwnRule) {
  // Polish lacks the message and German has it: the German forms under the German rule. The
  // time category's German catalogue has the French rule.
  add("pl", {header(languages[3].plural_forms), {"hello", "pl: hello"}});
  // This call and the next write two German catalogues for the same domain, in LC_MESSAGES and in
  // LC_TIME. They carry different rules and texts, so the answer shows which file was used.
  add("de", language_catalogue(languages[1]));
  add("de",
      {header("nplurals=2; plural=n > 1;"),
       plural_entry("%lu file", "%lu files", {"de time: 0 %lu", "de time: 1 %lu"})},
      hashed_layout, "LC_TIME");
  // The category -1 leads to the LC_MESSAGES files and 5 to the LC_TIME file, as the expected
  // texts show. The count 0 separates the two German rules: n != 1 gives form 1, n > 1 gives form
  // 0.
  const struct {
    const char* what;
    std::initializer_list<variable> settings;
    int category;
    unsigned long n;
    const char* expected;
  } cases[] = {
      {"the next locale's catalogue, with its rule", {{"LANGUAGE", "pl:de"}}, -1, 5, "de: 1 %lu"},
      {"... for one", {{"LANGUAGE", "pl:de"}}, -1, 1, "de: 0 %lu"},
      {"... for 22, where Polish would give its second form",
       {{"LANGUAGE", "pl:de"}},
       -1,
       22,
       "de: 1 %lu"},
      {"a fallback locale's catalogue", {{"LANG", "de_AT"}}, -1, 0, "de: 1 %lu"},
      {"the time category's catalogue and rule", {{"LC_TIME", "de"}}, 5, 0, "de time: 0 %lu"},
      {"... two", {{"LC_TIME", "de"}}, 5, 2, "de time: 1 %lu"},
      {"the time category under LANGUAGE", {{"LANGUAGE", "de"}}, 5, 1, "de time: 0 %lu"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    in_fresh_process([&] {
      start(row.settings);
      EXPECT_STREQ(quillmsg::dcngettext("quillkit", "%lu file", "%lu files", row.n, row.category),
                   row.expected);
    });
  }
}

TEST_F(PluralsContextsCharsets, TheRuleIsTheHeadersPluralFormsFieldWhereverItStands) {
  const char* msgid = "%lu file";
  const char* plural = "%lu files";
  // Rows marked french must follow n > 1. In the first row the mention inside X-Comment would give
  // one form for all counts, so n = 2 would yield f0 where f1 is expected.
  const struct {
    const char* what;
    std::string header_text;
    bool french;  // false: no rule, the untranslated message
  } cases[] = {
      {"the field after a value that mentions it",
       "Project-Id-Version: x\nX-Comment: Plural-Forms: nplurals=1; plural=0;\n"
       "Plural-Forms: nplurals=2; plural=n > 1;\n",
       true},
      {"the only line, without a newline", "Plural-Forms: nplurals=2; plural=n > 1;", true},
      {"the first line", "Plural-Forms: nplurals=2; plural=n > 1;\nMIME-Version: 1.0\n", true},
      {"tabs between the tokens", "Plural-Forms: nplurals=2; plural=n\t>\t1;\n", true},
      {"another field whose name ends in it", "X-Plural-Forms: nplurals=2; plural=n > 1;\n", false},
  };
  int row_number = 0;
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    // A locale per row, p0, p1 and so on, keeps the headers in separate files.
    const std::string locale = "p" + std::to_string(row_number++);
    add(locale, {{"", row.header_text}, plural_entry(msgid, plural, {"f0", "f1"})});
    in_fresh_process([&] {
      start({{"LANGUAGE", locale.c_str()}});
      for (unsigned long n : {0ul, 1ul, 2ul}) {
        const char* got = quillmsg::ngettext(msgid, plural, n);
        if (row.french) {
          EXPECT_EQ(text(got), n > 1 ? "f1" : "f0") << "n = " << n;
        } else {
          // Compares the pointer and not the text: without a rule the caller's own msgid or plural
          // must come back, although the entry itself is in the catalogue.
          EXPECT_EQ(got, untranslated(msgid, plural, n)) << "n = " << n << ": " << text(got);
        }
      }
    });
  }
}

TEST_F(PluralsContextsCharsets, EveryKindOfEntryIsFoundAmongManyThatShareTheirSlots) {
  // Singular, plural, context and context-plural entries whose identifiers are prefixes of one
  // another, in tables where most probes meet another entry first.
  entries list = {header("nplurals=2; plural=n != 1;")};
  // Four entries for each of 40 keys plus the header make 161, which the crowded layout puts into
  // 163 slots. The key stands at the end of the identifiers, so "item 1" is a prefix of "item 12".
  for (int k = 0; k < 40; ++k) {
    const std::string key = std::to_string(k);
    list.push_back({"item " + key, "Eintrag " + key});
    list.push_back(plural_entry("%lu item " + key, "%lu items " + key,
                                {"%lu Eintrag " + key, "%lu Eintraege " + key}));
    list.push_back({in_context("ctx", "item " + key), "ctx Eintrag " + key});
    list.push_back(plural_entry(in_context("ctx", "%lu item " + key), "%lu items " + key,
                                {"ctx %lu Eintrag " + key, "ctx %lu Eintraege " + key}));
  }
  for (const layout how : {crowded_layout, bisected_layout, swapped_layout}) {
    SCOPED_TRACE(how.name);
    add("de", list, how);
    in_fresh_process([&] {
      start({{"LANGUAGE", "de"}});
      for (int k = 0; k < 40; ++k) {
        const std::string key = std::to_string(k);
        SCOPED_TRACE(key);
        // Both texts are named here because the lookups that must fail return one of these two
        // buffers, and the test compares the addresses.
        const std::string one = "%lu item " + key, many = "%lu items " + key;
        EXPECT_EQ(text(quillmsg::gettext(("item " + key).c_str())), "Eintrag " + key);
        EXPECT_EQ(text(quillmsg::pgettext("ctx", ("item " + key).c_str())), "ctx Eintrag " + key);
        EXPECT_EQ(text(quillmsg::ngettext(one.c_str(), many.c_str(), 1)), "%lu Eintrag " + key);
        EXPECT_EQ(text(quillmsg::ngettext(one.c_str(), many.c_str(), 3)), "%lu Eintraege " + key);
        EXPECT_EQ(text(quillmsg::npgettext("ctx", one.c_str(), many.c_str(), 1)),
                  "ctx %lu Eintrag " + key);
        EXPECT_EQ(text(quillmsg::npgettext("ctx", one.c_str(), many.c_str(), 0)),
                  "ctx %lu Eintraege " + key);
        // Prefixes and extensions of present identifiers are absent.
        const std::string longer = one + "x";
        // "%lu item 1x" extends a stored identifier, the next line's "%lu item" is a prefix of
        // stored ones, and "ct" is a prefix of the stored context. All must miss; the first two
        // return the plural for n = 2, the last the msgid for n = 1.
        EXPECT_EQ(quillmsg::ngettext(longer.c_str(), many.c_str(), 2), many.c_str());
        EXPECT_EQ(quillmsg::ngettext("%lu item", many.c_str(), 2), many.c_str());
        EXPECT_EQ(quillmsg::npgettext("ct", one.c_str(), many.c_str(), 1), one.c_str());
      }
    });
  }
}

// A singular lookup (gettext, pgettext) of an identifier that the catalogue holds only as a
// plural entry's msgid keeps the answer that singular lookups always gave, which depends on the
// file's layout: the message through a hash table (its length test sees the plural) and the
// first form through bisection (its comparison stops at the NUL).
TEST_F(PluralsContextsCharsets, ASingularLookupOfAPluralEntryKeepsTheFileSearchsAnswer) {
  const entries list = {header("nplurals=2; plural=n != 1;"),
                        plural_entry("%lu file", "%lu files", {"%lu Datei", "%lu Dateien"}),
                        plural_entry(in_context("ctx", "%lu file"), "%lu files",
                                     {"ctx %lu Datei", "ctx %lu Dateien"})};
  // Expected is the output of two lookups, gettext and pgettext, separated by a newline. A miss
  // returns the msgid without its context, hence the same text twice in the first row.
  const struct {
    layout how;
    const char* expected;
  } cases[] = {
      {hashed_layout, "%lu file\n%lu file"},
      {bisected_layout, "%lu Datei\nctx %lu Datei"},
  };
  for (const auto& c : cases) {
    add("de", list, c.how);
    // The child prints its answers and the parent compares the output, so one string records what
    // both lookups gave for the layout.
    const test_support::process_result result = test_support::run_in_child([&] {
      start({{"LANGUAGE", "de"}});
      std::printf("%s\n%s", quillmsg::gettext("%lu file"), quillmsg::pgettext("ctx", "%lu file"));
    });
    EXPECT_EQ(result.out, c.expected) << c.how.name;
  }
}

// ---- Untranslated plural lookups
// ------------------------------------------------------------------

TEST_F(PluralsContextsCharsets, WithoutCatalogueTranslationOrHeaderTheMessageOrItsPluralComesBack) {
  // Three forms are stored so that a lookup which applied some rule where none should apply would
  // find a text like "f1" and be noticed, instead of falling back by accident.
  const std::vector<std::string> forms = {"f0", "f1", "f2"};
  add("de", {header("nplurals=2; plural=n != 1;"), plural_entry("other", "others", forms)});
  add("nohead", {plural_entry("%lu file", "%lu files", forms)});
  add("noplural", {header(""), plural_entry("%lu file", "%lu files", forms)});
  const struct {
    const char* what;
    std::initializer_list<variable> settings;
  } cases[] = {
      {"the C locale", {}},
      {"LANG=C", {{"LANG", "C"}}},
      {"POSIX first", {{"LANGUAGE", "POSIX:de"}}},
      {"no catalogue for the locale", {{"LANGUAGE", "xx"}}},
      {"a catalogue without the message", {{"LANGUAGE", "de"}}},
      {"a catalogue without header", {{"LANGUAGE", "nohead"}}},
      {"a header without Plural-Forms", {{"LANGUAGE", "noplural"}}},
  };
  // 4294967297 is here because it becomes 1 when cut to 32 bits and would then return the
  // singular; the greatest count must take the plural as well.
  const unsigned long counts[] = {0, 1, 2, 5, 21, 4294967297ul, 18446744073709551615ul};
  const char* msgid = "%lu file";
  const char* plural = "%lu files";
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    in_fresh_process([&] {
      start(row.settings);
      for (unsigned long n : counts) {
        SCOPED_TRACE(n);
        // The expected value is one of the two pointers passed in, so a copy with the same text
        // would fail the comparisons below.
        const char* expected = untranslated(msgid, plural, n);
        EXPECT_EQ(quillmsg::ngettext(msgid, plural, n), expected);
        EXPECT_EQ(quillmsg::dngettext("quillkit", msgid, plural, n), expected);
        EXPECT_EQ(quillmsg::dcngettext("quillkit", msgid, plural, n, -1), expected);
        // This domain was not bound by start(), so no catalogue of the tree belongs to it.
        EXPECT_EQ(quillmsg::dngettext("unbound", msgid, plural, n), expected);
        EXPECT_EQ(quillmsg::npgettext("menu", msgid, plural, n), expected);
        EXPECT_EQ(quillmsg::dcnpgettext("quillkit", "menu", msgid, plural, n, -1), expected);
      }
    });
  }
}

// ---- Hostile and unusual Plural-Forms headers
// -------------------------------------------------------

// The rule that every unusable expression falls back to, as a form index.
unsigned long germanic(unsigned long n) { return n != 1 ? 1 : 0; }

// Reserves the full length first, as some headers repeat a piece a million times. repeated("ab",
// 3) gives "ababab".
std::string repeated(const std::string& piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// The texts f0, f1, f2 and so on name their own index, so an answer tells directly which form was
// chosen.
std::vector<std::string> numbered_forms(unsigned long count) {
  std::vector<std::string> forms;
  for (unsigned long i = 0; i < count; ++i) forms.push_back("f" + std::to_string(i));
  return forms;
}

// forms_present is kept apart from the nplurals in the text, because an index can be valid by the
// header and still have no form in the entry, or the other way round. form_for gives the index
// that must be chosen after any fallback.
struct header_case {
  const char* what;
  std::string plural_forms;
  unsigned long forms_present;
  std::function<unsigned long(unsigned long)> form_for;
};

TEST_F(PluralsContextsCharsets, HeadersThatCannotServeFallBackToTheGermanicRule) {
  // Many rows with nplurals=2 store three forms, so that an index of 2 would find a text if the
  // check against nplurals were left out. In the row that divides by n % 3, n = 4 gives 2/1 = 2, n
  // = 5 gives 2/2 = 1, and n = 3 divides by zero and takes the Germanic form 1.
  const std::vector<header_case> cases = {
      {"an operator without operand", "nplurals=2; plural=n +;", 3, germanic},
      {"an unclosed parenthesis", "nplurals=2; plural=(n > 1;", 3, germanic},
      {"a word after the expression", "nplurals=2; plural=n > 1 x;", 3, germanic},
      {"a name other than n", "nplurals=2; plural=m > 1;", 3, germanic},
      {"an empty expression", "nplurals=2; plural=;", 3, germanic},
      {"two operators in a row", "nplurals=2; plural=n > > 1;", 3, germanic},
      {"an index at nplurals, although the entry has that form", "nplurals=2; plural=n;", 3,
       [](unsigned long n) { return n < 2 ? n : germanic(n); }},
      {"an index beyond the forms present", "nplurals=3; plural=n==0 ? 0 : n==1 ? 1 : 2;", 2,
       [](unsigned long n) { return n < 2 ? n : germanic(n); }},
      {"an index below a huge nplurals but beyond the forms present",
       "nplurals=1000000; plural=n;", 3, [](unsigned long n) { return n < 3 ? n : germanic(n); }},
      {"a division by zero", "nplurals=3; plural=n / 0;", 3, germanic},
      {"a remainder by zero", "nplurals=3; plural=n % 0;", 3, germanic},
      {"a division by zero for some counts only",
       "nplurals=3; plural=n % 3 ? 2 / (n % 3) : 1 / (n % 3);", 3,
       [](unsigned long n) { return n % 3 == 0 ? germanic(n) : 2 / (n % 3); }},
      {"a division that && keeps from zero", "nplurals=2; plural=n != 0 && 5 / n == 5;", 2,
       [](unsigned long n) -> unsigned long { return n == 1 ? 1 : 0; }},
      {"a division that || keeps from zero", "nplurals=2; plural=n == 0 || 7 / n == 3;", 2,
       [](unsigned long n) -> unsigned long { return n == 0 || n == 2 ? 1 : 0; }},
      {"counts are unsigned long: n - 2 wraps below 2", "nplurals=2; plural=n - 2 > 5;", 2,
       [](unsigned long n) -> unsigned long { return n < 2 || n > 7 ? 1 : 0; }},
      {"parentheses nested 10000 deep",
       "nplurals=2; plural=" + repeated("(", 10000) + "n > 1" + repeated(")", 10000) + ";", 2,
       germanic},
      {"parentheses nested a million deep",
       "nplurals=2; plural=" + repeated("(", 1000000) + "n > 1" + repeated(")", 1000000) + ";", 2,
       germanic},
      {"negations nested 10000 deep", "nplurals=2; plural=" + repeated("!", 10000) + "(n > 1);", 2,
       germanic},
      {"negations nested a million deep",
       "nplurals=2; plural=" + repeated("!", 1000000) + "(n > 1);", 2, germanic},
  };
  // The small counts lie on both sides of the limits in the rows above: for n - 2 > 5 the count 1
  // wraps to a huge number and gives 1, 7 gives 0 and 8 gives 1. The counts beyond 32 bits end in
  // values that would look like 1 and 2 if cut.
  std::vector<unsigned long> counts = {0,
                                       1,
                                       2,
                                       3,
                                       4,
                                       5,
                                       6,
                                       7,
                                       8,
                                       9,
                                       21,
                                       100,
                                       1000,
                                       4294967297ul,
                                       4294967298ul,
                                       18446744073709551615ul};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const header_case& row = cases[i];
    SCOPED_TRACE(row.what);
    const std::string locale = "h" + std::to_string(i);
    // The number of forms comes from the row and not from its header, which is how the two can
    // disagree.
    add(locale, {header(row.plural_forms),
                 plural_entry("%lu file", "%lu files", numbered_forms(row.forms_present))});
    in_fresh_process([&] {
      start({{"LANGUAGE", locale.c_str()}});
      for (unsigned long n : counts) {
        EXPECT_EQ(text(quillmsg::ngettext("%lu file", "%lu files", n)),
                  "f" + std::to_string(row.form_for(n)))
            << "n = " << n;
      }
    });
  }
}

// Headers whose meaning the rules leave open: any of the named answers will do, but the lookup
// returns, and returns one of them.
TEST_F(PluralsContextsCharsets, DoubtfulHeadersGiveOneOfTheSoundAnswersAndNeverCrashOrHang) {
  // The kinds of answer that a row can accept. They become texts inside the loop below, since what
  // each stands for depends on the count.
  enum answer { rule_value, germanic_form_of_n, untranslated_message, first_form };
  const struct {
    const char* what;
    std::string plural_forms;
    // Used only where the row accepts rule_value; other rows still name a function here, as a
    // field can't be left out in the middle of the initialiser.
    std::function<unsigned long(unsigned long)> rule;  // the expression's own value
    std::set<answer> accepted;
  } cases[] = {
      {"nplurals 0",
       "nplurals=0; plural=0;",
       [](unsigned long) { return 0ul; },
       {germanic_form_of_n, untranslated_message}},
      {"no plural expression", "nplurals=2;", germanic, {germanic_form_of_n, untranslated_message}},
      {"no nplurals",
       "plural=n > 1;",
       french_form,
       {rule_value, germanic_form_of_n, untranslated_message}},
      {"nplurals not a number",
       "nplurals=x; plural=n > 1;",
       french_form,
       {germanic_form_of_n, untranslated_message}},
      {"nplurals beyond any count",
       "nplurals=99999999999999999999999; plural=n > 1;",
       french_form,
       {rule_value, germanic_form_of_n, untranslated_message}},
      {"a number beyond unsigned long",
       "nplurals=2; plural=n > 99999999999999999999999;",
       [](unsigned long) { return 0ul; },
       {rule_value, germanic_form_of_n, untranslated_message}},
      {"no semicolon at the end",
       "nplurals=2; plural=n > 1",
       french_form,
       {rule_value, germanic_form_of_n}},
      {"a conditional chain a million deep",
       "nplurals=2; plural=" + repeated("n == 0 ? 0 : ", 1000000) + "n > 1;",
       french_form,
       {rule_value, germanic_form_of_n}},
      {"a sum of a million terms",
       "nplurals=2; plural=n" + repeated(" + 0", 1000000) + " > 1;",
       french_form,
       {rule_value, germanic_form_of_n}},
  };
  const unsigned long counts[] = {0, 1, 2, 5, 4294967297ul};
  const std::vector<std::string> forms = numbered_forms(3);
  int row_number = 0;
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    const std::string locale = "d" + std::to_string(row_number++);
    add(locale, {header(row.plural_forms), plural_entry("%lu file", "%lu files", forms)});
    in_fresh_process([&] {
      start({{"LANGUAGE", locale.c_str()}});
      for (unsigned long n : counts) {
        const char* got = quillmsg::ngettext("%lu file", "%lu files", n);
        // Built anew for each count. Two accepted kinds may give the same text and then merge: for
        // "plural=n > 1;" and n = 5 the rule and the Germanic form are both f1, which leaves f1
        // and "%lu files" as sound answers.
        std::set<std::string> sound;
        for (answer a : row.accepted) {
          switch (a) {
            case rule_value:
              // The bound keeps the access within the three stored forms; a value beyond them
              // would add nothing to the accepted answers.
              if (row.rule(n) < forms.size()) sound.insert(forms[row.rule(n)]);
              break;
            case germanic_form_of_n:
              sound.insert(forms[germanic(n)]);
              break;
            case untranslated_message:
              sound.insert(n == 1 ? "%lu file" : "%lu files");
              break;
            case first_form:
              sound.insert(forms[0]);
              break;
          }
        }
        EXPECT_TRUE(sound.count(text(got)) == 1) << "n = " << n << ": got \"" << got << "\"";
      }
    });
  }
}

// ---- The expression language --------------------------------------------------------------------

// The header's expression and the same expression compiled here as C++ over an unsigned long n:
// the compiler is the independent evaluator. Precedence is the point, so no parentheses are
// added where the language does not need them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
// clang-format off
#define RULE(expression) \
  { #expression, [](unsigned long n) -> unsigned long { return (expression); } }
// RULE puts the same tokens into the header's text and into a compiled function, so the two can't
// drift apart. The functions convert their result to unsigned long, as an index is. For !n + !(n -
// 1) * 2 the count 0 gives 1, the count 1 gives 0 + 1 * 2 = 2, and greater counts give 0.
const struct {
  const char* expression;
  unsigned long (*value)(unsigned long n);
} expression_cases[] = {
    RULE(n % 10 + n / 100),
    RULE(n * 3 % 7),
    RULE(n % 7 * 3),
    RULE(n%7*3+1),  // no blanks between the tokens
    RULE(1 + n % 5 * 2 - 1),
    RULE(n - n / 3 * 3),
    RULE(n % 100 / 10 * 10 + n % 10),
    RULE((n + 1) * 2 % 11),
    RULE(n < 3 + 2),
    RULE(n > 5 && n < 10 || n == 50),
    RULE(n == 50 || n > 5 && n < 10),
    RULE(n % 4 == 1 ? 10 : n % 4 == 2 ? 20 : n % 4 == 3 ? 30 : 40),
    RULE(n != 1 ? n % 10 != 0 ? 7 : 8 : 9),
    RULE((n % 2 ? 3 : 4) * (n % 3 ? 5 : 6)),
    RULE(!n + !(n - 1) * 2),
    RULE(!!n + !!(n % 3)),
    RULE((n % 10 <= 3) == (n % 10 >= 1)),
    RULE(n % 2 == 0 != (n % 3 == 0)),
    RULE(n >= 10 && n <= 20 ? n - 10 : n % 10),
    RULE(n % 1000000 / 10000),
    RULE(n / 4294967296 % 50),
    RULE(n * 1000000007 % 97),
};
#undef RULE
// clang-format on
#pragma GCC diagnostic pop

TEST_F(PluralsContextsCharsets, PluralExpressionsAreEvaluatedAsCOverAnUnsignedLongCount) {
  // nplurals 100 with 100 forms present: the form named by a value below 100, the Germanic
  // rule's form for any other value.
  const std::vector<std::string> forms = numbered_forms(100);
  // The counts beyond 32 bits matter here, since rows such as n / 4294967296 % 50 and n *
  // 1000000007 % 97 give other results when computed in 32 bits.
  const std::vector<unsigned long> counts = counts_to_check();
  int row_number = 0;
  for (const auto& row : expression_cases) {
    SCOPED_TRACE(row.expression);
    const std::string locale = "e" + std::to_string(row_number++);
    add(locale, {header(std::string("nplurals=100; plural=") + row.expression + ";"),
                 plural_entry("%lu file", "%lu files", forms)});
    in_fresh_process([&] {
      start({{"LANGUAGE", locale.c_str()}});
      int failures = 0;
      for (unsigned long n : counts) {
        const unsigned long value = row.value(n);
        // For n % 10 + n / 100 the count 1000 gives 0 + 10, so f10 is expected. The greatest count
        // gives a value far beyond 99, so the Germanic rule's f1 is expected.
        const std::string& expected = forms[value < 100 ? value : germanic(n)];
        const std::string got = text(quillmsg::ngettext("%lu file", "%lu files", n));
        // Reports at most ten mismatches for one expression; a wrong precedence would otherwise
        // fail for hundreds of counts.
        if (got != expected && failures++ < 10) {
          ADD_FAILURE() << "n = " << n << ": expected \"" << expected << "\", got \"" << got
                        << "\"";
        }
      }
    });
  }
}

// ---- Contexts
// --------------------------------------------------------------------------------------

TEST_F(PluralsContextsCharsets, ContextsSelectTheirOwnTranslationAndMissesGiveTheMessage) {
  // "Open" appears plain, in two named contexts and in the empty one, each with its own text, so
  // the answer shows which key was looked up. "Only here" exists in the menu context alone and
  // "%lu file" has no entry in dialog or in the empty context.
  add("de", {header("nplurals=2; plural=n != 1;"),
             {"Open", "Oeffnen"},
             {in_context("menu", "Open"), "Menue: Oeffnen"},
             {in_context("dialog", "Open"), "Dialog: Oeffnen"},
             {in_context("", "Open"), "leer: Oeffnen"},
             {in_context("menu", "Only here"), "Menue: nur hier"},
             plural_entry("%lu file", "%lu files", {"%lu Datei", "%lu Dateien"}),
             plural_entry(in_context("menu", "%lu file"), "%lu files",
                          {"Menue: %lu Datei", "Menue: %lu Dateien"})});
  // The French catalogue holds no context entries, so that with LANGUAGE set to fr:de a context
  // lookup has to go on to the German file while a plain one stops at the French.
  add("fr", {header("nplurals=2; plural=n > 1;"),
             {"Open", "Ouvrir"},
             plural_entry("%lu file", "%lu files", {"fr: %lu fichier", "fr: %lu fichiers"})});
  // These pointers are shared by the lookups and the expected values, because a miss is checked by
  // address.
  const char* open = "Open";
  const char* only_here = "Only here";
  const char* close = "Close";
  const char* ope = "Ope";
  const char* file = "%lu file";
  const char* files = "%lu files";
  const struct {
    const char* what;
    const char* language;
    // The call is wrapped in a function so that it runs in the child after the bindings are made,
    // and not while the table is being built.
    std::function<const char*()> lookup;
    // Read in two ways: as a text to compare when same_pointer is false, and as an address when it
    // is true. A miss must return the message without the context in front.
    const char* expected;  // the translation, or the very pointer that must come back
    bool same_pointer;
  } cases[] = {
      {"found", "de", [&] { return quillmsg::pgettext("menu", open); }, "Menue: Oeffnen", false},
      {"another context of the same message", "de",
       [&] { return quillmsg::pgettext("dialog", open); }, "Dialog: Oeffnen", false},
      {"the empty context is a context", "de", [&] { return quillmsg::pgettext("", open); },
       "leer: Oeffnen", false},
      {"an unknown context: the message, not its plain translation", "de",
       [&] { return quillmsg::pgettext("toolbar", open); }, open, true},
      {"a message missing in the context", "de", [&] { return quillmsg::pgettext("menu", close); },
       close, true},
      {"a prefix of a message in the context", "de",
       [&] { return quillmsg::pgettext("menu", ope); }, ope, true},
      {"a context-only message without context", "de", [&] { return quillmsg::gettext(only_here); },
       only_here, true},
      {"a context-only message in its context", "de",
       [&] { return quillmsg::pgettext("menu", only_here); }, "Menue: nur hier", false},
      {"the plain message is untouched by its contexts", "de",
       [&] { return quillmsg::gettext(open); }, "Oeffnen", false},
      {"the joined key through gettext, as any identifier", "de",
       [&] { return quillmsg::gettext("menu\x04Open"); }, "Menue: Oeffnen", false},
      {"dpgettext", "de", [&] { return quillmsg::dpgettext("quillkit", "menu", open); },
       "Menue: Oeffnen", false},
      {"dpgettext, default domain", "de",
       [&] { return quillmsg::dpgettext(nullptr, "menu", open); }, "Menue: Oeffnen", false},
      {"dcpgettext", "de", [&] { return quillmsg::dcpgettext("quillkit", "menu", open, -1); },
       "Menue: Oeffnen", false},
      {"dpgettext, a domain without catalogues", "de",
       [&] { return quillmsg::dpgettext("other", "menu", open); }, open, true},
      {"dcpgettext, a category without catalogues", "de",
       [&] { return quillmsg::dcpgettext("quillkit", "menu", open, 5); }, open, true},
      {"the C locale", nullptr, [&] { return quillmsg::pgettext("menu", open); }, open, true},
      {"a locale that lacks the context: the next locale", "fr:de",
       [&] { return quillmsg::pgettext("menu", open); }, "Menue: Oeffnen", false},
      {"a locale that lacks the context and no other", "fr",
       [&] { return quillmsg::pgettext("menu", open); }, open, true},
      {"plural in a context, one", "de",
       [&] { return quillmsg::npgettext("menu", file, files, 1); }, "Menue: %lu Datei", false},
      {"plural in a context, none", "de",
       [&] { return quillmsg::npgettext("menu", file, files, 0); }, "Menue: %lu Dateien", false},
      {"plural in a context, many", "de",
       [&] { return quillmsg::npgettext("menu", file, files, 4294967297ul); }, "Menue: %lu Dateien",
       false},
      {"dnpgettext", "de", [&] { return quillmsg::dnpgettext("quillkit", "menu", file, files, 2); },
       "Menue: %lu Dateien", false},
      {"dcnpgettext", "de",
       [&] { return quillmsg::dcnpgettext("quillkit", "menu", file, files, 1, -1); },
       "Menue: %lu Datei", false},
      {"plural in an unknown context, one", "de",
       [&] { return quillmsg::npgettext("dialog", file, files, 1); }, file, true},
      {"plural in an unknown context, two", "de",
       [&] { return quillmsg::npgettext("dialog", file, files, 2); }, files, true},
      {"plural in a context, the next locale's catalogue and rule", "fr:de",
       [&] { return quillmsg::npgettext("menu", file, files, 0); }, "Menue: %lu Dateien", false},
      {"plural without context in the first locale, its rule", "fr:de",
       [&] { return quillmsg::ngettext(file, files, 0); }, "fr: %lu fichier", false},
      {"a plural entry is not a context entry", "de",
       [&] { return quillmsg::npgettext("", file, files, 2); }, files, true},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    in_fresh_process([&] {
      // A null language starts the child with the locale variables cleared and none set, which is
      // the C locale and gives no translation.
      if (row.language != nullptr) {
        start({{"LANGUAGE", row.language}});
      } else {
        start({});
      }
      const char* got = row.lookup();
      if (row.same_pointer) {
        EXPECT_EQ(got, row.expected) << "got \"" << (got != nullptr ? got : "(null)") << "\"";
      } else {
        EXPECT_STREQ(got, row.expected);
      }
    });
  }
}

// ---- Character sets
// -------------------------------------------------------------------------------

// Locales made for the tests with localedef in a directory of their own (LOCPATH), so that they
// do not depend on what the machine has installed.
class ConvertedTranslations : public PluralsContextsCharsets {
 protected:
  // Runs once for the suite, since making a locale is slow compared with a lookup. The directory
  // must exist before the first make_locale(), which writes into it; the three results decide in
  // SetUp() whether the tests can run.
  static void SetUpTestSuite() {
    locales = std::make_unique<test_support::temporary_directory>();
    made_latin1 = make_locale("de_DE", "ISO-8859-1", "de_DE.ISO-8859-1");
    made_ascii = make_locale("en_US", "ANSI_X3.4-1968", "en_US.ASCII");
    made_utf8 = make_locale("de_DE", "UTF-8", "de_DE.UTF-8");
  }
  static void TearDownTestSuite() { locales.reset(); }
  // Whether the locale could be made and is taken by setlocale, tried in a child.
  static bool make_locale(const char* source, const char* charmap, const char* name) {
    // The option -c lets localedef write its output in spite of warnings. It may then still end
    // with a nonzero status, which is why the next line rejects only a command that could not be
    // started.
    const std::string command = std::string("localedef -c -i ") + source + " -f " + charmap + " '" +
                                locales->file(name) + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) == -1) return false;
    const test_support::process_result taken = test_support::run_in_child([&] {
      // Set in the child, so that the attempt leaves the environment and the locale of the test
      // program as they were.
      setenv("LOCPATH", locales->path().c_str(), 1);
      // Passes the outcome back as the exit status. _exit skips the handlers and the flushing of
      // buffers that the child inherited from the test program.
      _exit(std::setlocale(LC_ALL, name) != nullptr ? 0 : 1);
    });
    // A child ended by a signal has not exited and so counts as a locale that can't be used.
    return taken.exited && taken.status == 0;
  }
  void SetUp() override {
    // Skips instead of failing when one of the locales is missing, since that says something about
    // the machine and nothing about the library. The catalogues below are written only when the
    // tests will run.
    if (!made_latin1 || !made_ascii || !made_utf8) {
      GTEST_SKIP() << "localedef could not make de_DE.ISO-8859-1, en_US.ASCII and de_DE.UTF-8 "
                      "(the locale sources and character maps are missing)";
    }
    // The literals are split before an "e" because a hexadecimal escape takes as many hexadecimal
    // digits as follow: "\x9fe" would be one escape too large for a char. "Broken" contains 0xff,
    // a byte that does not occur in UTF-8, and "Euro" a character that ISO-8859-1 lacks.
    add("de", {header("nplurals=2; plural=n != 1;", "UTF-8"),
               {"Size",
                "Gr\xc3\xb6\xc3\x9f"
                "e"},
               {"File", "Datei"},
               {"Euro", "\xe2\x82\xac 5"},
               {"Broken",
                "Gr\xc3\xb6\xff"
                "e"},
               {"Mixed",
                "Datei Gr\xc3\xb6\xc3\x9f"
                "e"},
               plural_entry("%lu size", "%lu sizes",
                            {"%lu Gr\xc3\xb6\xc3\x9f"
                             "e",
                             "%lu Gr\xc3\xb6\xc3\x9f"
                             "en"}),
               plural_entry("%lu file", "%lu files", {"%lu Datei", "%lu Dateien"}),
               {in_context("menu", "Size"),
                "Men\xc3\xbc: Gr\xc3\xb6\xc3\x9f"
                "e"}});
    // Stored in ISO-8859-1, one byte per letter. "Long" has 5000 bytes that become 10000 in UTF-8,
    // so a conversion can't rely on the output being no longer than the input.
    add("fr", {header("nplurals=2; plural=n > 1;", "ISO-8859-1"),
               {"Size", "Taille \xe9t\xe9"},
               {"Long", repeated("\xe4", 5000)},
               plural_entry("%lu size", "%lu sizes", {"%lu \xe9t\xe9", "%lu \xe9t\xe9s"})});
    // Names no character set, so there is nothing to convert from and the stored bytes are
    // expected in each locale that uses it.
    add("nc", {header("nplurals=2; plural=n != 1;", ""),
               {"Size",
                "Gr\xc3\xb6\xc3\x9f"
                "e"}});
    // Shared by two locales that differ in layout alone, the opposite byte order and no hash
    // table, so conversion can be checked on both.
    const entries plural_sizes = {header("nplurals=2; plural=n != 1;", "UTF-8"),
                                  plural_entry("%lu size", "%lu sizes",
                                               {"%lu Gr\xc3\xb6\xc3\x9f"
                                                "e",
                                                "%lu Gr\xc3\xb6\xc3\x9f"
                                                "en"}),
                                  plural_entry(in_context("menu", "%lu size"), "%lu sizes",
                                               {"Men\xc3\xbc %lu Gr\xc3\xb6\xc3\x9f"
                                                "e",
                                                "Men\xc3\xbc %lu Gr\xc3\xb6\xc3\x9f"
                                                "en"})};
    add("sw", plural_sizes, swapped_layout);
    add("bi", plural_sizes, bisected_layout);
    // A second domain in the same locale directory. Its text begins with "andere", which shows
    // that the answer came from this file and not from quillkit's.
    add("de",
        {header("", "UTF-8"),
         {"Size",
          "andere Gr\xc3\xb6\xc3\x9f"
          "e"}},
        hashed_layout, "LC_MESSAGES", "other");
  }
  // In the child: the locale named for every category (null keeps the C locale the program
  // starts in), then the domains bound.
  void start_in(const char* locale, std::initializer_list<variable> settings) const {
    // LOCPATH must be in place before setlocale is called, because that call searches it for the
    // locales made above. start() goes first since it clears and sets the locale variables.
    start(settings);
    setenv("LOCPATH", locales->path().c_str(), 1);
    if (locale != nullptr) {
      // A locale that can't be set would make the following comparisons meaningless. An assertion
      // leaves just this function, so the caller's lookups still run after the failure is
      // recorded.
      ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << locale;
    }
  }
  // Static, because the suite makes the locales once while each test gets a fixture object of its
  // own. The definitions follow the class.
  static std::unique_ptr<test_support::temporary_directory> locales;
  static bool made_latin1, made_ascii, made_utf8;
};

std::unique_ptr<test_support::temporary_directory> ConvertedTranslations::locales;
bool ConvertedTranslations::made_latin1 = false;
bool ConvertedTranslations::made_ascii = false;
bool ConvertedTranslations::made_utf8 = false;

// A row has one of two outcomes. When message is null the answer must equal expected byte for
// byte; when it is set, expected is ignored and the caller's own pointer must come back, which is
// how a failed conversion shows.
struct conversion_case {
  const char* what;
  const char* locale;    // for setlocale; null: none called
  const char* language;  // LANGUAGE, or null
  const char* codeset;   // bound for quillkit first, or null
  std::function<const char*()> lookup;
  std::string expected;  // the bytes, unless the message must come back
  const char* message;   // non-null: this very pointer must come back
};

// These have names because failed conversions are checked by address, and equal literals need not
// share one. Being outside the test function, they can be used by its lambdas without a capture.
const char* size_msg = "Size";
const char* mixed_msg = "Mixed";
const char* euro_msg = "Euro";
const char* broken_msg = "Broken";
const char* one_size = "%lu size";
const char* sizes = "%lu sizes";

TEST_F(ConvertedTranslations, TranslationsReachTheLocalesCharacterSetWholeOrNotAtAll) {
  // In UTF-8 the two special letters take two bytes each, seven bytes in all; the next constant
  // has the same word in five bytes, with c3 b6 turned into f6 and c3 9f into df.
  const std::string utf8_size =
      "Gr\xc3\xb6\xc3\x9f"
      "e";
  const std::string latin1_size =
      "Gr\xf6\xdf"
      "e";
  // Each row crosses the locale's character set with that of the catalogue. A translation arrives
  // whole or the message does: under ASCII, "Mixed" begins with letters that would convert, yet
  // nothing of it may be returned. For a plural form that can't be converted, n chooses between
  // the caller's two texts, as without a catalogue.
  const conversion_case cases[] = {
      // The C and POSIX locales pass the catalogue's bytes through.
      {"no setlocale: the catalogue's bytes", nullptr, "de", nullptr,
       [] { return quillmsg::gettext(size_msg); }, utf8_size, nullptr},
      {"the C locale: the catalogue's bytes", "C", "de", nullptr,
       [] { return quillmsg::gettext(size_msg); }, utf8_size, nullptr},
      {"the POSIX locale: the catalogue's bytes", "POSIX", "de", nullptr,
       [] { return quillmsg::gettext(size_msg); }, utf8_size, nullptr},
      {"the C locale: even text no other set could take", "C", "de", nullptr,
       [] { return quillmsg::gettext(broken_msg); },
       "Gr\xc3\xb6\xff"
       "e",
       nullptr},
      {"the C locale: Latin-1 bytes unchanged", "C", "fr", nullptr,
       [] { return quillmsg::gettext(size_msg); }, "Taille \xe9t\xe9", nullptr},
      {"the C locale: plural forms unchanged", "C", "de", nullptr,
       [] { return quillmsg::ngettext(one_size, sizes, 2); },
       "%lu Gr\xc3\xb6\xc3\x9f"
       "en",
       nullptr},
      // ISO-8859-1.
      {"UTF-8 to Latin-1", "de_DE.ISO-8859-1", "de", nullptr,
       [] { return quillmsg::gettext(size_msg); }, latin1_size, nullptr},
      {"plain ASCII stays", "de_DE.ISO-8859-1", "de", nullptr,
       [] { return quillmsg::gettext("File"); }, "Datei", nullptr},
      {"a character Latin-1 lacks: the message", "de_DE.ISO-8859-1", "de", nullptr,
       [] { return quillmsg::gettext(euro_msg); }, "", euro_msg},
      {"bytes that are not UTF-8: the message", "de_DE.ISO-8859-1", "de", nullptr,
       [] { return quillmsg::gettext(broken_msg); }, "", broken_msg},
      {"a plural form, one", "de_DE.ISO-8859-1", "de", nullptr,
       [] { return quillmsg::ngettext(one_size, sizes, 1); },
       "%lu Gr\xf6\xdf"
       "e",
       nullptr},
      {"a plural form, many", "de_DE.ISO-8859-1", "de", nullptr,
       [] { return quillmsg::ngettext(one_size, sizes, 4294967297ul); },
       "%lu Gr\xf6\xdf"
       "en",
       nullptr},
      {"a context", "de_DE.ISO-8859-1", "de", nullptr,
       [] { return quillmsg::pgettext("menu", size_msg); },
       "Men\xfc: Gr\xf6\xdf"
       "e",
       nullptr},
      {"Latin-1 to Latin-1 unchanged", "de_DE.ISO-8859-1", "fr", nullptr,
       [] { return quillmsg::gettext(size_msg); }, "Taille \xe9t\xe9", nullptr},
      {"a catalogue that names no character set: its bytes", "de_DE.ISO-8859-1", "nc", nullptr,
       [] { return quillmsg::gettext(size_msg); }, utf8_size, nullptr},
      {"the domain's own catalogue is converted too", "de_DE.ISO-8859-1", "de", nullptr,
       [] { return quillmsg::dgettext("other", size_msg); },
       "andere Gr\xf6\xdf"
       "e",
       nullptr},
      {"a catalogue in the opposite byte order", "de_DE.ISO-8859-1", "sw", nullptr,
       [] { return quillmsg::ngettext(one_size, sizes, 2); },
       "%lu Gr\xf6\xdf"
       "en",
       nullptr},
      {"... a plural in a context", "de_DE.ISO-8859-1", "sw", nullptr,
       [] { return quillmsg::npgettext("menu", one_size, sizes, 1); },
       "Men\xfc %lu Gr\xf6\xdf"
       "e",
       nullptr},
      {"a catalogue without hash table", "de_DE.ISO-8859-1", "bi", nullptr,
       [] { return quillmsg::npgettext("menu", one_size, sizes, 2); },
       "Men\xfc %lu Gr\xf6\xdf"
       "en",
       nullptr},
      // ASCII.
      {"ASCII: an umlaut gives the message", "en_US.ASCII", "de", nullptr,
       [] { return quillmsg::gettext(size_msg); }, "", size_msg},
      {"ASCII: never the converted part of a text", "en_US.ASCII", "de", nullptr,
       [] { return quillmsg::gettext(mixed_msg); }, "", mixed_msg},
      {"ASCII: text it holds", "en_US.ASCII", "de", nullptr,
       [] { return quillmsg::gettext("File"); }, "Datei", nullptr},
      {"ASCII: an unconvertible plural form, one", "en_US.ASCII", "de", nullptr,
       [] { return quillmsg::ngettext(one_size, sizes, 1); }, "", one_size},
      {"ASCII: an unconvertible plural form, many", "en_US.ASCII", "de", nullptr,
       [] { return quillmsg::ngettext(one_size, sizes, 3); }, "", sizes},
      {"ASCII: a convertible plural form", "en_US.ASCII", "de", nullptr,
       [] { return quillmsg::ngettext("%lu file", "%lu files", 3); }, "%lu Dateien", nullptr},
      {"ASCII: an unconvertible context", "en_US.ASCII", "de", nullptr,
       [] { return quillmsg::pgettext("menu", size_msg); }, "", size_msg},
      {"ASCII: Latin-1 text gives the message, by n = 1 alone", "en_US.ASCII", "fr", nullptr,
       [] { return quillmsg::ngettext(one_size, sizes, 0); }, "", sizes},
      // UTF-8.
      {"UTF-8 to UTF-8 unchanged", "de_DE.UTF-8", "de", nullptr,
       [] { return quillmsg::gettext(size_msg); }, utf8_size, nullptr},
      {"Latin-1 to UTF-8", "de_DE.UTF-8", "fr", nullptr, [] { return quillmsg::gettext(size_msg); },
       "Taille \xc3\xa9t\xc3\xa9", nullptr},
      {"Latin-1 to UTF-8, twice as long", "de_DE.UTF-8", "fr", nullptr,
       [] { return quillmsg::gettext("Long"); }, repeated("\xc3\xa4", 5000), nullptr},
      {"Latin-1 plural forms to UTF-8", "de_DE.UTF-8", "fr", nullptr,
       [] { return quillmsg::ngettext(one_size, sizes, 2); }, "%lu \xc3\xa9t\xc3\xa9s", nullptr},
      // A bound character set.
      {"bound UTF-8 under Latin-1", "de_DE.ISO-8859-1", "fr", "UTF-8",
       [] { return quillmsg::gettext(size_msg); }, "Taille \xc3\xa9t\xc3\xa9", nullptr},
      {"bound Latin-1 under UTF-8", "de_DE.UTF-8", "de", "ISO-8859-1",
       [] { return quillmsg::gettext(size_msg); }, latin1_size, nullptr},
      {"bound Latin-1, a plural form", "de_DE.UTF-8", "de", "ISO-8859-1",
       [] { return quillmsg::dngettext("quillkit", one_size, sizes, 7); },
       "%lu Gr\xf6\xdf"
       "en",
       nullptr},
      {"bound ASCII: an umlaut gives the message", "de_DE.UTF-8", "de", "ASCII",
       [] { return quillmsg::gettext(size_msg); }, "", size_msg},
      {"bound ASCII: text it holds", "de_DE.UTF-8", "de", "ASCII",
       [] { return quillmsg::gettext("File"); }, "Datei", nullptr},
      {"a binding for quillkit leaves another domain to the locale", "de_DE.UTF-8", "de",
       "ISO-8859-1", [] { return quillmsg::dgettext("other", size_msg); },
       "andere Gr\xc3\xb6\xc3\x9f"
       "e",
       nullptr},
      {"a bound character set applies in the C locale too", "C", "de", "ISO-8859-1",
       [] { return quillmsg::gettext(size_msg); }, latin1_size, nullptr},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    in_fresh_process([&] {
      if (row.language != nullptr) {
        start_in(row.locale, {{"LANGUAGE", row.language}});
      } else {
        start_in(row.locale, {});
      }
      // Binds the character set after the locale is set and before the first lookup. It concerns
      // quillkit alone; the row that reads the domain other depends on that.
      if (row.codeset != nullptr) quillmsg::bind_textdomain_codeset("quillkit", row.codeset);
      const char* got = row.lookup();
      if (row.message != nullptr) {
        // Compared by address: a translation that happened to have the message's text would not
        // pass.
        EXPECT_EQ(got, row.message) << "got \"" << (got != nullptr ? got : "(null)") << "\"";
      } else {
        EXPECT_EQ(text(got), row.expected);
      }
    });
  }
}

TEST_F(ConvertedTranslations, TheLocaleOfTheEnvironmentChoosesTheCatalogueAndTheCharacterSet) {
  // LANG alone names both: de_DE.ISO-8859-1 falls back to the de catalogue, and setlocale
  // takes the same name. LANGUAGE=de with LANG=C keeps the catalogue's bytes.
  const struct {
    const char* what;
    std::initializer_list<variable> settings;
    std::string expected;
  } cases[] = {
      {"LANG=de_DE.ISO-8859-1",
       {{"LANG", "de_DE.ISO-8859-1"}},
       "Gr\xf6\xdf"
       "e"},
      {"LC_ALL=de_DE.ISO-8859-1",
       {{"LC_ALL", "de_DE.ISO-8859-1"}},
       "Gr\xf6\xdf"
       "e"},
      {"LANG=de_DE.UTF-8",
       {{"LANG", "de_DE.UTF-8"}},
       "Gr\xc3\xb6\xc3\x9f"
       "e"},
      {"LANGUAGE=de with LANG=C",
       {{"LANGUAGE", "de"}, {"LANG", "C"}},
       "Gr\xc3\xb6\xc3\x9f"
       "e"},
      {"LANGUAGE=de with LANG=POSIX",
       {{"LANGUAGE", "de"}, {"LANG", "POSIX"}},
       "Gr\xc3\xb6\xc3\x9f"
       "e"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    in_fresh_process([&] {
      // Null leaves the program's initial C locale in place, so that the next call can take the
      // locale from the variables just set.
      start_in(nullptr, row.settings);
      ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr);
      EXPECT_EQ(text(quillmsg::gettext(size_msg)), row.expected);
      // The stored singular form is "%lu " followed by the same word as the plain message, so one
      // expected value serves both lookups.
      EXPECT_EQ(text(quillmsg::ngettext(one_size, sizes, 1)), "%lu " + row.expected);
    });
  }
}

TEST_F(ConvertedTranslations, EachNewTargetConvertsAfreshAndEarlierAnswersStayValid) {
  // The steps share one process on purpose: the same message is asked for under changing targets,
  // so a conversion kept from one target must not answer for the next. The first two answers are
  // held and compared again at the end.
  in_fresh_process([&] {
    start_in("de_DE.ISO-8859-1", {{"LANGUAGE", "de"}});
    const char* latin1 = quillmsg::gettext(size_msg);
    EXPECT_EQ(text(latin1),
              "Gr\xf6\xdf"
              "e");
    EXPECT_EQ(text(quillmsg::gettext(size_msg)),
              "Gr\xf6\xdf"
              "e")
        << "asked again";

    // The environment stays as it was; only the locale set in the process changes, and the next
    // lookup has to notice it.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    const char* utf8 = quillmsg::gettext(size_msg);
    EXPECT_EQ(text(utf8),
              "Gr\xc3\xb6\xc3\x9f"
              "e")
        << "after setlocale to UTF-8";

    ASSERT_NE(std::setlocale(LC_ALL, "en_US.ASCII"), nullptr);
    // The umlaut has no place in ASCII, so the message comes back. "Datei" is plain ASCII and
    // still translates, which shows that the failure belongs to one text and not to the whole
    // catalogue.
    EXPECT_EQ(quillmsg::gettext(size_msg), size_msg) << "after setlocale to ASCII";
    EXPECT_EQ(text(quillmsg::gettext("File")), "Datei") << "after setlocale to ASCII";

    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    EXPECT_EQ(text(quillmsg::gettext(size_msg)),
              "Gr\xc3\xb6\xc3\x9f"
              "e")
        << "after setlocale to C";

    // From here on the locale stays UTF-8 and the changes come from the binding, which takes
    // precedence over the locale's character set.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    quillmsg::bind_textdomain_codeset("quillkit", "ISO-8859-1");
    EXPECT_EQ(text(quillmsg::gettext(size_msg)),
              "Gr\xf6\xdf"
              "e")
        << "bound Latin-1";
    quillmsg::bind_textdomain_codeset("quillkit", "ASCII");
    // The binding asks for ASCII while the locale could hold the umlaut, so getting the message
    // back shows that the bound set decides.
    EXPECT_EQ(quillmsg::gettext(size_msg), size_msg) << "bound ASCII";
    quillmsg::bind_textdomain_codeset("quillkit", "UTF-8");
    EXPECT_EQ(text(quillmsg::gettext(size_msg)),
              "Gr\xc3\xb6\xc3\x9f"
              "e")
        << "bound UTF-8";

    // Nothing returned before was changed or released.
    EXPECT_EQ(text(latin1),
              "Gr\xf6\xdf"
              "e");
    // This pointer was returned before four changes of the target or more, so its text must have
    // been kept and not rewritten in place.
    EXPECT_EQ(text(utf8),
              "Gr\xc3\xb6\xc3\x9f"
              "e");
  });
}

TEST_F(ConvertedTranslations, BindTextdomainCodesetKeepsAndReportsTheTargetOfEachDomain) {
  in_fresh_process([&] {
    start_in("de_DE.UTF-8", {{"LANGUAGE", "de"}});
    // Held in a string that the test can overwrite, to find out whether the library keeps the
    // caller's pointer.
    std::string caller_text = "ISO-8859-1";
    const char* bound = quillmsg::bind_textdomain_codeset("quillkit", caller_text.c_str());
    ASSERT_NE(bound, nullptr);
    EXPECT_STREQ(bound, "ISO-8859-1");
    // The new text has ten characters like the old one, so it fits the same buffer, and a library
    // that had kept the pointer would now report it.
    caller_text = "garbage!!!";
    // A null character set asks for the current binding without changing it.
    const char* asked = quillmsg::bind_textdomain_codeset("quillkit", nullptr);
    ASSERT_NE(asked, nullptr);
    EXPECT_STREQ(asked, "ISO-8859-1") << "a copy is kept, not the caller's text";
    EXPECT_EQ(text(quillmsg::gettext(size_msg)),
              "Gr\xf6\xdf"
              "e");

    // Binding again replaces the earlier set, and the question that follows must report the new
    // one.
    EXPECT_STREQ(quillmsg::bind_textdomain_codeset("quillkit", "UTF-8"), "UTF-8");
    EXPECT_STREQ(quillmsg::bind_textdomain_codeset("quillkit", nullptr), "UTF-8");

    // A null or empty domain names nothing to bind, so the result is null whether a set is given
    // or not.
    EXPECT_EQ(quillmsg::bind_textdomain_codeset(nullptr, "UTF-8"), nullptr);
    EXPECT_EQ(quillmsg::bind_textdomain_codeset("", "UTF-8"), nullptr);
    EXPECT_EQ(quillmsg::bind_textdomain_codeset(nullptr, nullptr), nullptr);
    // A domain without a bound set: asking returns (whatever it reports) and binds nothing.
    quillmsg::bind_textdomain_codeset("other", nullptr);
    // The locale is still UTF-8 and no set is bound for this domain, so its text arrives in UTF-8
    // whatever was bound for quillkit.
    EXPECT_EQ(text(quillmsg::dgettext("other", size_msg)),
              "andere Gr\xc3\xb6\xc3\x9f"
              "e");
    // The bound set does not change the message directory binding.
    EXPECT_STREQ(quillmsg::bindtextdomain("quillkit", nullptr), tree.c_str());
  });
}

TEST_F(ConvertedTranslations, AnUnknownBoundCharacterSetNeverGivesHalfAText) {
  // Whether a set that iconv does not know leaves the catalogue's bytes or makes every text
  // unconvertible is open; each answer is whole, either way.
  in_fresh_process([&] {
    start_in("de_DE.UTF-8", {{"LANGUAGE", "de"}});
    quillmsg::bind_textdomain_codeset("quillkit", "NO-SUCH-CHARACTER-SET");
    const char* file = "File";
    // Pairs each message with the bytes its catalogue stores. The message is compared by address,
    // which is why "File" has a variable of its own.
    const struct {
      const char* message;
      const char* catalogue_bytes;
    } cases[] = {{size_msg,
                  "Gr\xc3\xb6\xc3\x9f"
                  "e"},
                 {file, "Datei"},
                 {mixed_msg,
                  "Datei Gr\xc3\xb6\xc3\x9f"
                  "e"}};
    for (const auto& row : cases) {
      const char* got = quillmsg::gettext(row.message);
      // Accepts the caller's own pointer or the complete stored text. A text cut off at the first
      // umlaut, such as "Datei Gr", matches neither.
      EXPECT_TRUE(got == row.message || text(got) == row.catalogue_bytes)
          << row.message << ": got \"" << text(got) << "\"";
    }
  });
}

TEST_F(ConvertedTranslations, TheProgramWritesItsMessagesInTheTerminalsCharacterSet) {
  // The program's own message for a missing bracket, translated with guillemets in UTF-8.
  add("de", {header("", "UTF-8"), {"missing `]'\n", "\xc2\xbb]\xc2\xab fehlt\n"}});
  // Settings go into the program's environment, err is its whole error output. The guillemets are
  // one byte each in ISO-8859-1, two in UTF-8, and missing from ASCII, where the English message
  // must appear.
  const struct {
    const char* what;
    std::vector<std::string> settings;
    std::string err;
  } cases[] = {
      {"LANG=de_DE.ISO-8859-1", {"LANG=de_DE.ISO-8859-1"}, "[: \xbb]\xab fehlt\n"},
      {"LANG=de_DE.UTF-8", {"LANG=de_DE.UTF-8"}, "[: \xc2\xbb]\xc2\xab fehlt\n"},
      {"LANGUAGE=de with LANG=C", {"LANGUAGE=de", "LANG=C"}, "[: \xc2\xbb]\xc2\xab fehlt\n"},
      {"LC_ALL=en_US.ASCII with LANGUAGE=de",
       {"LANGUAGE=de", "LC_ALL=en_US.ASCII"},
       "[: missing `]'\n"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    test_support::program_invocation invocation;
    invocation.path = QUILL_PROGRAM_DIR "/[";
    // Called under the name "[" without a closing "]" as the last argument, which is the mistake
    // that makes the program write the message translated above.
    invocation.argv = {"[", "a", "b"};
    // Points the program to the catalogues of this test and the C library to the locales made for
    // the suite; the row's own variables are added after these.
    invocation.env = {"FERRINLOCALEDIR=" + tree, "LOCPATH=" + locales->path()};
    invocation.env.insert(invocation.env.end(), row.settings.begin(), row.settings.end());
    // A pending alarm is kept when a process executes another program, so the time limit applies
    // to the program under test.
    invocation.prepare = [] { alarm(hang_seconds); };
    const test_support::process_result result = test_support::run_program(invocation);
    EXPECT_TRUE(result.exited) << test_support::describe(result);
    // The message belongs on the error output alone. The "[: " in front of it in the expected text
    // is not part of the catalogue's translation.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, row.err);
  }
}

// ---- What was there before
// -------------------------------------------------------------------------

TEST_F(PluralsContextsCharsets, SingularLookupsCountersAndErrnoAreAsBefore) {
  // Kept in a variable because the stored header is compared below with the answer for the empty
  // identifier.
  const entry head = header("nplurals=3; plural=n == 1 ? 0 : n == 2 ? 1 : 2;");
  add("de", {head,
             {"hello", "Hallo"},
             plural_entry("%lu file", "%lu files", {"%lu Datei", "%lu Dateien", "%lu Dateien!"}),
             {in_context("menu", "Open"), "Menue: Oeffnen"}});
  add("fr", {header("nplurals=2; plural=n > 1;"),
             plural_entry("%lu file", "%lu files", {"fr: %lu fichier", "fr: %lu fichiers"})});
  in_fresh_process([&] {
    start({{"LANGUAGE", "de"}});
    // Read before the first lookup and compared by difference, so the test doesn't depend on the
    // value the counter starts with.
    const std::int32_t loaded_before = quillmsg::_nl_msg_cat_cntr;
    // A value the lookup has no reason to set. A zero here would also reveal errors but not a
    // lookup that resets errno to zero. The answer is stored first and errno checked next, before
    // other calls can change it.
    errno = EDOM;
    // The first lookup of the process, so it has to find and load the catalogue; errno must
    // survive that work too. The rule gives 2 for n = 5, the third form.
    const char* plural = quillmsg::ngettext("%lu file", "%lu files", 5);
    EXPECT_EQ(errno, EDOM) << "ngettext";
    EXPECT_STREQ(plural, "%lu Dateien!");
    // Loading happens at the first lookup that needs the file and raises the counter by one;
    // binding the domains in start() came before the counter was read.
    EXPECT_EQ(quillmsg::_nl_msg_cat_cntr, loaded_before + 1) << "one catalogue loaded";
    errno = ERANGE;
    const char* in_menu = quillmsg::pgettext("menu", "Open");
    EXPECT_EQ(errno, ERANGE) << "pgettext";
    EXPECT_STREQ(in_menu, "Menue: Oeffnen");
    errno = EILSEQ;
    const char* missing = "missing";
    // Neither the context entry nor the message exists, so n = 1 returns the msgid pointer, and
    // the miss must leave errno alone as well.
    const char* missing_in_menu = quillmsg::npgettext("menu", missing, "missings", 1);
    EXPECT_EQ(errno, EILSEQ) << "npgettext";
    EXPECT_EQ(missing_in_menu, missing);
    EXPECT_EQ(quillmsg::_nl_msg_cat_cntr, loaded_before + 1)
        << "the same catalogue is not loaded again";

    EXPECT_STREQ(quillmsg::gettext("hello"), "Hallo");
    EXPECT_STREQ(quillmsg::dgettext("quillkit", "hello"), "Hallo");
    EXPECT_STREQ(quillmsg::dcgettext("quillkit", "hello", -1), "Hallo");
    // The empty identifier is an ordinary entry for a singular lookup and returns the whole header
    // text.
    EXPECT_STREQ(quillmsg::gettext(""), head.translation.c_str()) << "the header, as stored";
    const char* absent = "absent";
    EXPECT_EQ(quillmsg::gettext(absent), absent);
    EXPECT_EQ(quillmsg::gettext(nullptr), nullptr);

    // Changes the language within the process. The French file has not been read yet, so the next
    // lookup loads it and the counter rises once more. Under n > 1 the count 1 gives form 0.
    set_environment({{"LANGUAGE", "fr"}});
    EXPECT_STREQ(quillmsg::ngettext("%lu file", "%lu files", 1), "fr: %lu fichier");
    EXPECT_EQ(quillmsg::_nl_msg_cat_cntr, loaded_before + 2) << "a second catalogue loaded";
  });
}

}  // namespace
