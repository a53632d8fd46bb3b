// bind_textdomain_codeset: the character set that a domain's translations are converted to,
// one binding per domain kept apart from the directory bindings (binding a codeset does not
// bind a directory), and the set that a lookup converts to when none is bound.
#include <clocale>
#include <cstdlib>
#include <cstring>

#include <langinfo.h>

#include "quillmsg_internal.h"

namespace quillmsg {

namespace {

struct codeset_binding {
  codeset_binding* next;
  char* domain;
  char* codeset;
};

codeset_binding* codeset_list = nullptr;

codeset_binding* find_codeset_binding(const char* domain) {
  for (codeset_binding* b = codeset_list; b != nullptr; b = b->next) {
    if (std::strcmp(b->domain, domain) == 0) return b;
  }
  return nullptr;
}

}  // namespace

const char* bound_codeset(const char* domain) {
  if (codeset_list == nullptr || domain == nullptr) return nullptr;
  const codeset_binding* b = find_codeset_binding(domain);
  return b != nullptr ? b->codeset : nullptr;
}

const char* target_codeset(const char* domain) {
  if (const char* bound = bound_codeset(domain)) return bound;
  // The C and POSIX locales show the catalogue's own bytes, as the library always did.
  // Asked on every lookup that finds a translation, so compared by hand.
  const char* ctype = std::setlocale(LC_CTYPE, nullptr);
  if (ctype == nullptr || (ctype[0] == 'C' && ctype[1] == '\0') ||
      (ctype[0] == 'P' && std::strcmp(ctype, "POSIX") == 0)) {
    return nullptr;
  }
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && codeset[0] != '\0' ? codeset : nullptr;
}

const char* bind_textdomain_codeset(const char* domain, const char* codeset) {
  if (domain == nullptr || domain[0] == '\0') return nullptr;
  codeset_binding* b = find_codeset_binding(domain);
  if (codeset == nullptr) return b != nullptr ? b->codeset : nullptr;
  if (b != nullptr && std::strcmp(b->codeset, codeset) == 0) return b->codeset;
  char* copy = strdup(codeset);
  if (copy == nullptr) return nullptr;
  if (b == nullptr) {
    b = static_cast<codeset_binding*>(std::malloc(sizeof(codeset_binding)));
    char* domain_copy = b != nullptr ? strdup(domain) : nullptr;
    if (domain_copy == nullptr) {
      std::free(b);
      std::free(copy);
      return nullptr;
    }
    *b = {codeset_list, domain_copy, copy};
    codeset_list = b;
    return copy;
  }
  std::free(b->codeset);
  b->codeset = copy;
  return copy;
}

}  // namespace quillmsg
