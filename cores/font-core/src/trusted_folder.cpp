/*
 * Walks down from a base folder one component at a time, using stat to check each one's owner and
 * write permissions, and stops at the first that fails.
 */
#include "trusted_folder.hpp"

#include <sys/stat.h>
#include <unistd.h>

namespace font_core {
namespace {

bool is_trusted_entry(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  if (st.st_uid != ::geteuid() && st.st_uid != 0) return false;
  if ((st.st_mode & S_IWOTH) != 0) return false;
  // Group write is fine only for our own (usually private) group.
  if ((st.st_mode & S_IWGRP) != 0 && st.st_gid != ::getegid()) return false;
  return true;
}

}  // namespace

bool is_trusted_below(const std::filesystem::path& base, const std::filesystem::path& relative) {
  std::filesystem::path current = base;
  // For "fonts/a.otf" this checks base/fonts, then base/fonts/a.otf. The base itself is not
  // checked.
  for (const auto& part : relative) {
    current /= part;
    if (!is_trusted_entry(current)) return false;
  }
  return true;
}

}  // namespace font_core
