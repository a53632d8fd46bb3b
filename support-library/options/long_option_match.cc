// Looks up a long-option text, whole or abbreviated, in a table of long_option records.
#include <cstring>

#include "option_scanner_internal.h"

namespace quillcore::option_scanning {

long_option_match match_long_option(const long_option* table, const char* text,
                                    std::size_t length) {
  long_option_match match{-1, false};
  if (table == nullptr) return match;
  for (int index = 0; table[index].name != nullptr; ++index) {
    const char* name = table[index].name;
    if (std::strncmp(name, text, length) != 0) continue;
    if (std::strlen(name) == length) return {index, false};
    if (match.index < 0)
      match.index = index;
    else
      match.ambiguous = true;
  }
  return match;
}

}  // namespace quillcore::option_scanning
