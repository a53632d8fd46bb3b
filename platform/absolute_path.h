// Whether a path name is absolute, as the platform's runtime decides it.
#pragma once

namespace platform {

// 1 when path is absolute on this platform (it begins with "/"), else 0. path is not null.
int is_absolute_path(const char* path);

}  // namespace platform
