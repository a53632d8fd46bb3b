// The plural rule of a catalogue: "nplurals=N; plural=EXPR;" from its header, EXPR a C
// expression over n, compiled once into a small stack program and evaluated per lookup. The
// catalogue compiler checks headers with the same parser, so both agree on what parses.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quillmsg {

// Deeper nesting than this is refused, so that neither parsing nor evaluation can exhaust the
// stack, whatever a catalogue's header holds.
inline constexpr int plural_nesting_limit = 32;

struct plural_step;

struct plural_rule {
  unsigned long nplurals;
  plural_step* steps;  // malloc'd; null when the rule is unusable
  std::size_t step_count;
};

// Parses the value of a "Plural-Forms:" field (up to the end of its line or of the text);
// true with *rule filled (release it with release_plural_rule) when both nplurals and plural
// are there, nplurals is at least 1 and the expression parses within the nesting limit. When
// storage runs out the result is false too, with *storage_exhausted set (when given).
bool parse_plural_forms(const char* value, plural_rule* rule, bool* storage_exhausted = nullptr);

// The value of the "Plural-Forms:" field of a catalogue header, or null when there is none.
const char* find_plural_forms(const char* header);

// The form index for n; false on a division by zero (the caller then takes another rule).
bool evaluate_plural_rule(const plural_rule& rule, unsigned long n, unsigned long* index);

void release_plural_rule(plural_rule* rule);

}  // namespace quillmsg
