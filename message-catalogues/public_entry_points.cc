// The public message functions: each forwards unchanged to its implementation, and the short
// forms add the default domain and the messages category.
#include "quillmsg.h"

namespace quillmsg {

namespace {
constexpr int messages_category = -1;
}

const char* dgettext__(const char* domain, const char* msgid) {
  return dcgettext__(domain, msgid, messages_category);
}
const char* gettext__(const char* msgid) { return dgettext__(nullptr, msgid); }

const char* gettext(const char* msgid) { return gettext__(msgid); }
const char* dgettext(const char* domain, const char* msgid) { return dgettext__(domain, msgid); }
const char* dcgettext(const char* domain, const char* msgid, int category) {
  return dcgettext__(domain, msgid, category);
}
const char* textdomain(const char* name) { return textdomain__(name); }
const char* bindtextdomain(const char* domain, const char* dir) {
  return bindtextdomain__(domain, dir);
}

}  // namespace quillmsg
