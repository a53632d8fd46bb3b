// 32-bit strtol and strtoul on a host whose long is wider: the host converts, and the result is
// brought into the 32-bit range with the range error the narrower type would have raised.
#include "integer_conversion.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>

namespace platform {

std::int32_t strtol32(const char* text, char** end, int base) {
  long long value = std::strtoll(text, end, base);
  if (value > std::numeric_limits<std::int32_t>::max()) {
    errno = ERANGE;
    return std::numeric_limits<std::int32_t>::max();
  }
  if (value < std::numeric_limits<std::int32_t>::min()) {
    errno = ERANGE;
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(value);
}

std::uint32_t strtoul32(const char* text, char** end, int base) {
  // The host negates a "-" modulo 2^64; the sign is found here to undo that and apply it
  // modulo 2^32 instead.
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = *p == '-';
  int saved_errno = errno;
  errno = 0;
  unsigned long long value = std::strtoull(text, end, base);
  if (errno != 0) return std::numeric_limits<std::uint32_t>::max();  // ERANGE stays set
  errno = saved_errno;
  unsigned long long magnitude = negative ? 0 - value : value;
  if (magnitude > std::numeric_limits<std::uint32_t>::max()) {
    errno = ERANGE;
    return std::numeric_limits<std::uint32_t>::max();
  }
  std::uint32_t narrow = static_cast<std::uint32_t>(magnitude);
  return negative ? 0u - narrow : narrow;
}

}  // namespace platform
