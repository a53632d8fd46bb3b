// Expanding the "%s" conversions of a message without a printf format, into the line that
// carries it.
#include "message_output.h"

#include <cstring>

namespace condition_evaluator {

void write_message(platform::whole_line& line, const char* format, const char* const* arguments,
                   int argument_count) {
  int next_argument = 0;
  const char* plain = format;
  const char* cursor = format;
  auto flush_plain = [&] { line.add(plain, static_cast<std::size_t>(cursor - plain)); };
  while (*cursor != '\0') {
    if (cursor[0] != '%') {
      ++cursor;
      continue;
    }
    if (cursor[1] == '%') {
      ++cursor;  // keep one "%" of the pair as plain text
      flush_plain();
      plain = ++cursor;
    } else if (cursor[1] == 's' && next_argument < argument_count) {
      flush_plain();
      line.add(arguments[next_argument++]);
      cursor += 2;
      plain = cursor;
    } else {
      ++cursor;
    }
  }
  flush_plain();
}

}  // namespace condition_evaluator
