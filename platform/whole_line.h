// One line of output collected before it is written, so that a diagnostic reaches its stream
// in one write: parallel jobs sharing a standard error then never interleave inside a line.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>

namespace platform {

class whole_line {
 public:
  explicit whole_line(std::FILE* stream) : stream_(stream) {}
  whole_line(const whole_line&) = delete;
  whole_line& operator=(const whole_line&) = delete;

  void add(const char* text, std::size_t length);
  void add(const char* text);
  void add_formatted(const char* format, std::va_list args);
  [[gnu::format(printf, 2, 3)]] void add_printf(const char* format, ...);

  // Writes what is collected in one call. A line longer than the collector holds has gone out
  // in pieces meanwhile, the first of them as soon as it no longer fitted.
  void finish();

 private:
  // A page: what a pipe writes whole and what fits comfortably on the stack.
  static constexpr std::size_t capacity = 4096;

  std::FILE* stream_;
  std::size_t used_ = 0;
  char text_[capacity];
};

}  // namespace platform
