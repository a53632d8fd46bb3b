// The lead-byte table of the current code page, and the searches for a character that never
// stop at a trail byte.
#include "dbcs_environment.h"
#include "double_byte_characters.h"

namespace quillcore {

unsigned char _nls_ctype_tab[256];

int get_dbcs_lead() {
  for (unsigned char& entry : _nls_ctype_tab) entry = 0;
  // Up to six ranges of two bytes each, ended by a range of two zero bytes.
  unsigned char ranges[12] = {};
  if (platform::query_dbcs_environment(ranges, sizeof ranges) != 0) return 0;
  for (unsigned i = 0; i < sizeof ranges; i += 2) {
    unsigned first = ranges[i];
    unsigned last = ranges[i + 1];
    if (first == 0 && last == 0) break;
    for (unsigned byte = first; byte <= last; ++byte) _nls_ctype_tab[byte] = 1;
  }
  return 0;
}

char* nls_strsbc(const char* text, int c) {
  const char wanted = static_cast<char>(c);
  for (const char* p = text;; ++p) {
    if (*p == wanted) return const_cast<char*>(p);
    if (*p == '\0') return nullptr;
    if (starts_double_byte(p)) ++p;
  }
}

char* nls_strrsbc(const char* text, int c) {
  const char wanted = static_cast<char>(c);
  const char* last = nullptr;
  for (const char* p = text;; ++p) {
    if (*p == wanted)
      last = p;
    else if (starts_double_byte(p))
      ++p;
    if (*p == '\0') return const_cast<char*>(last);
  }
}

}  // namespace quillcore
