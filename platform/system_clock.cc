// The clock setter: the host's realtime clock behind a replaceable function.
#include "system_clock.h"

#include <ctime>
#include <limits>

namespace platform {

namespace {

// Whether the host's time_t holds every 32-bit unsigned value (it does where it is 64 bits);
// the clock call cannot be given a value it does not.
bool fits_host_time(std::uint32_t value) {
  constexpr auto largest = std::numeric_limits<std::time_t>::max();
  if constexpr (largest >= std::numeric_limits<std::uint32_t>::max()) {
    static_cast<void>(value);
    return true;
  } else {
    return value <= static_cast<std::uintmax_t>(largest);
  }
}

int set_host_clock(std::uint32_t value, const DATETIME&) {
  // The record is the local form of value; the host's clock takes the value itself.
  if (!fits_host_time(value)) return 1;
  timespec moment{};
  moment.tv_sec = static_cast<std::time_t>(value);
  return clock_settime(CLOCK_REALTIME, &moment) == 0 ? 0 : 1;
}

date_time_setter current_setter = set_host_clock;

}  // namespace

int set_date_time(std::uint32_t value, const DATETIME& record) {
  return current_setter(value, record);
}

date_time_setter replace_date_time_setter(date_time_setter replacement) {
  date_time_setter previous = current_setter;
  current_setter = replacement != nullptr ? replacement : set_host_clock;
  return previous;
}

}  // namespace platform
