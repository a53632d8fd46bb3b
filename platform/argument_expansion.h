// The start-up expansion of a program's argument vector (response files and wildcards), which
// the original platform's runtime performs before the program sees its arguments.
#pragma once

namespace platform {

// Replaces count and vector by their expanded forms. This platform's shells expand wildcards
// themselves and there are no response files, so the vector is used as received.
inline void expand_arguments(int& count, char**& vector) {
  static_cast<void>(count);
  static_cast<void>(vector);
}

}  // namespace platform
