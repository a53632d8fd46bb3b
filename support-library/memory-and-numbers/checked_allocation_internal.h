// What the checked allocators share with the library's other families.
#pragma once

namespace quillcore {

// Reports exhaustion as a failed checked allocation does: "NAME: Memory exhausted" (translated
// when a catalogue has it), then exit with xmalloc_exit_failure. Returns only when that status
// is 0. For sizes that cannot even be computed, so that no allocation was tried.
void report_memory_exhausted();

}  // namespace quillcore
