// The public message functions: each forwards unchanged to its implementation, and the short
// forms add the default domain and the messages category. Plural and context lookups go to the
// same lookup with a request that says which entry and which form they want.
#include <cstring>

#include "quillmsg_internal.h"
#include "scratch_text.h"

namespace quillmsg {

namespace {
constexpr int messages_category = -1;

// The lookup of msgid (and msgid_plural for n) under context: the catalogue keys the entry as
// context 0x04 msgid. Without a translation the answer is the caller's message, never the key.
const char* lookup_in_context(const char* domain, const char* context, const char* msgid,
                              const char* msgid_plural, unsigned long n, int category) {
  const message_request untranslated_only{nullptr, msgid, msgid_plural, n, domain};
  if (msgid == nullptr) return lookup_message(untranslated_only, category);
  if (context == nullptr) return lookup_message({msgid, msgid, msgid_plural, n, domain}, category);
  const std::size_t context_length = std::strlen(context);
  const std::size_t msgid_size = std::strlen(msgid) + 1;
  scratch_text key(context_length + 1 + msgid_size);
  if (key.data() == nullptr) return untranslated(untranslated_only);
  std::memcpy(key.data(), context, context_length);
  key.data()[context_length] = '\x04';
  std::memcpy(key.data() + context_length + 1, msgid, msgid_size);
  return lookup_message({key.data(), msgid, msgid_plural, n, domain}, category);
}

}  // namespace

const char* dgettext__(const char* domain, const char* msgid) {
  return dcgettext__(domain, msgid, messages_category);
}
const char* gettext__(const char* msgid) { return dgettext__(nullptr, msgid); }

const char* gettext(const char* msgid) { return gettext__(msgid); }
const char* dgettext(const char* domain, const char* msgid) { return dgettext__(domain, msgid); }
const char* dcgettext(const char* domain, const char* msgid, int category) {
  return dcgettext__(domain, msgid, category);
}
const char* dcngettext(const char* domain, const char* msgid, const char* msgid_plural,
                       unsigned long n, int category) {
  if (msgid_plural == nullptr) return dcgettext__(domain, msgid, category);
  return lookup_message({msgid, msgid, msgid_plural, n, domain}, category);
}
const char* dngettext(const char* domain, const char* msgid, const char* msgid_plural,
                      unsigned long n) {
  return dcngettext(domain, msgid, msgid_plural, n, messages_category);
}
const char* ngettext(const char* msgid, const char* msgid_plural, unsigned long n) {
  return dcngettext(nullptr, msgid, msgid_plural, n, messages_category);
}

const char* dcpgettext(const char* domain, const char* context, const char* msgid,
                       int category) {
  return lookup_in_context(domain, context, msgid, nullptr, 0, category);
}
const char* dpgettext(const char* domain, const char* context, const char* msgid) {
  return dcpgettext(domain, context, msgid, messages_category);
}
const char* pgettext(const char* context, const char* msgid) {
  return dcpgettext(nullptr, context, msgid, messages_category);
}

const char* dcnpgettext(const char* domain, const char* context, const char* msgid,
                        const char* msgid_plural, unsigned long n, int category) {
  return lookup_in_context(domain, context, msgid, msgid_plural, n, category);
}
const char* dnpgettext(const char* domain, const char* context, const char* msgid,
                       const char* msgid_plural, unsigned long n) {
  return dcnpgettext(domain, context, msgid, msgid_plural, n, messages_category);
}
const char* npgettext(const char* context, const char* msgid, const char* msgid_plural,
                      unsigned long n) {
  return dcnpgettext(nullptr, context, msgid, msgid_plural, n, messages_category);
}

const char* textdomain(const char* name) { return textdomain__(name); }
const char* bindtextdomain(const char* domain, const char* dir) {
  return bindtextdomain__(domain, dir);
}

}  // namespace quillmsg
