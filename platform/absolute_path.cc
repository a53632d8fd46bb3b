// The absolute-path test: on this system only a leading "/" makes a path absolute; there are
// no drive designators.
#include "absolute_path.h"

namespace platform {

int is_absolute_path(const char* path) { return path[0] == '/' ? 1 : 0; }

}  // namespace platform
