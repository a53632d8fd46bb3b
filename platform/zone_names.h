// The names of the local time zone, as the C library keeps them in tzname.
#pragma once

namespace platform {

struct zone_names {
  const char* standard;  // null when the C library has none
  const char* daylight;  // null when the C library has none
};

// Reads the zone settings from the environment again (tzset) and returns the names of the
// zone's standard and daylight-saving time. The texts belong to the C library and are valid
// until the settings are read again.
zone_names current_zone_names();

}  // namespace platform
