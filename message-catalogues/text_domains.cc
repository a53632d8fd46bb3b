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

const char* textdomain__(const char* name) {
  if (name == nullptr) return _nl_current_default_domain;
  const char* old = _nl_current_default_domain;
  if (name[0] == '\0' || std::strcmp(name, _nl_default_default_domain) == 0) {
    _nl_current_default_domain = _nl_default_default_domain;
  } else {
    char* copy = strdup(name);
    // Without room for the copy the previous domain stays: it is still a valid name.
    if (copy == nullptr) return _nl_current_default_domain;
    _nl_current_default_domain = copy;
  }
  if (old != _nl_default_default_domain) std::free(const_cast<char*>(old));
  return _nl_current_default_domain;
}

}  // namespace quillmsg
