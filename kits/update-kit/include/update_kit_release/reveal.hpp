#pragma once
// Showing a downloaded installer in the desktop's file manager.
#include <filesystem>
#include <string>

#include "base_core/expected.hpp"

namespace update_kit_release {

struct DeliveryPathError {
  enum class Kind {
    Missing,      // "desktop delivery path does not exist: {path}"
    NotAFile,     // "desktop delivery path is not a file: {path}"
    Unresolved,   // "could not resolve desktop delivery path {path}: {text}"
    NotRevealed,  // "could not reveal desktop delivery {absolute path}: {text}"
  };
  Kind kind = Kind::Missing;
  std::filesystem::path path;
  std::string text;

  std::string to_string() const;
};

// Checks that path names a regular file, makes it absolute and reveals it.
base_core::expected<void, DeliveryPathError> reveal_installer(const std::filesystem::path& path);

// Asks the file manager (org.freedesktop.FileManager1.ShowItems through gdbus) to show the
// file, else opens its folder with xdg-open. Runs on a short-lived thread "desktop-path-op",
// joined once the opener has started (the process's child reaper waits for xdg-open); the error
// is the system's text.
base_core::expected<void, std::string> reveal_in_explorer(const std::filesystem::path& path);

// Paths here have no verbatim form: the same path.
std::filesystem::path simplify_verbatim_path(const std::filesystem::path& path);

}  // namespace update_kit_release
