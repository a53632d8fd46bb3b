// Writing a file whole or not at all: readers and builds never see a half-written catalogue,
// and a failed run leaves no output behind.
#pragma once

#include <string>

namespace quill_catalogue {

// Writes `bytes` to `path`. A regular file, or a name that does not exist yet, is written as a
// temporary file beside it and renamed to it; on failure the temporary file is removed, `path`
// is left as it was. A symbolic link stays: the file it leads to is the one written. Anything
// else (a FIFO, a device) is written into as it is, since replacing it would destroy it. The
// result is the error text, empty on success.
std::string replace_file(const std::string& path, const std::string& bytes);

}  // namespace quill_catalogue
