// The machine's own catalogues, read by the independent reader, looked up through quillmsg with
// their plural and context identifiers: each form as the header's rule gives it (rules known
// here are written as C++ below; for others the answer must be one of the entry's forms), each
// context's translation. Skipped where the machine has no such catalogues.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "catalogue_reader.h"
#include "fresh_process.h"
#include "quillmsg.h"

namespace {

using namespace quillmsg_test;

// The same directory is listed for files to read and passed to bindtextdomain, so the reader and
// the lookups work on the same catalogues.
const char machine_catalogues[] = "/usr/share/locale";

// The result holds at least one part, so callers may use the first without a check: empty text
// gives one empty part, and "file\0files" gives "file" and "files".
std::vector<std::string> split_at_nul(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t nul = text.find('\0', start);
    parts.push_back(text.substr(start, nul == std::string::npos ? std::string::npos : nul - start));
    if (nul == std::string::npos) return parts;
    start = nul + 1;
  }
}

std::string without_blanks(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ' && c != '\t') out += c;
  return out;
}

// Common rules, by their text without blanks, as C++.
const std::map<std::string, std::function<unsigned long(unsigned long)>>& known_rules() {
  // The text must match a key exactly, so a rule is listed both with and without its outer
  // parentheses. The map is static because callers compare iterators taken from separate calls,
  // which must belong to one map.
  static const std::map<std::string, std::function<unsigned long(unsigned long)>> rules = {
      {"n!=1", [](unsigned long n) { return n != 1 ? 1ul : 0ul; }},
      {"(n!=1)", [](unsigned long n) { return n != 1 ? 1ul : 0ul; }},
      {"n>1", [](unsigned long n) { return n > 1 ? 1ul : 0ul; }},
      {"(n>1)", [](unsigned long n) { return n > 1 ? 1ul : 0ul; }},
      {"0", [](unsigned long) { return 0ul; }},
      {"(n%10==1&&n%100!=11?0:n%10>=2&&n%10<=4&&(n%100<10||n%100>=20)?1:2)",
       [](unsigned long n) {
         // 21 gives 0, but 11 fails the second test and ends at 2; 22 gives 1, while 12 gives 2.
         if (n % 10 == 1 && n % 100 != 11) return 0ul;
         return n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 10 || n % 100 >= 20) ? 1ul : 2ul;
       }},
      {"(n==1?0:n%10>=2&&n%10<=4&&(n%100<10||n%100>=20)?1:2)",
       [](unsigned long n) {
         // Only 1 itself gives 0 here, so 21 gives 2, unlike in the rule above.
         if (n == 1) return 0ul;
         return n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 10 || n % 100 >= 20) ? 1ul : 2ul;
       }},
      {"(n==1)?0:(n>=2&&n<=4)?1:2",
       [](unsigned long n) { return n == 1 ? 0ul : n >= 2 && n <= 4 ? 1ul : 2ul; }},
  };
  return rules;
}

struct plural_forms_field {
  unsigned long nplurals = 0;
  std::string expression;  // without blanks and the final ";"
};

// nplurals and plural of a header, read here by plain text search.
bool read_plural_forms(const std::string& header, plural_forms_field* field) {
  const std::size_t at = header.find("Plural-Forms:");
  if (at == std::string::npos) return false;
  // If no newline follows, the length is huge and substr cuts it at the end of the header.
  const std::string line = header.substr(at, header.find('\n', at) - at);
  const std::size_t count = line.find("nplurals=");
  // The search starts behind the 9 characters of "nplurals=", so the rule is found only after the
  // count. The start at 0 merely keeps npos + 9 from wrapping; the next line rejects that case.
  const std::size_t rule = line.find("plural=", count == std::string::npos ? 0 : count + 9);
  if (count == std::string::npos || rule == std::string::npos) return false;
  // strtoul stops at the ";" after the number. Without digits it gives 0, and then no index counts
  // as in range.
  field->nplurals = std::strtoul(line.c_str() + count + 9, nullptr, 10);
  std::string expression = without_blanks(line.substr(rule + 7));
  while (!expression.empty() && expression.back() == ';') expression.pop_back();
  field->expression = expression;
  return true;
}

// Identifiers and translations in the contents run in parallel: the same index names one entry.
struct machine_catalogue {
  std::string locale;
  std::string domain;
  test_support::catalogue_contents contents;
};

