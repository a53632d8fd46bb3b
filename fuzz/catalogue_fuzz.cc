// Loading a catalogue file whose bytes are the input, and looking up in it the identifiers it
// names (and texts near them), singular and plural, with its own header's Plural-Forms and
// charset, unconverted and converted to ISO-8859-1: loading must reject what it cannot use,
// every translation found must be a NUL-ended text inside the file (or inside the catalogue's
// conversion), a plural lookup answers a form or one of the caller's two messages, and the
// lookups made again (through the indexes that a catalogue searched often gets) must give the
// answers the first ones gave. The input's first text is also parsed as a Plural-Forms value
// and evaluated.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue_details.h"
#include "plural_rule.h"
#include "quillmsg_internal.h"
#include "scratch_directory.h"

namespace {

const char* const near_texts[] = {"", "a", "\xff", "message"};
const unsigned long counts[] = {0, 1, 2, 5, 21, 111, ULONG_MAX};

bool inside(const unsigned char* start, std::size_t size, const char* text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  if (p < start || p >= start + size) return false;
  return std::memchr(p, '\0', static_cast<std::size_t>(start + size - p)) != nullptr;
}

// Inside the file, or inside one of the catalogue's conversions.
void expect_catalogue_text(const quillmsg::loaded_catalogue& catalogue, const char* text) {
  if (text == nullptr || inside(catalogue.file_bytes, catalogue.file_size, text)) return;
  if (catalogue.details != nullptr) {
    for (const quillmsg::catalogue_conversion* conversion = catalogue.details->conversions;
         conversion != nullptr; conversion = conversion->next) {
      if (conversion->text == nullptr) continue;
      for (std::uint32_t i = 0; i < catalogue.string_count; ++i) {
        if (conversion->offsets[i] == quillmsg::no_message) continue;
        const char* start = conversion->text + conversion->offsets[i];
        if (text >= start && text <= start + conversion->lengths[i]) return;
      }
    }
  }
  std::abort();
}

std::vector<const char*> answers;
std::size_t next_answer = 0;
bool again = false;

void keep_or_compare(const char* answer) {
  if (!again) {
    answers.push_back(answer);
  } else if (answers[next_answer++] != answer) {
    std::abort();
  }
}

void look_up(quillmsg::catalogue_entry& entry, const std::string& identifier) {
  const char* found = quillmsg::find_message(&entry, identifier.c_str());
  expect_catalogue_text(*entry.catalogue, found);
  keep_or_compare(found);
  for (const char* domain : {"unconverted", "latin1"}) {
    const quillmsg::message_request singular{identifier.c_str(), identifier.c_str(), nullptr, 0,
                                             domain};
    const char* answer = quillmsg::find_translation(&entry, singular);
    if (answer != singular.msgid) expect_catalogue_text(*entry.catalogue, answer);
    keep_or_compare(answer == singular.msgid ? nullptr : answer);
    for (unsigned long n : counts) {
      const quillmsg::message_request plural{identifier.c_str(), identifier.c_str(), "plural", n,
                                             domain};
      answer = quillmsg::find_translation(&entry, plural);
      if (answer != plural.msgid && answer != plural.msgid_plural)
        expect_catalogue_text(*entry.catalogue, answer);
      keep_or_compare(answer == plural.msgid || answer == plural.msgid_plural ? nullptr : answer);
    }
  }
}

void evaluate_plural_forms(const char* value) {
  quillmsg::plural_rule rule;
  if (!quillmsg::parse_plural_forms(value, &rule)) {
    if (rule.steps != nullptr) std::abort();
    return;
  }
  if (rule.nplurals == 0) std::abort();
  for (unsigned long n : counts) {
    unsigned long index = 0;
    quillmsg::evaluate_plural_rule(rule, n, &index);
  }
  quillmsg::release_plural_rule(&rule);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = fuzzing::scratch_directory() + "/catalogue.mo";
  static const bool bound = quillmsg::bind_textdomain_codeset("latin1", "ISO-8859-1") != nullptr;
  if (!bound) std::abort();
  const std::string input(reinterpret_cast<const char*>(data), size);
  evaluate_plural_forms(input.c_str());
  fuzzing::write_file(path, input);

  quillmsg::catalogue_entry* no_fallbacks[] = {nullptr};
  quillmsg::catalogue_entry entry{};
  entry.file_name = const_cast<char*>(path.c_str());
  entry.fallbacks = no_fallbacks;
  const std::int32_t counter = quillmsg::_nl_msg_cat_cntr;
  quillmsg::_nl_load_domain(&entry);
  if (entry.decided != 1) std::abort();
  const bool counted = quillmsg::_nl_msg_cat_cntr != counter;
  if (counted != (entry.catalogue != nullptr)) std::abort();
  if (entry.catalogue == nullptr) return 0;

  quillmsg::loaded_catalogue& catalogue = *entry.catalogue;
  const std::uint32_t looked_up = catalogue.string_count < 64 ? catalogue.string_count : 64;
  answers.clear();
  for (int pass = 0; pass < 2; ++pass) {
    again = pass == 1;
    next_answer = 0;
    for (std::uint32_t i = 0; i < looked_up; ++i) {
      const unsigned char* descriptor = catalogue.ids + 8 * static_cast<std::size_t>(i);
      const std::uint32_t offset = quillmsg::catalogue_word(descriptor + 4, catalogue.swapped);
      const std::string identifier(reinterpret_cast<const char*>(catalogue.file_bytes + offset));
      look_up(entry, identifier);
      look_up(entry, identifier + "x");
      if (!identifier.empty()) look_up(entry, identifier.substr(0, identifier.size() - 1));
    }
    for (const char* text : near_texts) look_up(entry, text);
  }

  quillmsg::release_catalogue_details(catalogue);
  std::free(const_cast<unsigned char*>(catalogue.file_bytes));
  std::free(entry.catalogue);
  return 0;
}
