// The platform's clock and local-time conversion as a test chooses them, so that no test
// depends on the machine's clock.
#pragma once

#include <cstdint>
#include <ctime>

#include "time_conversion.h"

namespace test_support {

// While alive, the clock reads `now`, and the local-time conversion fails when `failing`; the
// host's come back afterwards.
class given_clock {
 public:
  explicit given_clock(std::int64_t now, bool failing = false) {
    now_value() = static_cast<std::uint32_t>(now);
    previous_clock_ = platform::replace_current_time([] { return now_value(); });
    if (failing)
      previous_conversion_ =
          platform::replace_local_time([](std::uint32_t, std::tm*) -> std::tm* { return nullptr; });
  }
  ~given_clock() {
    platform::replace_current_time(previous_clock_);
    if (previous_conversion_ != nullptr) platform::replace_local_time(previous_conversion_);
  }
  given_clock(const given_clock&) = delete;
  given_clock& operator=(const given_clock&) = delete;

 private:
  static std::uint32_t& now_value() {
    static std::uint32_t now;
    return now;
  }
  platform::clock_reading previous_clock_;
  platform::local_time_conversion previous_conversion_ = nullptr;
};

}  // namespace test_support
