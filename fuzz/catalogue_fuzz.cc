// Loading a catalogue file whose bytes are the input, and looking up in it the identifiers it
// names (and texts near them): loading must reject what it cannot use, every translation found
// must be a NUL-ended text inside the file, and the lookups made again (through the index that
// a catalogue searched often gets) must give the answers the first ones gave (the first 31
// through the file's own table).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "quillmsg_internal.h"
#include "scratch_directory.h"

namespace {

const char* const near_texts[] = {"", "a", "\xff", "message"};

void expect_inside_file(const quillmsg::loaded_catalogue& catalogue, const char* translation) {
  if (translation == nullptr) return;
  const auto* p = reinterpret_cast<const unsigned char*>(translation);
  const unsigned char* end = catalogue.file_bytes + catalogue.file_size;
  if (p < catalogue.file_bytes || p >= end) std::abort();
  if (std::memchr(p, '\0', static_cast<std::size_t>(end - p)) == nullptr) std::abort();
}

std::vector<const char*> answers;
std::size_t next_answer = 0;
bool again = false;

void look_up(quillmsg::catalogue_entry& entry, const std::string& identifier) {
  const char* found = quillmsg::find_message(&entry, identifier.c_str());
  expect_inside_file(*entry.catalogue, found);
  if (!again) {
    answers.push_back(found);
  } else if (answers[next_answer++] != found) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = fuzzing::scratch_directory() + "/catalogue.mo";
  fuzzing::write_file(path, std::string(reinterpret_cast<const char*>(data), size));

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

  const quillmsg::loaded_catalogue& catalogue = *entry.catalogue;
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

  std::free(const_cast<unsigned char*>(catalogue.file_bytes));
  std::free(entry.catalogue);
  return 0;
}
