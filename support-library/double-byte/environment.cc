// Setting and removing environment variables by storing the caller's own "NAME=value" text.
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "allocator.h"
#include "quillcore.h"

namespace quillcore {

namespace {

// The vector this library allocated last; any other vector belongs to someone else.
char** owned_environment = nullptr;

// The first entry whose name is the first name_length bytes of name, or null.
char** find_entry(const char* name, std::size_t name_length) {
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
    if (std::strncmp(*entry, name, name_length) == 0 && (*entry)[name_length] == '=') return entry;
  return nullptr;
}

std::size_t entry_count() {
  std::size_t count = 0;
  if (environ != nullptr)
    while (environ[count] != nullptr) ++count;
  return count;
}

}  // namespace

int rpl_putenv(char* string) {
  // The name ends at an "=" that is a character of its own, never at a trail byte.
  const char* equals = nls_strsbc(string, '=');
  if (equals == nullptr) {
    char** entry = find_entry(string, std::strlen(string));
    if (entry != nullptr)
      for (; *entry != nullptr; ++entry) entry[0] = entry[1];
    return 0;
  }
  if (char** entry = find_entry(string, static_cast<std::size_t>(equals - string))) {
    *entry = string;
    return 0;
  }
  std::size_t count = entry_count();
  auto** grown = static_cast<char**>(platform::allocate((count + 2) * sizeof(char*)));
  if (grown == nullptr) return -1;
  if (count != 0) std::memcpy(grown, environ, count * sizeof(char*));
  grown[count] = string;
  grown[count + 1] = nullptr;
  std::free(owned_environment);
  owned_environment = grown;
  environ = grown;
  return 0;
}

}  // namespace quillcore
