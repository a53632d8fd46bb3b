// The program's catalogues lie beside its installation, so they are found from the place of the
// running executable; neither the working directory nor entry 0 of the arguments, which whoever
// starts the program chooses, has a say in it.
#include "catalogue_folder.h"

#include <cstdlib>
#include <cstring>

#include "executable_path.h"
#include "package_identity.h"

namespace condition_evaluator {

char* own_catalogue_folder() {
  char* program = platform::running_executable_path();
  if (program == nullptr) return nullptr;
  // The path is absolute, so it has a last "/", the one before the program's own name.
  std::size_t folder_length = static_cast<std::size_t>(std::strrchr(program, '/') - program);
  const std::size_t tail_length = std::strlen(catalogues_from_program_folder);
  char* folder = static_cast<char*>(std::realloc(program, folder_length + 1 + tail_length + 1));
  if (folder == nullptr) {
    std::free(program);
    return nullptr;
  }
  folder[folder_length] = '/';
  std::memcpy(folder + folder_length + 1, catalogues_from_program_folder, tail_length + 1);
  return folder;
}

}  // namespace condition_evaluator
