// tzname read right after tzset, so that a change of TZ shows in the next name asked for.
#include "zone_names.h"

#include <ctime>

namespace platform {

zone_names current_zone_names() {
  tzset();
  return {tzname[0], tzname[1]};
}

}  // namespace platform
