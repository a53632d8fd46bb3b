// Trailing separators of paths that may hold double-byte characters, whose trail byte can have
// the value of "/" or "\\" and is then no separator at all.
#include <cstring>

#include "double_byte_characters.h"

namespace quillcore {

namespace {

bool is_slash(char c) { return c == '/' || c == '\\'; }
bool is_separator(char c) { return is_slash(c) || c == ':'; }

// Decides, from the characters before the last one, whether that last separator is a trailing
// one. The walk steps over pairs so that a trail byte is never taken for a character.
int scan_before_last(const char* path, unsigned len, int mode) {
  for (unsigned i = 0; i < len;) {
    if (starts_double_byte(path + i)) {
      if (i + 3 == len) return 1;  // the pair ends just before the last character
      if (i + 2 == len) return 0;  // the last character is the pair's trail byte
      i += 2;
    } else {
      if (i + 2 == len) return mode == 0 || !is_separator(path[i]) ? 1 : 0;
      i += 1;
    }
  }
  return 0;
}

}  // namespace

int _trslash(const char* path, unsigned len, int mode) {
  if (mode == 0) {
    if (len == 0 || !is_separator(path[len - 1])) return 0;
    if (len == 1) return 1;  // "/", "\\" and a lone drive separator ":"
    return scan_before_last(path, len, mode);
  }
  if (mode == 1) {
    if (len <= 1 || !is_slash(path[len - 1])) return 0;
    return scan_before_last(path, len, mode);
  }
  return 0;
}

void strip_trailing_slashes(char* path) {
  unsigned len = 0;
  while (path[len] != '\0') {
    if (starts_double_byte(path + len)) {
      len += 2;
    } else {
      if (path[len] == '\\') path[len] = '/';
      len += 1;
    }
  }
  while (_trslash(path, len, 1) == 1) path[--len] = '\0';
}

char* base_name(const char* name) {
  const char* slash = std::strrchr(name, '/');
  return const_cast<char*>(slash != nullptr ? slash + 1 : name);
}

}  // namespace quillcore
