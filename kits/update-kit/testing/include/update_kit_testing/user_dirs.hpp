/*
 * Gives a test its own home, config and cache folders by changing environment variables and
 * putting them back; the environment belongs to the whole process, so two objects may only be
 * nested, not interleaved.
 */
#pragma once
// HOME and the XDG folders pointed into a temporary folder for one test, restored afterwards.
#include <stdlib.h>

#include <optional>
#include <string>

#include "tolvane_testing/fixtures.hpp"

namespace update_kit_release::testing {

class UserDirs {
public:
  UserDirs() {
    for (const char* name : kNames) {
      const char* old = std::getenv(name);
      // An unset variable is kept as nullopt, so the destructor removes it again instead of
      // leaving it set to empty text.
      saved_.push_back(old ? std::optional<std::string>(old) : std::nullopt);
    }
    ::setenv("HOME", home_.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home_ / "cache").c_str(), 1);
  }
  ~UserDirs() {
    for (std::size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i]) ::setenv(kNames[i], saved_[i]->c_str(), 1);
      else ::unsetenv(kNames[i]);
    }
  }
  UserDirs(const UserDirs&) = delete;
  UserDirs& operator=(const UserDirs&) = delete;

  const std::filesystem::path& home() const { return home_.path(); }
  // The last two parts repeat the test product's maker_folder and product_id and have to change
  // with them.
  std::filesystem::path config() const { return home_ / "config" / "ostrel-software" / "tolvane"; }
  std::filesystem::path cache() const { return home_ / "cache" / "ostrel-software" / "tolvane" / "updates"; }

private:
  static constexpr const char* kNames[] = {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"};
  // Members are destroyed after the destructor's body, so the variables are restored before this
  // folder object goes.
  tolvane_testing::TempDir home_;
  std::vector<std::optional<std::string>> saved_;
};

// Names in a folder, sorted; empty when it does not exist.
inline std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) names.push_back(entry.path().filename());
  // Directory order is unspecified; sorting lets tests compare against a fixed list, with dot
  // names ahead of letters.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace update_kit_release::testing
