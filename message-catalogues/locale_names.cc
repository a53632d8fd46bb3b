// Locale names split into their parts: _nl_explode_name recognizes the XPG form
// language[_territory][.codeset][@modifier] and the CEN form
// language[_territory][+audience][+special][,sponsor][_revision]; _nl_normalize_codeset gives
// the canonical spelling of a codeset.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "quillmsg_internal.h"

namespace quillmsg {

namespace {

enum class scheme { undecided, xpg, cen };

// The first of text's bytes, from p on, that is NUL or one of stops.
char* scan_to(char* p, const char* stops) {
  while (*p != '\0' && std::strchr(stops, *p) == nullptr) ++p;
  return p;
}

}  // namespace

char* _nl_normalize_codeset(const char* codeset, std::size_t length) {
  std::size_t kept = 0;
  bool has_letter = false;
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char byte = static_cast<unsigned char>(codeset[i]);
    if (std::isalpha(byte)) {
      ++kept;
      has_letter = true;
    } else if (std::isdigit(byte)) {
      ++kept;
    }
  }
  char* normalized = static_cast<char*>(std::malloc((has_letter ? 0 : 3) + kept + 1));
  if (normalized == nullptr) return nullptr;
  char* out = normalized;
  if (!has_letter) out = std::strcpy(out, "iso") + 3;
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char byte = static_cast<unsigned char>(codeset[i]);
    if (std::isalpha(byte)) {
      *out++ = static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte);
    } else if (std::isdigit(byte)) {
      *out++ = static_cast<char>(byte);
    }
  }
  *out = '\0';
  return normalized;
}

int _nl_explode_name(char* locale_text, const char** language, const char** modifier,
                     const char** territory, const char** codeset,
                     const char** normalized_codeset, const char** special,
                     const char** sponsor, const char** revision) {
  *modifier = *territory = *codeset = *normalized_codeset = nullptr;
  *special = *sponsor = *revision = nullptr;
  *language = locale_text;
  scheme kind = scheme::undecided;
  int mask = 0;

  // A codeset may follow the language directly, so "." also ends the language.
  char* cp = scan_to(locale_text, "_@+,.");
  if (cp == locale_text) return 0;  // nothing splits off an empty language: the name is whole

  if (*cp == '_') {
    *cp++ = '\0';
    *territory = cp;
    cp = scan_to(cp, ".@+,_");
    mask |= PART_TERRITORY;
  }
  if (*cp == '.') {
    kind = scheme::xpg;
    *cp++ = '\0';
    *codeset = cp;
    cp = scan_to(cp, "@");
    mask |= PART_CODESET;
    if (cp != *codeset) {
      char* normalized = _nl_normalize_codeset(*codeset, static_cast<std::size_t>(cp - *codeset));
      // The comparison runs to the end of the name, an "@" part still attached.
      if (normalized != nullptr && std::strcmp(normalized, *codeset) == 0) {
        std::free(normalized);
      } else if (normalized != nullptr) {
        *normalized_codeset = normalized;
        mask |= PART_NORM_CODESET;
      }
    }
  }

  if (*cp == '@' || (*cp == '+' && kind != scheme::xpg)) {
    kind = *cp == '@' ? scheme::xpg : scheme::cen;
    *cp++ = '\0';
    *modifier = cp;
    cp = kind == scheme::cen ? scan_to(cp, "+,_") : cp + std::strlen(cp);
    mask |= PART_MODIFIER | PART_AUDIENCE;
  }

  if (kind != scheme::xpg && (*cp == '+' || *cp == ',' || *cp == '_')) {
    kind = scheme::cen;
    if (*cp == '+') {
      *cp++ = '\0';
      *special = cp;
      cp = scan_to(cp, ",_");
      mask |= PART_SPECIAL;
    }
    if (*cp == ',') {
      *cp++ = '\0';
      *sponsor = cp;
      cp = scan_to(cp, "_");
      mask |= PART_SPONSOR;
    }
    if (*cp == '_') {
      *cp++ = '\0';
      *revision = cp;
      mask |= PART_REVISION;
    }
  }

  if (kind == scheme::xpg) {
    if ((mask & PART_TERRITORY) != 0 && (*territory)[0] == '\0') mask &= ~PART_TERRITORY;
    if ((mask & PART_CODESET) != 0 && (*codeset)[0] == '\0') mask &= ~PART_CODESET;
    if ((mask & PART_MODIFIER) != 0 && (*modifier)[0] == '\0') mask &= ~PART_MODIFIER;
  }
  return mask;
}

}  // namespace quillmsg
