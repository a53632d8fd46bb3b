// Interposes open, open64, fopen and fopen64: the library's objects are linked into this test
// program, so their calls bind to these definitions, which record the path and pass it on.
#undef _FORTIFY_SOURCE
#include "opened_files.h"

#include <dlfcn.h>
#include <fcntl.h>

#include <cstdarg>
#include <cstdio>

namespace quillmsg_test {

namespace {

// The list is made on the first call, so a file opened during static initialization is recorded
// too.
std::vector<std::string>& record() {
  // Never destroyed: files may still be opened while the program ends.
  static auto* paths = new std::vector<std::string>;
  return *paths;
}

// RTLD_NEXT starts the search behind the object that holds this code, so the result is the C
// library's function; finding our own definition would recurse without end.
template <typename Function>
Function next_definition(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// Refers to the live list: later opens add to it and may invalidate iterators.
const std::vector<std::string>& opened_files() { return record(); }
void forget_opened_files() { record().clear(); }

// Returns copies in order of opening, with repeats kept, so a test can count how often a path was
// tried.
std::vector<std::string> opened_files_containing(const std::string& part) {
  std::vector<std::string> found;
  for (const std::string& path : record()) {
    if (path.find(part) != std::string::npos) found.push_back(path);
  }
  return found;
}

}  // namespace quillmsg_test

namespace {

using open_function = int (*)(const char*, int, ...);
using fopen_function = FILE* (*)(const char*, const char*);

int forward_open(const char* name, const char* path, int flags, va_list arguments) {
  static open_function real_open = nullptr;
  static open_function real_open64 = nullptr;
  // Index 4 is '6' in "open64" and the terminating zero in "open", so each name keeps its own
  // cached pointer.
  open_function& real = name[4] == '6' ? real_open64 : real_open;
  if (real == nullptr) real = quillmsg_test::next_definition<open_function>(name);
  mode_t mode = 0;
  if ((flags & (O_CREAT | O_TMPFILE)) != 0) mode = va_arg(arguments, mode_t);
  // Recorded before the call, so failed opens are listed too and errno stays as the real function
  // left it.
  quillmsg_test::record().emplace_back(path);
  return real(path, flags, mode);
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const int fd = forward_open("open", path, flags, arguments);
  va_end(arguments);
  return fd;
}

extern "C" int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const int fd = forward_open("open64", path, flags, arguments);
  va_end(arguments);
  return fd;
}

extern "C" FILE* fopen(const char* path, const char* mode) {
  static fopen_function real = quillmsg_test::next_definition<fopen_function>("fopen");
  // As in forward_open, a path that cannot be opened still counts as tried.
  quillmsg_test::record().emplace_back(path);
  return real(path, mode);
}

extern "C" FILE* fopen64(const char* path, const char* mode) {
  static fopen_function real = quillmsg_test::next_definition<fopen_function>("fopen64");
  quillmsg_test::record().emplace_back(path);
  return real(path, mode);
}
