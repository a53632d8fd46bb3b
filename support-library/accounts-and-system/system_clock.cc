// Setting the system clock: the local date and time of a time value, given to the platform's
// clock setter as its date-time record.
#include <cerrno>
#include <ctime>

#include "quillcore.h"
#include "system_clock.h"
#include "time_conversion.h"

namespace quillcore {

int stime(const time_value* time) {
  int saved_errno = errno;
  std::tm local;
  int result = -1;
  if (platform::local_time(*time, &local) != nullptr) {
    platform::DATETIME record{};
    record.hours = static_cast<unsigned char>(local.tm_hour);
    record.minutes = static_cast<unsigned char>(local.tm_min);
    record.seconds = static_cast<unsigned char>(local.tm_sec);
    record.hundredths = 0;
    record.day = static_cast<unsigned char>(local.tm_mday);
    record.month = static_cast<unsigned char>(local.tm_mon + 1);
    record.year = static_cast<unsigned short>(local.tm_year + 1900);
    record.timezone = -1;
    record.weekday = static_cast<unsigned char>(local.tm_wday);
    result = platform::set_date_time(*time, record) == 0 ? 0 : -1;
  }
  errno = saved_errno;
  return result;
}

}  // namespace quillcore
