// A directory of the fuzz target's own under the temporary directory, made once and removed
// when the target ends; its files are rewritten for every input.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzing {

inline const std::string& scratch_directory() {
  // Never destroyed: the removal at exit still needs it.
  static const std::string* path = [] {
    const char* base = std::getenv("TMPDIR");
    auto* made = new std::string(std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") +
                                 "/quill-fuzz-XXXXXX");
    if (mkdtemp(made->data()) == nullptr) std::abort();
    std::atexit([] {
      if (std::system(("rm -rf '" + scratch_directory() + "'").c_str()) != 0) std::abort();
    });
    return made;
  }();
  return *path;
}

// Replaces the file at path with bytes.
inline void write_file(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
    std::abort();
  if (std::fclose(file) != 0) std::abort();
}

}  // namespace fuzzing