// Catalogues of the machine of format revision 0 that hold plural or context entries, at most
// limit of them.
std::vector<machine_catalogue> catalogues_with_plurals_or_contexts(std::size_t limit) {
  std::vector<machine_catalogue> found;
  DIR* locales = opendir(machine_catalogues);
  if (locales == nullptr) return found;
  std::vector<std::string> names;
  while (dirent* entry = readdir(locales)) names.push_back(entry->d_name);
  closedir(locales);
  // readdir promises no order; sorting makes the limit pick the same catalogues on each run over
  // the same files.
  std::sort(names.begin(), names.end());
  for (const std::string& locale : names) {
    // A dot also excludes names with a codeset, such as de_DE.UTF-8, and plain files such as
    // locale.alias.
    if (locale == "." || locale == ".." || locale.find('.') != std::string::npos) continue;
    const std::string folder = std::string(machine_catalogues) + "/" + locale + "/LC_MESSAGES";
    DIR* files = opendir(folder.c_str());
    if (files == nullptr) continue;
    std::vector<std::string> domains;
    while (dirent* entry = readdir(files)) {
      const std::string name = entry->d_name;
      if (name.size() > 3 && name.compare(name.size() - 3, 3, ".mo") == 0)
        domains.push_back(name.substr(0, name.size() - 3));
    }
    closedir(files);
    std::sort(domains.begin(), domains.end());
    for (const std::string& domain : domains) {
      machine_catalogue catalogue{locale, domain, {}};
      try {
        catalogue.contents = test_support::read_catalogue_file(folder + "/" + domain + ".mo");
      } catch (const std::exception&) {
        continue;
      }
      // Only revision 0 is read; files of other revisions are rejected whole.
      if (catalogue.contents.format_revision != 0) continue;
      // A NUL separates singular from plural and \x04 ends a context, so a catalogue with neither
      // in its identifiers has nothing to check.
      const auto& ids = catalogue.contents.identifiers;
      if (std::none_of(ids.begin(), ids.end(), [](const std::string& id) {
            return id.find('\0') != std::string::npos || id.find('\x04') != std::string::npos;
          })) {
        continue;
      }
      // ids refers into the catalogue moved from here, so it must not be used after this line.
      found.push_back(std::move(catalogue));
      if (found.size() == limit) return found;
    }
  }
  return found;
}

TEST(MachineCatalogues, PluralAndContextEntriesAreFound) {
  const std::vector<machine_catalogue> catalogues = catalogues_with_plurals_or_contexts(400);
  if (catalogues.empty()) GTEST_SKIP() << "no catalogue of " << machine_catalogues
                                       << " holds plural or context entries";
  in_fresh_process([&] {
    clear_locale_environment();
    std::size_t plural_checked = 0, context_checked = 0, rules_known = 0;
    for (const machine_catalogue& c : catalogues) {
      setenv("LANGUAGE", c.locale.c_str(), 1);
      quillmsg::bindtextdomain(c.domain.c_str(), machine_catalogues);
      const auto& ids = c.contents.identifiers;
      plural_forms_field field;
      bool has_rule = false;
      // The header is the translation of the empty identifier.
      if (auto header = std::find(ids.begin(), ids.end(), std::string()); header != ids.end())
        has_rule = read_plural_forms(c.contents.translations[header - ids.begin()], &field);
      auto known = has_rule ? known_rules().find(field.expression) : known_rules().end();
      if (known != known_rules().end()) ++rules_known;
      for (std::size_t i = 0; i < ids.size(); ++i) {
        std::vector<std::string> messages = split_at_nul(ids[i]);
        std::string context;
        // "menu\x04File\0Files" was split at the NUL first, so the context stands only in the
        // first part: it becomes "menu", and the messages "File" and "Files".
        if (const std::size_t eot = messages[0].find('\x04'); eot != std::string::npos) {
          context = messages[0].substr(0, eot);
          messages[0] = messages[0].substr(eot + 1);
        }
        // An identifier that begins with \x04 has an empty context, which is passed as "" and not
        // as null, the mark of no context.
        const char* ctx = context.empty() && ids[i].find('\x04') == std::string::npos
                              ? nullptr
                              : context.c_str();
        if (messages.size() == 1) {
          if (ctx == nullptr) continue;
          EXPECT_EQ(quillmsg::dpgettext(c.domain.c_str(), ctx, messages[0].c_str()),
                    c.contents.translations[i])
              << c.locale << "/" << c.domain << ": " << ids[i];
          ++context_checked;
          continue;
        }
        const std::vector<std::string> forms = split_at_nul(c.contents.translations[i]);
        // 11, 21 and 101 tell rules on the last digits from rules on the whole number.
        for (unsigned long n : {0ul, 1ul, 2ul, 3ul, 5ul, 11ul, 21ul, 101ul, 1000ul}) {
          const std::string answer = quillmsg::dnpgettext(
              c.domain.c_str(), ctx, messages[0].c_str(), messages[1].c_str(), n);
          // Without a rule the expected answer is the identifier itself, singular for 1 and plural
          // otherwise, even though the entry has translations.
          if (!has_rule) {
            EXPECT_EQ(answer, n == 1 ? messages[0] : messages[1]) << c.domain;
            continue;
          }
          if (known == known_rules().end()) {
            EXPECT_NE(std::find(forms.begin(), forms.end(), answer), forms.end())
                << c.locale << "/" << c.domain << ": " << ids[i] << " n=" << n;
            continue;
          }
          unsigned long index = known->second(n);
          // An index beyond nplurals or the stored forms falls back to the n != 1 choice: with
          // nplurals=2 and a rule giving 2 for n=5, form 1 is expected. If that form is missing
          // too, the identifier is.
          if (index >= field.nplurals || index >= forms.size()) index = n != 1;
          const std::string expected =
              index < forms.size() ? forms[index] : (n == 1 ? messages[0] : messages[1]);
          EXPECT_EQ(answer, expected) << c.locale << "/" << c.domain << ": " << ids[i] << " n=" << n;
        }
        // Counts entries, not numbers tried, and includes those without a rule.
        ++plural_checked;
      }
    }
    std::printf("%zu catalogues (%zu with rules known here): %zu plural and %zu context entries\n",
                catalogues.size(), rules_known, plural_checked, context_checked);
  });
}

}  // namespace
