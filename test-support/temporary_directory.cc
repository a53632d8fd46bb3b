/*
 * Creates a uniquely named directory under the system's temporary directory, hands out paths
 * inside it, and deletes the whole tree on destruction.
 */
#include "temporary_directory.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace test_support {

temporary_directory::temporary_directory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quill-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern then holds the real name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

temporary_directory::~temporary_directory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string temporary_directory::file(const std::string& name) const { return path_ + "/" + name; }

std::string temporary_directory::write(const std::string& name, const std::string& contents) const {
  std::string target = file(name);
  std::ofstream stream(target, std::ios::binary);
  stream << contents;
  // Flushing here makes a failed write throw instead of going unnoticed when the stream is
  // destroyed.
  if (!stream.flush()) throw std::runtime_error("cannot write " + target);
  return target;
}

}  // namespace test_support
