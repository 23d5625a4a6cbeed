/*
 * Checks that current_home follows an absolute HOME and otherwise the user's passwd entry, by
 * rewriting the variable for each case and restoring it at the end.
 */
#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "wenlo_kit/dialogs/parts/home_path.hpp"

namespace {

TEST(HomePath, CurrentHomeIsAnAbsoluteHomeElseThePasswdEntry) {
  std::optional<std::string> saved;
  // Copied, since setenv and unsetenv may invalidate the pointer that getenv returned.
  if (const char* value = std::getenv("HOME")) saved = value;
  const passwd* entry = ::getpwuid(::getuid());
  ASSERT_NE(entry, nullptr);
  // Copied too: a later getpwuid call may overwrite the entry.
  const std::string passwd_home = entry->pw_dir;
  struct Case {
    const char* home;  // nullptr: unset
    std::string expected;
  };
  const Case cases[] = {
      {"/home/u", "/home/u"},
      {nullptr, passwd_home},
      {"", passwd_home},
      {"relative-home", passwd_home},  // a relative HOME is passed over
  };
  for (const Case& c : cases) {
    if (c.home) ::setenv("HOME", c.home, 1);
    else ::unsetenv("HOME");
    EXPECT_EQ(wenlo_kit::dialogs::current_home(), c.expected) << (c.home ? c.home : "(unset)");
  }
  if (saved) ::setenv("HOME", saved->c_str(), 1);
  else ::unsetenv("HOME");
}

}  // namespace
