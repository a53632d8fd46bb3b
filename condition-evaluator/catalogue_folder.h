// The folder of the program's own catalogues, found from the running executable.
#pragma once

namespace condition_evaluator {

// The folder that holds the running program, then "/" and catalogues_from_program_folder, as a
// new text that the caller releases with free; null when the program's place is unknown.
char* own_catalogue_folder();

}  // namespace condition_evaluator
