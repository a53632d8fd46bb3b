// The host converts; zero extension makes a 32-bit value mean the same moment on a host whose
// time_t is wider, so no value is read as a time before 1970.
#include "time_conversion.h"

namespace platform {

namespace {

// localtime_r need not read the zone settings itself, so they are read before its first use.
bool zone_read = false;

}  // namespace

std::tm* local_time(std::uint32_t value, std::tm* result) {
  if (!zone_read) {
    tzset();
    zone_read = true;
  }
  std::time_t host_value = static_cast<std::time_t>(value);
  return localtime_r(&host_value, result);
}

std::tm* universal_time(std::uint32_t value, std::tm* result) {
  std::time_t host_value = static_cast<std::time_t>(value);
  return gmtime_r(&host_value, result);
}

std::uint32_t current_time() { return static_cast<std::uint32_t>(std::time(nullptr)); }

}  // namespace platform
