// Room for the program's stack. The original platform fixed a program's stack size in its
// executable; here the running process asks for that room at start-up instead.
#pragma once

namespace platform {

// Raises the process's soft stack limit to at least 64 MiB (never above the hard limit, never
// lowering it), so that an expression nested as deeply as the argument space allows is
// evaluated instead of overflowing the stack. A limit that cannot be raised is left as it is.
void reserve_stack_room();

}  // namespace platform
