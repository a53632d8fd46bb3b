// The C library's time conversions with the original platform's 32-bit time value: a count of
// seconds since 1970-01-01 00:00 UTC that is unsigned, so every value names a moment of
// 1970 to 2106.
#pragma once

#include <cstdint>
#include <ctime>

namespace platform {

// The local time of value in *result, by the host's localtime_r on value zero-extended to
// time_t. The zone settings are read from the environment once, on the first call; a caller
// that changes them calls tzset itself. Returns result, or null when the host cannot convert.
std::tm* local_time(std::uint32_t value, std::tm* result);

// As local_time for UTC, by the host's gmtime_r.
std::tm* universal_time(std::uint32_t value, std::tm* result);

// The current time, truncated to 32 bits as the original platform's clock gives it.
std::uint32_t current_time();

using local_time_conversion = std::tm* (*)(std::uint32_t value, std::tm* result);
using clock_reading = std::uint32_t (*)();

// Make local_time and current_time answer through replacement (null restores the host's) and
// return what was in place. For tests, which must not depend on the machine's clock.
local_time_conversion replace_local_time(local_time_conversion replacement);
clock_reading replace_current_time(clock_reading replacement);

}  // namespace platform
