// Reading a fuzz input as a few texts: each field runs to the next NUL byte, so that seed files
// stay readable and a mutation that inserts or drops a NUL moves text from one field to the
// next. Ordinary C++, as the targets are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzing {

class input_fields {
 public:
  input_fields(const std::uint8_t* data, std::size_t size)
      : next_(reinterpret_cast<const char*>(data)), end_(next_ + size) {}

  bool at_end() const { return next_ == end_; }

  // The text up to the next NUL (consumed) or the end of the input.
  std::string field() {
    const char* start = next_;
    while (next_ != end_ && *next_ != '\0') ++next_;
    std::string text(start, next_);
    if (next_ != end_) ++next_;
    return text;
  }

  // The next byte, 0 at the end: for settings.
  unsigned char byte() {
    if (next_ == end_) return 0;
    return static_cast<unsigned char>(*next_++);
  }

  // Everything that remains, NUL bytes included.
  std::string rest() {
    std::string text(next_, end_);
    next_ = end_;
    return text;
  }

 private:
  const char* next_;
  const char* end_;
};

}  // namespace fuzzing
