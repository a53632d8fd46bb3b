// Reading a translation text: its entries with their messages, translations, draft marks and
// line numbers, and every error found, each with the line it belongs to.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quill_catalogue {

struct translation_entry {
  std::string message;
  std::string translation;
  bool draft = false;
  bool no_format = false;    // marked "no-format": the message is not a printf format
  int line = 0;              // line of the entry's `message` keyword
  int translation_line = 0;  // line of its `translation` keyword
};

struct text_error {
  int line = 0;
  std::string message;
};

struct translation_text {
  std::vector<translation_entry> entries;  // in the order of the text, also draft and empty ones
  std::vector<text_error> errors;          // in line order; at most the limit given
};

// Reads `text`, stopping once `error_limit` errors have been found. A translation that goes into
// the catalogue must have the printf conversions of its message, unless the entry is marked
// "no-format"; a difference is an error at the `translation` line.
translation_text read_translation_text(std::string_view text, std::size_t error_limit);

// The entries that go into a catalogue: those with a translation, leaving out drafts except the
// header (the entry whose message is empty).
std::vector<translation_entry> catalogue_entries(const std::vector<translation_entry>& entries);

}  // namespace quill_catalogue
