// The library's exported data and the current default domain: textdomain__ selects the domain
// that a lookup without one uses.
#include <cstdlib>
#include <cstring>

#include "quillmsg_internal.h"

namespace quillmsg {

const char _nl_default_default_domain[] = "messages";
const char* _nl_current_default_domain = _nl_default_default_domain;
const char* _nl_default_dirname = nullptr;
std::int32_t _nl_msg_cat_cntr = 0;

namespace {

// The copy that textdomain__ made last, released when the domain changes again. Only it is
// released: a caller may have stored a text of its own in the exported variable, and that text
// is not the library's to free.
char* owned_domain = nullptr;

}  // namespace

const char* textdomain__(const char* name) {
  if (name == nullptr) return _nl_current_default_domain;
  char* previous = owned_domain;
  if (name[0] == '\0' || std::strcmp(name, _nl_default_default_domain) == 0) {
    _nl_current_default_domain = _nl_default_default_domain;
    owned_domain = nullptr;
  } else {
    char* copy = strdup(name);
    // Without room for the copy the previous domain stays: it is still a valid name.
    if (copy == nullptr) return _nl_current_default_domain;
    _nl_current_default_domain = copy;
    owned_domain = copy;
  }
  std::free(previous);
  return _nl_current_default_domain;
}

}  // namespace quillmsg
