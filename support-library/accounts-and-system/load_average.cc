// Load averages, of which this platform keeps none.
#include <cerrno>

#include "quillcore.h"

namespace quillcore {

int getloadavg(double* values, int count) {
  static_cast<void>(values);
  static_cast<void>(count);
  errno = 0;
  return -1;
}

}  // namespace quillcore
