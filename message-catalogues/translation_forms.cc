// find_translation: what one catalogue answers for a request — the translation found by the
// message search, in the character set the caller's locale asks for, and for a plural message
// the form that the catalogue's plural rule gives for the count.
#include <cstring>

#include "catalogue_details.h"

namespace quillmsg {

namespace {

// The form at index among the NUL-separated forms of text (length bytes), or null.
const char* form_at(const char* text, std::uint32_t length, unsigned long index) {
  const char* end = text + length;
  for (; index > 0; --index) {
    const char* nul = static_cast<const char*>(
        std::memchr(text, '\0', static_cast<std::size_t>(end - text)));
    if (nul == nullptr) return nullptr;
    text = nul + 1;
  }
  return text;
}

// The form for n: the rule's, unless the rule cannot give one that exists (it does not parse,
// it divides by zero, its index passes nplurals or the forms present), then the Germanic
// rule's (n != 1); null when that form is missing too.
const char* plural_form(const catalogue_details& details, const plural_translation& found,
                        unsigned long n) {
  auto form = [&found](unsigned long index) {
    if (index == 1 && found.second_known) return found.second;
    return form_at(found.text, found.length, index);
  };
  unsigned long index = 0;
  if (details.rule_usable && evaluate_plural_rule(details.rule, n, &index) &&
      index < details.rule.nplurals) {
    if (const char* chosen = form(index)) return chosen;
  }
  return form(n != 1 ? 1 : 0);
}

}  // namespace

const char* find_translation(catalogue_entry* entry, const message_request& request) {
  const bool plural = request.msgid_plural != nullptr;
  plural_translation found{nullptr, 0, false, nullptr};
  const char* text;
  // A singular lookup is the library's message search itself, with all its speed; only a
  // converted answer needs to know which pair it came from.
  if (!plural) {
    text = find_message(entry, request.key);
    if (text == nullptr) return nullptr;
  } else {
    if (entry->decided == 0) _nl_load_domain(entry);
    if (entry->catalogue == nullptr) return nullptr;
    catalogue_details* details = details_of(*entry->catalogue);
    if (details == nullptr) {
      const std::uint32_t index = message_index(*entry->catalogue, request.key, true);
      if (index == no_message) return nullptr;
      found.text = translation_of(*entry->catalogue, index, &found.length);
    } else if (plural_message_index(*entry->catalogue, *details, request.key, &found) ==
               no_message) {
      return nullptr;
    }
    text = found.text;
  }
  loaded_catalogue* c = entry->catalogue;

  const char* target = target_codeset(request.domain);
  if (target == nullptr && !plural) return text;
  catalogue_details* details = details_of(*c);
  if (details == nullptr) return untranslated(request);
  if (target != nullptr) {
    const catalogue_conversion* conversion = conversion_to(*c, *details, target);
    if (conversion == nullptr) return untranslated(request);
    if (!conversion->pass_through) {
      const converted_place* place = converted_translation(*c, *conversion, text);
      if (place == nullptr || place->converted == no_message) return untranslated(request);
      text = conversion->text + place->converted;
      found = {text, place->length, false, nullptr};
    }
  }
  if (!plural) return text;
  // Without a rule the forms cannot be told apart.
  if (!details->has_plural_forms) return untranslated(request);
  const char* form = plural_form(*details, found, request.n);
  return form != nullptr ? form : untranslated(request);
}

}  // namespace quillmsg
