// The host converts; zero extension makes a 32-bit value mean the same moment on a host whose
// time_t is wider, so no value is read as a time before 1970.
#include "time_conversion.h"

namespace platform {

namespace {

// localtime_r need not read the zone settings itself, so they are read before its first use.
bool zone_read = false;

std::tm* host_local_time(std::uint32_t value, std::tm* result) {
  if (!zone_read) {
    tzset();
    zone_read = true;
  }
  std::time_t host_value = static_cast<std::time_t>(value);
  return localtime_r(&host_value, result);
}

std::uint32_t host_current_time() { return static_cast<std::uint32_t>(std::time(nullptr)); }

local_time_conversion current_local_time = host_local_time;
clock_reading current_clock = host_current_time;

}  // namespace

std::tm* local_time(std::uint32_t value, std::tm* result) {
  return current_local_time(value, result);
}

std::tm* universal_time(std::uint32_t value, std::tm* result) {
  std::time_t host_value = static_cast<std::time_t>(value);
  return gmtime_r(&host_value, result);
}

std::uint32_t current_time() { return current_clock(); }

local_time_conversion replace_local_time(local_time_conversion replacement) {
  local_time_conversion previous = current_local_time;
  current_local_time = replacement != nullptr ? replacement : host_local_time;
  return previous;
}

clock_reading replace_current_time(clock_reading replacement) {
  clock_reading previous = current_clock;
  current_clock = replacement != nullptr ? replacement : host_current_time;
  return previous;
}

}  // namespace platform
