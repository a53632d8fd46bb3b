// The variables that choose a lookup's locales and root, read in one pass over the environment:
// a lookup costs the same whether the environment holds five variables or fifty.
#include <cstring>

#include <unistd.h>

#include "quillmsg_internal.h"

namespace quillmsg {

namespace {

// The value of entry when it defines name (name_length bytes), else null. Written out rather
// than calling strncmp: the names are short and most entries differ within a byte or two.
const char* value_if_named(const char* entry, const char* name, std::size_t name_length) {
  for (std::size_t i = 0; i < name_length; ++i) {
    if (entry[i] != name[i]) return nullptr;
  }
  return entry[name_length] == '=' ? entry + name_length + 1 : nullptr;
}

// Keeps the first definition, as getenv does when a name occurs twice.
void keep_first(const char*& kept, const char* value) {
  if (kept == nullptr) kept = value;
}

}  // namespace

locale_environment read_locale_environment(const char* category) {
  locale_environment found{};
  if (environ == nullptr) return found;
  const std::size_t category_length = std::strlen(category);
  // The category names of the table begin with "LC_"; another name is compared on its own.
  const bool lc_category = std::strncmp(category, "LC_", 3) == 0;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const char* text = *entry;
    // Most entries are passed over on their first byte or two.
    if (text[0] == 'L') {
      if (text[1] == 'A') {
        if (const char* value = value_if_named(text, "LANG", 4)) keep_first(found.lang, value);
        if (const char* value = value_if_named(text, "LANGUAGE", 8)) {
          keep_first(found.language, value);
        }
      } else if (text[1] == 'C' && text[2] == '_') {
        if (const char* value = value_if_named(text, "LC_ALL", 6)) keep_first(found.lc_all, value);
      }
    } else if (text[0] == 'X') {
      if (const char* value = value_if_named(text, "X11ROOT", 7)) keep_first(found.root, value);
    }
    if (text[0] == category[0] && (!lc_category || (text[1] == 'C' && text[2] == '_'))) {
      if (const char* value = value_if_named(text, category, category_length)) {
        keep_first(found.category, value);
      }
    }
  }
  return found;
}

const char* locale_list(const locale_environment& environment) {
  const char* const values[] = {environment.language, environment.lc_all, environment.category,
                                environment.lang};
  for (const char* value : values) {
    if (value != nullptr && value[0] != '\0') return value;
  }
  return "C";
}

const char* category_locale_list(const char* category) {
  return locale_list(read_locale_environment(category));
}

}  // namespace quillmsg
