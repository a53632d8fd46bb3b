// A message lookup with LANGUAGE, LC_ALL, LANG and the alias file from the input: the result
// must be the identifier or the one translation that exists, and no file may be opened but the
// alias file and catalogue paths DIR/LOCALE/CATEGORY/fuzz.mo whose LOCALE is one path level.
//
// Input: a byte choosing the category, then NUL-ended fields LANGUAGE, LC_ALL and LANG, then the
// alias file (the rest).
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "quillmsg_internal.h"
#include "scratch_directory.h"

namespace {

bool recording = false;
std::vector<std::string>* opened = new std::vector<std::string>;

void record(const char* path) {
  if (recording) opened->emplace_back(path);
}

constexpr int categories[] = {-1, 0, 1, 2, 3, 4, 5, 9};
const char* const identifier = "message";
const char* const translation = "Nachricht";

// A catalogue of the one pair identifier and translation, little-endian.
std::string german_catalogue() {
  const std::uint32_t words[] = {0x950412de, 0, 1, 28, 36, 0, 44, 7, 44, 9, 52};
  std::string bytes(reinterpret_cast<const char*>(words), sizeof words);
  bytes += std::string("message\0Nachricht\0", 18);
  return bytes;
}

void set_or_unset(const char* variable, const std::string& value) {
  if (value.empty())
    unsetenv(variable);
  else
    setenv(variable, value.c_str(), 1);
}

// Catalogues are never released by the library; between inputs the whole cache goes, so that
// each input starts as a fresh process would.
void forget_catalogue_cache() {
  for (quillmsg::catalogue_entry* entry = quillmsg::catalogue_cache; entry != nullptr;) {
    quillmsg::catalogue_entry* next = entry->next;
    std::free(entry->file_name);
    if (entry->catalogue != nullptr) {
      std::free(const_cast<unsigned char*>(entry->catalogue->file_bytes));
      std::free(entry->catalogue);
    }
    std::free(entry);
    entry = next;
  }
  quillmsg::catalogue_cache = nullptr;
  // Lookups keep the entries they found only while the generation stands.
  ++quillmsg::catalogue_generation;
}

bool is_allowed(const std::string& path, const std::string& directory, const char* category) {
  const std::string prefix = directory + "/";
  if (path.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string rest = path.substr(prefix.size());
  if (rest == "locale.alias") return true;
  const std::string tail = std::string("/") + category + "/fuzz.mo";
  if (rest.size() < tail.size() || rest.compare(rest.size() - tail.size(), tail.size(), tail) != 0)
    return false;
  const std::string locale = rest.substr(0, rest.size() - tail.size());
  return locale.find('/') == std::string::npos && locale != "." && locale != "..";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string& directory = fuzzing::scratch_directory();
  for (const char* level : {"/de", "/de/LC_MESSAGES"}) {
    if (mkdir((directory + level).c_str(), 0700) != 0) std::abort();
  }
  fuzzing::write_file(directory + "/de/LC_MESSAGES/fuzz.mo", german_catalogue());
  setenv("FERRINLOCALEDIR", directory.c_str(), 1);
  unsetenv("X11ROOT");
  unsetenv("LC_MESSAGES");
  if (quillmsg::bindtextdomain("fuzz", directory.c_str()) == nullptr) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& directory = fuzzing::scratch_directory();
  fuzzing::input_fields input(data, size);
  const int category = categories[input.byte() % (sizeof categories / sizeof categories[0])];
  set_or_unset("LANGUAGE", input.field());
  set_or_unset("LC_ALL", input.field());
  set_or_unset("LANG", input.field());
  fuzzing::write_file(directory + "/locale.alias", input.rest());

  opened->clear();
  recording = true;
  const char* result = quillmsg::dcgettext__("fuzz", identifier, category);
  recording = false;
  if (result != identifier && std::strcmp(result, translation) != 0) std::abort();
  const char* category_name = quillmsg::category_name(category);
  for (const std::string& path : *opened) {
    if (!is_allowed(path, directory, category_name)) {
      std::fprintf(stderr, "opened outside the catalogue directory: %s\n", path.c_str());
      std::abort();
    }
  }

  quillmsg::forget_locale_aliases();
  forget_catalogue_cache();
  return 0;
}

// The library's objects are linked into this program, so their open and fopen calls bind here.
namespace {

using open_function = int (*)(const char*, int, ...);
using fopen_function = FILE* (*)(const char*, const char*);

template <typename Function>
Function next_definition(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

int forward_open(open_function real, const char* path, int flags, va_list arguments) {
  mode_t mode = 0;
  if ((flags & (O_CREAT | O_TMPFILE)) != 0) mode = va_arg(arguments, mode_t);
  record(path);
  return real(path, flags, mode);
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  static open_function real = next_definition<open_function>("open");
  va_list arguments;
  va_start(arguments, flags);
  const int fd = forward_open(real, path, flags, arguments);
  va_end(arguments);
  return fd;
}

extern "C" int open64(const char* path, int flags, ...) {
  static open_function real = next_definition<open_function>("open64");
  va_list arguments;
  va_start(arguments, flags);
  const int fd = forward_open(real, path, flags, arguments);
  va_end(arguments);
  return fd;
}

extern "C" FILE* fopen(const char* path, const char* mode) {
  static fopen_function real = next_definition<fopen_function>("fopen");
  record(path);
  return real(path, mode);
}

extern "C" FILE* fopen64(const char* path, const char* mode) {
  static fopen_function real = next_definition<fopen_function>("fopen64");
  record(path);
  return real(path, mode);
}
