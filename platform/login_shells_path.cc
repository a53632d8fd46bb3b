// The path of the login-shells file, replaceable so that tests use a file of their own.
#include "login_shells_path.h"

namespace platform {

namespace {

constexpr const char* system_login_shells = "/etc/shells";
const char* current_path = system_login_shells;

}  // namespace

const char* login_shells_path() { return current_path; }

const char* replace_login_shells_path(const char* path) {
  const char* previous = current_path;
  current_path = path != nullptr ? path : system_login_shells;
  return previous;
}

}  // namespace platform
