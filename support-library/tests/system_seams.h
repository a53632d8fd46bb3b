// What the tests of the system description and the clock share: an environment variable set for
// a while, the system's version numbers given for a while, and the refusing clock setter that every test of this program runs with, so that the
// host's clock call is never reached unless a test catches the record itself.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "system_clock.h"
#include "system_version.h"

namespace test_support {

inline int refuse_to_set_the_clock(std::uint32_t, const platform::DATETIME&) { return 1; }

// Installed once for the whole program, whichever of its files is initialised first.
inline const platform::date_time_setter clock_guard =
    platform::replace_date_time_setter(refuse_to_set_the_clock);

// Sets an environment variable (or removes it, for nullopt) while alive; the old value comes
// back afterwards.
class environment_variable {
 public:
  environment_variable(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    set(value);
  }
  ~environment_variable() { set(old_); }
  environment_variable(const environment_variable&) = delete;
  environment_variable& operator=(const environment_variable&) = delete;

 private:
  void set(const std::optional<std::string>& value) {
    if (value)
      setenv(name_, value->c_str(), 1);
    else
      unsetenv(name_);
  }
  const char* name_;
  std::optional<std::string> old_;
};

// The system's version numbers and mode read `given` while alive; the previous ones come back.
class given_system_version {
 public:
  explicit given_system_version(platform::system_version given)
      : previous_(platform::replace_system_version(given)) {}
  ~given_system_version() { platform::replace_system_version(previous_); }
  given_system_version(const given_system_version&) = delete;
  given_system_version& operator=(const given_system_version&) = delete;

 private:
  platform::system_version previous_;
};

}  // namespace test_support
