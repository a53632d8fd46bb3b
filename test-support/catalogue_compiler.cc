// Runs the built compiler as a program, as the build does, so fixtures come from the real tool.
#include "catalogue_compiler.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace test_support {

const std::string& catalogue_compiler_path() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // for callers that hold on to it.
  static const std::string path = QUILL_CATALOGUE_COMPILER;
  return path;
}

process_result run_catalogue_compiler(const std::vector<std::string>& arguments,
                                      const std::string& directory) {
  program_invocation invocation;
  invocation.path = catalogue_compiler_path();
  // Entry 0 is only the name the program sees for itself; `path` decides what is run.
  invocation.argv.push_back("quill-catalogue");
  invocation.argv.insert(invocation.argv.end(), arguments.begin(), arguments.end());
  invocation.directory = directory;
  return run_program(invocation);
}

std::string compile_catalogue(const std::string& catalogue_path, const std::string& text,
                              const std::vector<std::string>& options) {
  std::filesystem::path target(catalogue_path);
  // A bare file name has an empty parent path, so there is no directory to create.
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path());
  const std::string source = catalogue_path + ".trn";
  {
    // The inner scope closes the source before the compiler opens it, and the flush brings out
    // write errors while they can still be reported.
    std::ofstream file(source, std::ios::binary);
    file << text;
    if (!file.flush()) throw std::runtime_error("cannot write " + source);
  }
  std::vector<std::string> arguments = options;
  arguments.insert(arguments.end(), {"-o", catalogue_path, source});
  process_result result = run_catalogue_compiler(arguments);
  // `status` means something only after a normal exit, so `exited` is tested first.
  if (!result.exited || result.status != 0)
    throw std::runtime_error("quill-catalogue failed on " + source + ":\n" + describe(result));
  return catalogue_path;
}

}  // namespace test_support
