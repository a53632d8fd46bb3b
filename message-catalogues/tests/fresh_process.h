// The library's state is per process and only grows, so each behaviour that depends on a fresh
// start runs in a child process: the body makes its checks there, and the child's failures
// (printed with the child's output) fail the test in the parent.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

namespace quillmsg_test {

// in_fresh_process([] { ... EXPECT_EQ(...); ... }): a failure in the child, or a child that
// does not end normally, fails the current test.
void in_fresh_process(const std::function<void()>& body);

struct variable {
  const char* name;
  const char* value;  // null: unset
};

// Sets or unsets each variable: set_environment({{"LANG", "de"}, {"LC_ALL", nullptr}}).
void set_environment(std::initializer_list<variable> variables);

// Unsets every variable that chooses locales, directories and the root prefix.
void clear_locale_environment();

}  // namespace quillmsg_test
