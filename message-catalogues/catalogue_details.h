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
  // Each translation's converted text by where the translation lies in the file: a singular
  // lookup finds the translation's text, and its converted form is found from there in one
  // probe, normally. Open addressing over place_slot_mask + 1 slots.
  struct converted_place* place_slots;
  std::uint32_t place_slot_mask;
};

struct converted_place {
  std::uint32_t translation;  // where the translation starts in the file; no_message: empty
  std::uint32_t converted;    // its start in text, or no_message when it cannot be converted
  std::uint32_t length;
};

// The converted place of the translation that starts at text in c, or null when the
// conversion's table does not hold it.
const converted_place* converted_translation(const loaded_catalogue& c,
                                             const catalogue_conversion& conversion,
                                             const char* text);

// The plural entries of a catalogue under a hash that takes eight bytes a step, each with the
// answer of the file's own search for its singular message: made once the catalogue's plural
// lookups are many, and searched in place of the file's table.
struct plural_index_slot {
  std::uint32_t hash;
  std::uint32_t key;  // where the key (a pair's singular message) starts; no_message: empty
  std::uint32_t key_length;
  std::uint32_t answer;  // the file search's pair for that key, or no_message
  // The answer's translation, so that a hit reads no descriptor of the file, and where its
  // second form starts (no_message: it has one form), so that most counts read no text.
  std::uint32_t translation;
  std::uint32_t translation_length;
  std::uint32_t second_form;
};

// A plural entry's translation as a search found it.
struct plural_translation {
  const char* text;
  std::uint32_t length;
  bool second_known;         // second is the second form (null: there is none)
  const char* second;
};

struct catalogue_details {
  bool has_plural_forms;  // the header has a Plural-Forms field
  bool rule_usable;       // ... and it parses
  plural_rule rule;
  char* charset;  // of Content-Type, or null when the header names none
  catalogue_conversion* conversions;
  std::uint32_t plural_searches;  // before the index is made
  bool plural_index_failed;       // storage ran short: the file's table serves for good
  plural_index_slot* plural_slots;
  std::uint32_t plural_slot_mask;
};

// The pair that message_index(c, key, true) gives, through the details' index once the
// catalogue has one, with its translation.
std::uint32_t plural_message_index(loaded_catalogue& c, catalogue_details& details,
                                   const char* key, plural_translation* found);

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
