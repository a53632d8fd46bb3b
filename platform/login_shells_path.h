// Where the system lists its valid login shells.
#pragma once

namespace platform {

// The path of the login-shells file, "/etc/shells" unless a test replaced it. Never null.
const char* login_shells_path();

// Makes login_shells_path return path (kept by pointer; null restores "/etc/shells") and
// returns the path that was in place. For tests, which must never read the system's file.
const char* replace_login_shells_path(const char* path);

}  // namespace platform
