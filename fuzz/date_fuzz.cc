// get_date over a text and a reference time from the input: it must end, give the same answer
// when asked again (nothing kept from one parse to the next), and read nothing past the text.
//
// Input: four bytes of reference time (low byte first), a byte choosing the time zone, then the
// text (to the next NUL).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_input.h"
#include "quillcore.h"
#include "time_zones.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::input_fields input(data, size);
  quillcore::time_value now = 0;
  for (int i = 0; i < 4; ++i) now |= static_cast<quillcore::time_value>(input.byte()) << (8 * i);
  fuzzing::use_time_zone(input.byte());
  const std::string field = input.field();
  std::unique_ptr<char[]> text(new char[field.size() + 1]);
  std::memcpy(text.get(), field.c_str(), field.size() + 1);

  const quillcore::time_value first = quillcore::get_date(text.get(), &now);
  if (quillcore::get_date(text.get(), &now) != first) std::abort();
  return 0;
}
