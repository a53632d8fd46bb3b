/*
 * Gathers pieces in a fixed buffer and writes them out when one no longer fits or finish is
 * called; callers must end with finish, since destruction writes nothing.
 */
#include "whole_line.h"

#include <cstring>

namespace platform {

void whole_line::add(const char* text, std::size_t length) {
  if (length <= capacity - used_) {
    std::memcpy(text_ + used_, text, length);
    used_ += length;
    return;
  }
  finish();
  // With 4000 bytes held, adding 200 writes the 4000 and keeps the 200.
  if (length < capacity) {
    std::memcpy(text_, text, length);
    used_ = length;
  } else {
    std::fwrite(text, 1, length, stream_);
  }
}

void whole_line::add(const char* text) { add(text, std::strlen(text)); }

void whole_line::add_formatted(const char* format, std::va_list args) {
  // Formatting uses up a list, so the trial takes a copy and args stays usable for vfprintf.
  std::va_list attempt;
  va_copy(attempt, args);
  const int length = std::vsnprintf(text_ + used_, capacity - used_, format, attempt);
  va_end(attempt);
  if (length < 0) return;
  // Equality means the NUL displaced the last character; used_ stays put, so finish skips the cut
  // text.
  if (static_cast<std::size_t>(length) < capacity - used_) {
    used_ += static_cast<std::size_t>(length);
    return;
  }
  // Too long for the room left: what came before goes first, then the text straight out.
  finish();
  std::vfprintf(stream_, format, args);
}

void whole_line::add_printf(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  add_formatted(format, args);
  va_end(args);
}

void whole_line::finish() {
  if (used_ != 0) std::fwrite(text_, 1, used_, stream_);
  used_ = 0;
}

}  // namespace platform
