// Room for the program's stack. The original platform fixed a program's stack size in its
// executable; here the running process asks for that room at start-up instead, when its
// arguments are many enough to nest deeply.
#pragma once

namespace platform {

// Raises the process's soft stack limit to at least 64 MiB (never above the hard limit, never
// lowering it), so that an expression nested as deeply as the argument space allows is
// evaluated instead of overflowing the stack. A limit that cannot be raised is left as it is.
// With at most 256 arguments, too few to nest deeply, the limit is left alone without being
// read; a negative count stands for a count not yet known, and always raises it.
void reserve_stack_room(int argument_count);

}  // namespace platform
