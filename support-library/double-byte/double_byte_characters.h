// The double-byte rule that every helper of this folder walks by: a lead byte followed by a
// nonzero byte is one character of two bytes.
#pragma once

#include "quillcore.h"

namespace quillcore {

inline bool is_lead_byte(char c) { return _nls_ctype_tab[static_cast<unsigned char>(c)] != 0; }

// Whether p starts a two-byte character. The terminator ends the text even when the table
// marks 0 as a lead byte, so no walk steps past it.
inline bool starts_double_byte(const char* p) {
  return p[0] != '\0' && is_lead_byte(p[0]) && p[1] != '\0';
}

}  // namespace quillcore
