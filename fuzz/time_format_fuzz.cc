// ferrin_strftime over a format and a broken-down time from the input, into a buffer of a size
// from the input: the result must be what a count with no buffer gives when it fits and 0 when
// it does not, nothing may be written past the buffer, the text must end where the result says,
// and *tp must stay as it was.
//
// Input: nine 32-bit fields (tm_sec to tm_isdst, low byte first), a byte choosing the time zone,
// two bytes of buffer size, then the format (to the next NUL).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "fuzz_input.h"
#include "quillcore.h"
#include "time_zones.h"

namespace {

int read_int(fuzzing::input_fields& input) {
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(input.byte()) << (8 * i);
  return static_cast<int>(bits);
}

bool same_fields(const std::tm& a, const std::tm& b) {
  return a.tm_sec == b.tm_sec && a.tm_min == b.tm_min && a.tm_hour == b.tm_hour &&
         a.tm_mday == b.tm_mday && a.tm_mon == b.tm_mon && a.tm_year == b.tm_year &&
         a.tm_wday == b.tm_wday && a.tm_yday == b.tm_yday && a.tm_isdst == b.tm_isdst;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::input_fields input(data, size);
  std::tm fields{};
  fields.tm_sec = read_int(input);
  fields.tm_min = read_int(input);
  fields.tm_hour = read_int(input);
  fields.tm_mday = read_int(input);
  fields.tm_mon = read_int(input);
  fields.tm_year = read_int(input);
  fields.tm_wday = read_int(input);
  fields.tm_yday = read_int(input);
  fields.tm_isdst = read_int(input);
  fuzzing::use_time_zone(input.byte());
  const std::size_t buffer_size = input.byte() | (static_cast<std::size_t>(input.byte()) << 8);
  const std::string format_field = input.field();
  std::unique_ptr<char[]> format(new char[format_field.size() + 1]);
  std::memcpy(format.get(), format_field.c_str(), format_field.size() + 1);
  const std::tm before = fields;

  // Larger than any buffer_size, so that a text that does not fit it counts as 0 both ways.
  constexpr std::size_t roomy = 1 << 16;
  static char* const large = new char[roomy];
  const std::size_t counted = quillcore::ferrin_strftime(nullptr, roomy, format.get(), &fields);
  const std::size_t written = quillcore::ferrin_strftime(large, roomy, format.get(), &fields);
  if (written != counted || (written > 0 && large[written] != '\0')) std::abort();

  // A buffer of exactly buffer_size bytes: the sanitizer catches a byte written past it.
  std::unique_ptr<char[]> exact(new char[buffer_size > 0 ? buffer_size : 1]);
  const std::size_t result =
      quillcore::ferrin_strftime(buffer_size > 0 ? exact.get() : nullptr, buffer_size,
                                 format.get(), &fields);
  // A count of 0 is an empty text or one that does not fit even the large buffer; the buffer
  // is then left as it is.
  if (counted < buffer_size) {
    if (result != counted) std::abort();
    if (counted > 0 && (exact[result] != '\0' || std::memcmp(exact.get(), large, result) != 0))
      std::abort();
  } else if (result != 0) {
    std::abort();
  }
  if (!same_fields(fields, before)) std::abort();
  return 0;
}
