// The platform services that the deliverables reach through this layer. Each function says what
// its callers rely on; the pieces that tests must control have a seam beside them.
#pragma once

namespace platform {

// The name the platform keeps for the running program: the base name of entry 0 of its
// argument vector. Never null.
const char* running_program_name();

}  // namespace platform
