// What lookups derive from one loaded catalogue, once: the plural rule and the character set
// of its header, and its translations converted to each target set asked for.
#pragma once

#include <cstdint>

#include "plural_rule.h"
#include "quillmsg_internal.h"

namespace quillmsg {

// The catalogue's translations in one other character set, converted all at once.
struct catalogue_conversion {
  catalogue_conversion* next;
  char* target;       // the set's name as it was asked for
  bool pass_through;  // the catalogue is in that set already, or names no set of its own
  // Per pair: where its converted text starts in text, or no_message when it cannot be
  // converted (then the untranslated message is shown); lengths as translation_of gives them.
  std::uint32_t* offsets;
  std::uint32_t* lengths;
  char* text;
  // The pair of each translation, by where the translation lies in the file: a singular lookup
  // finds the translation's text, and its converted form is found from there. Open addressing
  // over pair_slot_mask + 1 slots of pair number + 1, 0 for an empty slot.
  std::uint32_t* pair_slots;
  std::uint32_t pair_slot_mask;
};

// The pair whose translation starts at text in c, by the conversion's table, or no_message.
std::uint32_t pair_of_translation(const loaded_catalogue& c,
                                  const catalogue_conversion& conversion, const char* text);

struct catalogue_details {
  bool has_plural_forms;  // the header has a Plural-Forms field
  bool rule_usable;       // ... and it parses
  plural_rule rule;
  char* charset;  // of Content-Type, or null when the header names none
  catalogue_conversion* conversions;
};

// The details of c, read from its header at the first call; null when storage is exhausted.
catalogue_details* details_of(loaded_catalogue& c);

// The conversion of c's translations to target, made at the first call for that target; null
// when storage is exhausted (nothing is kept then, and a later call tries again).
const catalogue_conversion* conversion_to(loaded_catalogue& c, catalogue_details& details,
                                          const char* target);

// Releases what details_of and conversion_to kept for c, for a harness that releases catalogues
// itself; the library never does (texts it returned live for the process).
void release_catalogue_details(loaded_catalogue& c);

}  // namespace quillmsg
