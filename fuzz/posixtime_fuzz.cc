// posixtime and posixtm over a text from the input: both must agree, a stamp must come back
// normalised, and mktime of that record must give posixtime's value again.
//
// Input: a byte choosing the time zone, then the text (to the next NUL).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "fuzz_input.h"
#include "quillcore.h"
#include "time_zones.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::input_fields input(data, size);
  fuzzing::use_time_zone(input.byte());
  const std::string field = input.field();
  // The text alone in a block of its own length, so that a read past its NUL is caught.
  std::unique_ptr<char[]> text(new char[field.size() + 1]);
  std::memcpy(text.get(), field.c_str(), field.size() + 1);

  const quillcore::time_value value = quillcore::posixtime(text.get());
  const std::tm* record = quillcore::posixtm(text.get());
  if ((value == quillcore::failed_time) != (record == nullptr)) std::abort();
  if (record == nullptr) return 0;
  std::tm normalised = *record;
  if (normalised.tm_mon < 0 || normalised.tm_mon > 11 || normalised.tm_mday < 1 ||
      normalised.tm_mday > 31 || normalised.tm_hour < 0 || normalised.tm_hour > 23 ||
      normalised.tm_min < 0 || normalised.tm_min > 59 || normalised.tm_sec < 0 ||
      normalised.tm_sec > 60)
    std::abort();
  if (quillcore::mktime(&normalised) != value) std::abort();
  return 0;
}
