// Writing a file whole or not at all: readers and builds never see a half-written catalogue,
// and a failed run leaves no output behind.
#pragma once

#include <string>

namespace quill_catalogue {

// Writes `bytes` to a temporary file beside `path` and renames it to `path`. On failure the
// temporary file is removed, `path` is left as it was, and the result is the error text.
std::string replace_file(const std::string& path, const std::string& bytes);

}  // namespace quill_catalogue
