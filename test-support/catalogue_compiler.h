// Making fixture catalogues in tests with the package's catalogue compiler, quill-catalogue.
#pragma once

#include <string>
#include <vector>

#include "child_process.h"

namespace test_support {

// The path of the built quill-catalogue.
const std::string& catalogue_compiler_path();

// Runs quill-catalogue with `arguments` (entry 0 is added) in `directory` (empty: the current
// one) and returns what it did.
process_result run_catalogue_compiler(const std::vector<std::string>& arguments,
                                      const std::string& directory = "");

// Writes `text` to `catalogue_path` + ".trn" and compiles it into `catalogue_path`, creating
// missing directories on the way (so "dir/de/LC_MESSAGES/quillkit.mo" works). `options` go
// before the files, e.g. {"--opposite-order", "--no-hash"}. Throws std::runtime_error with the
// compiler's messages when it fails. Returns `catalogue_path`.
std::string compile_catalogue(const std::string& catalogue_path, const std::string& text,
                              const std::vector<std::string>& options = {});

}  // namespace test_support
