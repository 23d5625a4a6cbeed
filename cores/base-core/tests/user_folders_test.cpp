/*
 * Tests how the home, cache, data and config folders are found from the environment and the passwd
 * entry. The XDG rule is tested with values passed in. The other functions read the process
 * environment, so those tests change it under guards that put it back.
 */
#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "base_core/user_folders.hpp"

namespace {

TEST(XdgFolder, FollowsTheBaseDirectoryRules) {
  struct Case {
    const char* xdg;
    std::optional<std::filesystem::path> home;
    std::optional<std::filesystem::path> expected;
  };
  // An XDG value counts only when it is absolute; otherwise the name is put under home, which must
  // be absolute too. With neither usable there is no folder.
  const Case cases[] = {
      {"/x/cache", "/home/u", "/x/cache"},
      {"/x/cache", std::nullopt, "/x/cache"},
      {"relative/cache", "/home/u", "/home/u/.cache"},
      {"", "/home/u", "/home/u/.cache"},
      {nullptr, "/home/u", "/home/u/.cache"},
      {nullptr, "relative-home", std::nullopt},
      {"relative/cache", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(base_core::xdg_folder_from(c.xdg, c.home, ".cache"), c.expected) << (c.xdg ? c.xdg : "(unset)");
}

// Restores one environment variable when the test ends.
class SavedVariable {
public:
  explicit SavedVariable(const char* name) : name_(name) {
    // The value is copied because a later setenv may overwrite what getenv points to. An unset
    // variable leaves saved_ empty, so the destructor unsets it again, while a variable set to
    // empty text is restored as such.
    if (const char* value = std::getenv(name)) saved_ = value;
  }
  ~SavedVariable() {
    if (saved_) ::setenv(name_, saved_->c_str(), 1);
    else ::unsetenv(name_);
  }

private:
  // Only the pointer is kept, so the name must outlive the object, as the string literals used
  // here do.
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(UserFolders, HomeComesFromHomeElseThePasswdEntry) {
  // The guards come before the first change, and they also restore the variables when an ASSERT
  // leaves the test early.
  SavedVariable home("HOME");
  SavedVariable cache("XDG_CACHE_HOME");
  SavedVariable data("XDG_DATA_HOME");
  SavedVariable config("XDG_CONFIG_HOME");
  ::unsetenv("XDG_CACHE_HOME");
  ::unsetenv("XDG_DATA_HOME");
  ::setenv("XDG_CONFIG_HOME", "/x/conf", 1);
  const passwd* entry = ::getpwuid(::getuid());
  ASSERT_NE(entry, nullptr);
  // Copied out of the entry, since a later getpwuid call may overwrite it.
  const std::filesystem::path passwd_home = entry->pw_dir;
  struct Case {
    const char* home;  // nullptr: unset
    std::optional<std::filesystem::path> expected;
  };
  // An empty HOME counts as unset and gives way to the passwd entry, but a relative one gives no
  // folder at all.
  const Case cases[] = {
      {"/home/u", "/home/u"},
      {nullptr, passwd_home},
      {"", passwd_home},
      {"relative-home", std::nullopt},
  };
  for (const Case& c : cases) {
    if (c.home) ::setenv("HOME", c.home, 1);
    else ::unsetenv("HOME");
    const char* shown = c.home ? c.home : "(unset)";
    EXPECT_EQ(base_core::home_folder(), c.expected) << shown;
    const auto under_home = [&](const char* rest) {
      return c.expected ? std::optional(*c.expected / rest) : std::nullopt;
    };
    EXPECT_EQ(base_core::user_cache_folder(), under_home(".cache")) << shown;
    EXPECT_EQ(base_core::user_data_folder(), under_home(".local/share")) << shown;
    // The absolute XDG_CONFIG_HOME set above needs no home, so this holds for all rows, even the
    // relative one.
    EXPECT_EQ(base_core::user_config_folder(), std::optional<std::filesystem::path>("/x/conf")) << shown;
  }
}

}  // namespace

namespace {

TEST(UserFolders, PasswdHomeIgnoresHome) {
  // HOME is pointed elsewhere so that a function reading it would give the wrong folder.
  SavedVariable home("HOME");
  ::setenv("HOME", "/somewhere/else", 1);
  const passwd* entry = ::getpwuid(::getuid());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(base_core::passwd_home_folder(), std::optional<std::filesystem::path>(entry->pw_dir));
}

}  // namespace
