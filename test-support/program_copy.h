// A copy of a built program and of the package's libraries it loads, in a directory of its own
// under /tmp that every user may enter. A run under other user and group IDs reaches the copy
// wherever the build tree lies (a build under a directory only its owner may enter is out of
// their reach), also in secure mode, where the loader ignores LD_LIBRARY_PATH and $ORIGIN:
// each copied file's run path names the copy's own library directory.
#pragma once

#include <string>

namespace test_support {

class program_copy {
 public:
  // Copies program to DIR/bin/NAME and the libraries it needs that its run path finds (the
  // system's are left where they are) to DIR. failure() tells why when that cannot be done.
  explicit program_copy(const std::string& program);
  ~program_copy();
  program_copy(const program_copy&) = delete;
  program_copy& operator=(const program_copy&) = delete;

  // The copied program; valid when failure() is empty.
  const std::string& program() const { return program_; }
  // Empty when the copy was made; otherwise the reason it could not be.
  const std::string& failure() const { return failure_; }

 private:
  std::string directory_;
  std::string program_;
  std::string failure_;
};

}  // namespace test_support
