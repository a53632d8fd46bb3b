// xstrtol and xstrtoul: 32-bit integers with an optional scale suffix, and a result code that
// tells a missing number from a bad suffix and from a value out of range.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>

#include "integer_conversion.h"
#include "quillcore.h"

namespace quillcore {

namespace {

struct scale_suffix {
  char letter;
  std::uint32_t multiplier;
};

constexpr scale_suffix scale_suffixes[] = {
    {'b', 512}, {'c', 1}, {'B', 1024}, {'k', 1024}, {'m', 1048576}, {'w', 2},
};

const scale_suffix* find_scale_suffix(char letter) {
  for (const auto& suffix : scale_suffixes)
    if (suffix.letter == letter) return &suffix;
  return nullptr;
}

std::int32_t convert(const char* text, char** end, int base, std::int32_t) {
  return platform::strtol32(text, end, base);
}
std::uint32_t convert(const char* text, char** end, int base, std::uint32_t) {
  return platform::strtoul32(text, end, base);
}

// Both conversions share every step but the conversion itself and the range of the result.
template <typename Integer>
number_status convert_scaled(const char* text, char** end, int base, Integer* result,
                             const char* valid_suffixes) {
  char* local_end;
  if (end == nullptr) end = &local_end;
  errno = 0;
  Integer value = convert(text, end, base, Integer{});
  if (errno != 0) return number_overflow;
  if (*end == text) return number_invalid;
  if (valid_suffixes != nullptr && **end != '\0') {
    if (std::strchr(valid_suffixes, **end) == nullptr) return number_bad_suffix;
    const scale_suffix* suffix = find_scale_suffix(**end);
    if (suffix == nullptr) return number_bad_suffix;
    constexpr double maximum = std::numeric_limits<Integer>::max();
    constexpr double minimum = std::numeric_limits<Integer>::min();
    double scaled = static_cast<double>(value) * suffix->multiplier;
    if (static_cast<double>(value) > maximum / suffix->multiplier || scaled < minimum)
      return number_overflow;
    value = static_cast<Integer>(static_cast<std::int64_t>(value) * suffix->multiplier);
    ++*end;
  }
  *result = value;
  return number_ok;
}

}  // namespace

number_status xstrtol(const char* text, char** end, int base, std::int32_t* result,
                      const char* valid_suffixes) {
  return convert_scaled(text, end, base, result, valid_suffixes);
}

number_status xstrtoul(const char* text, char** end, int base, std::uint32_t* result,
                       const char* valid_suffixes) {
  return convert_scaled(text, end, base, result, valid_suffixes);
}

}  // namespace quillcore
