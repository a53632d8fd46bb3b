// dcgettext__: chooses the domain's catalogue directory, reads the user's locale list for the
// category from the environment and returns the first translation that one of the locales'
// catalogues (or their fallbacks) holds, else the identifier itself, with errno untouched.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "absolute_path.h"
#include "quillmsg_internal.h"
#include "scratch_text.h"

namespace quillmsg {

namespace {

struct category_entry {
  int number;
  const char* name;
};

constexpr category_entry category_table[] = {
    {-1, "LC_MESSAGES"}, {0, "LC_ALL"},     {1, "LC_COLLATE"}, {2, "LC_CTYPE"},
    {3, "LC_MONETARY"},  {4, "LC_NUMERIC"}, {5, "LC_TIME"},
};

const char* set_and_not_empty(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// The working directory, "/" and dir, as a new text; null when the working directory cannot be
// had. errno is left as getcwd set it.
char* join_working_directory(const char* dir) {
  const long path_max = pathconf("/", _PC_PATH_MAX);
  std::size_t cwd_room = (path_max > 0 ? static_cast<std::size_t>(path_max) : 1024) + 2;
  const std::size_t dir_length = std::strlen(dir);
  char* buffer = nullptr;
  for (;;) {
    char* grown = static_cast<char*>(std::realloc(buffer, cwd_room + 1 + dir_length + 1));
    if (grown == nullptr) {
      std::free(buffer);
      return nullptr;
    }
    buffer = grown;
    errno = 0;
    if (getcwd(buffer, cwd_room) != nullptr) break;
    if (errno != ERANGE) {
      std::free(buffer);
      return nullptr;
    }
    cwd_room += 32;
  }
  char* end = buffer + std::strlen(buffer);
  *end++ = '/';
  std::memcpy(end, dir, dir_length + 1);
  return buffer;
}

// Keeps errno as it was on entry and releases a directory built for this call, whichever way
// the lookup ends.
struct lookup_scope {
  int saved_errno = errno;
  char* built_directory = nullptr;
  ~lookup_scope() {
    std::free(built_directory);
    errno = saved_errno;
  }
};

const char* translation_in(catalogue_entry* entry, const char* msgid) {
  const char* translation = find_message(entry, msgid);
  for (catalogue_entry** fallback = entry->fallbacks; translation == nullptr && *fallback != nullptr;
       ++fallback) {
    translation = find_message(*fallback, msgid);
  }
  return translation;
}

}  // namespace

const char* category_name(int category) {
  for (const category_entry& entry : category_table) {
    if (entry.number == category) return entry.name;
  }
  return "LC_XXX";
}

const char* category_locale_list(const char* category) {
  const char* const variables[] = {"LANGUAGE", "LC_ALL", category, "LANG"};
  for (const char* variable : variables) {
    if (const char* value = set_and_not_empty(variable)) return value;
  }
  return "C";
}

const char* dcgettext__(const char* domain, const char* msgid, int category) {
  lookup_scope scope;
  ensure_default_directory();
  if (msgid == nullptr) return nullptr;
  if (domain == nullptr) domain = _nl_current_default_domain;

  const text_binding* binding = find_binding(domain);
  const char* directory = _nl_default_dirname;
  if (binding != nullptr) {
    directory = binding->directory;
    if (directory[0] == '/') {
      if (!binding->root_prefixed) {
        const char* prefixed = apply_root_prefix(directory);
        if (prefixed == nullptr) return msgid;
        if (prefixed != directory) scope.built_directory = const_cast<char*>(prefixed);
        directory = prefixed;
      }
    } else if (!platform::is_absolute_path(directory)) {
      scope.built_directory = join_working_directory(directory);
      if (scope.built_directory == nullptr) return msgid;
      directory = scope.built_directory;
    }
  }

  const char* category_text = category_name(category);
  const char* locales = category_locale_list(category_text);

  const std::size_t category_length = std::strlen(category_text);
  const std::size_t domain_length = std::strlen(domain);
  scratch_text file_name(category_length + 1 + domain_length + sizeof ".mo");
  if (file_name.data() == nullptr) return msgid;
  char* end = file_name.data();
  std::memcpy(end, category_text, category_length);
  end += category_length;
  *end++ = '/';
  std::memcpy(end, domain, domain_length);
  std::memcpy(end + domain_length, ".mo", sizeof ".mo");

  for (;;) {
    while (*locales == ':') ++locales;
    const char* single = "C";
    std::size_t length = 1;
    if (*locales != '\0') {
      single = locales;
      while (*locales != '\0' && *locales != ':') ++locales;
      length = static_cast<std::size_t>(locales - single);
    }
    if ((length == 1 && single[0] == 'C') || (length == 5 && std::memcmp(single, "POSIX", 5) == 0)) {
      return msgid;
    }
    scratch_text locale(length + 1);
    if (locale.data() == nullptr) continue;
    std::memcpy(locale.data(), single, length);
    locale.data()[length] = '\0';

    catalogue_entry* entry = _nl_find_domain(directory, locale.data(), file_name.data());
    if (entry == nullptr) continue;
    if (const char* translation = translation_in(entry, msgid)) return translation;
  }
}

}  // namespace quillmsg
