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
const char* plural_form(const catalogue_details& details, const char* text, std::uint32_t length,
                        unsigned long n) {
  unsigned long index = 0;
  if (details.rule_usable && evaluate_plural_rule(details.rule, n, &index) &&
      index < details.rule.nplurals) {
    if (const char* form = form_at(text, length, index)) return form;
  }
  return form_at(text, length, n != 1 ? 1 : 0);
}

}  // namespace

const char* find_translation(catalogue_entry* entry, const message_request& request) {
  if (entry->decided == 0) _nl_load_domain(entry);
  loaded_catalogue* c = entry->catalogue;
  if (c == nullptr) return nullptr;
  const bool plural = request.msgid_plural != nullptr;
  const std::uint32_t index = message_index(*c, request.key, plural);
  if (index == no_message) return nullptr;
  std::uint32_t length;
  const char* text = translation_of(*c, index, &length);

  const char* target = target_codeset(request.domain);
  if (target == nullptr && !plural) return text;
  catalogue_details* details = details_of(*c);
  if (details == nullptr) return untranslated(request);
  if (target != nullptr) {
    const catalogue_conversion* conversion = conversion_to(*c, *details, target);
    if (conversion == nullptr || (!conversion->pass_through &&
                                  conversion->offsets[index] == no_message)) {
      return untranslated(request);
    }
    if (!conversion->pass_through) {
      text = conversion->text + conversion->offsets[index];
      length = conversion->lengths[index];
    }
  }
  if (!plural) return text;
  // Without a rule the forms cannot be told apart.
  if (!details->has_plural_forms) return untranslated(request);
  const char* form = plural_form(*details, text, length, request.n);
  return form != nullptr ? form : untranslated(request);
}

}  // namespace quillmsg
