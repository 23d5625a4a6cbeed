#pragma once
// Whether a path below a search folder can only have been put there by us or by the system.
#include <filesystem>

namespace font_core {

// Every component of `relative` below `base` (folders and the final entry) must exist, belong to
// this user or to root, and be writable by no other user.
bool is_trusted_below(const std::filesystem::path& base, const std::filesystem::path& relative);

}  // namespace font_core
