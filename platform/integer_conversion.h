// strtol and strtoul as the original platform has them, where long is 32 bits wide.
#pragma once

#include <cstdint>

namespace platform {

// As strtol with a 32-bit long: a value beyond the 32-bit range gives INT32_MAX or INT32_MIN
// with errno ERANGE. The end is the C library's.
std::int32_t strtol32(const char* text, char** end, int base);

// As strtoul with a 32-bit unsigned long: a magnitude beyond 4294967295 gives UINT32_MAX with
// errno ERANGE; a "-" negates the magnitude modulo 2^32, so "-1" is 4294967295.
std::uint32_t strtoul32(const char* text, char** end, int base);

}  // namespace platform
