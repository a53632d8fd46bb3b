// Reading a translation text: its entries with their messages, translations, draft marks and
// line numbers, and every error found, each with the line it belongs to.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quill_catalogue {

struct translation_entry {
  std::string message;
  // For a plural entry its forms, each ended by NUL but the last, as the catalogue holds them.
  std::string translation;
  bool draft = false;
  bool no_format = false;    // marked "no-format": the message is not a printf format
  int line = 0;              // line of the entry's `message` keyword (or of its `context`)
  int translation_line = 0;  // line of its `translation` (or `translation[0]`) keyword
  bool has_context = false;
  std::string context;
  bool has_plural = false;
  std::string plural;
  int plural_line = 0;
  std::vector<std::string> forms;  // the translation[N] texts of a plural entry
  std::vector<int> form_lines;
  // Where each string of the translation starts in it, with its line.
  std::vector<std::pair<std::size_t, int>> translation_strings;
};

// The identifier under which the catalogue holds the entry: the message, after its context and
// 0x04 when it has one, and followed by NUL and the plural message when it has one.
std::string catalogue_identifier(const translation_entry& entry);

// Whether the entry is the header: the empty message without a context.
bool is_header(const translation_entry& entry);

struct text_error {
  int line = 0;
  std::string message;
};

struct translation_text {
  std::vector<translation_entry> entries;  // in the order of the text, also draft and empty ones
  std::vector<text_error> errors;          // in line order; at most the limit given
};

// Reads `text`, stopping once `error_limit` errors have been found. A translation that goes into
// the catalogue must have the printf conversions of its message (each form of a plural entry
// those of the plural message), unless the entry is marked "no-format"; a difference is an
// error at the `translation` line. The header's Plural-Forms field must parse, and a plural
// entry needs it and as many forms as it names.
translation_text read_translation_text(std::string_view text, std::size_t error_limit);

// The entries that go into a catalogue: those with a translation (every form of a plural entry
// not empty), leaving out drafts except the header.
std::vector<translation_entry> catalogue_entries(const std::vector<translation_entry>& entries);

}  // namespace quill_catalogue
