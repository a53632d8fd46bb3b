// The running program's name, as the platform keeps it.
#pragma once

namespace platform {

// The name the platform keeps for the running program: the base name of entry 0 of its
// argument vector. Never null.
const char* running_program_name();

}  // namespace platform
