// Where the running program's file lies, as the system knows it from the executable itself.
#pragma once

namespace platform {

// The absolute path of the running program's file, symbolic links resolved, as a new text
// that the caller releases with free; null when the system cannot tell or memory runs out.
// Never derived from the argument vector, which the caller of the program chooses.
char* running_executable_path();

}  // namespace platform
