// Setting the system date and time. The original platform's kernel sets its clock from a
// date-time record (DosSetDateTime); this machine sets its clock from the time value the record
// was made from.
#pragma once

#include <cstdint>

namespace platform {

// The kernel's date-time record, field for field.
struct DATETIME {
  unsigned char hours;       // 0 to 23
  unsigned char minutes;
  unsigned char seconds;
  unsigned char hundredths;
  unsigned char day;         // 1 to 31
  unsigned char month;       // 1 to 12
  unsigned short year;       // the full year
  short timezone;            // minutes from UTC, -1 when not given
  unsigned char weekday;     // 0 for Sunday
};

// Sets the system clock to value (seconds since 1970-01-01 00:00 UTC, unsigned 32 bits), of
// which record is the local date and time, with the host's clock call. Returns 0 on success,
// non-zero on failure (for instance without the privilege). errno may change.
int set_date_time(std::uint32_t value, const DATETIME& record);

using date_time_setter = int (*)(std::uint32_t value, const DATETIME& record);

// Makes set_date_time answer through replacement (null restores the host's clock call) and
// returns the setter that was in place. Every test replaces it: a test never sets the clock.
date_time_setter replace_date_time_setter(date_time_setter replacement);

}  // namespace platform
