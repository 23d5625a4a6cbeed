/*
 * Turns the results of the base library's file handle into ProjectError. Opening sorts failures
 * into two project codes and a fallback, while read and size pass the number through or carry the
 * system's message.
 */
#include "regular_file.hpp"

#include <errno.h>

#include "temp_sibling.hpp"

namespace tolvane_engine::bundle_io {

base_core::expected<std::size_t, ProjectError> ReadFile::read(void* out, std::size_t len) const {
  auto n = file_.read(out, len);
  if (!n) return base_core::unexpected(foreign_error(n.error().message()));
  return *n;
}

base_core::expected<std::uint64_t, ProjectError> ReadFile::size() const {
  auto n = file_.size();
  if (!n) return base_core::unexpected(foreign_error(n.error().message()));
  return *n;
}

base_core::expected<ReadFile, ProjectError> open_regular_file(const std::filesystem::path& path) {
  auto file = base_core::open_regular_file(path);
  if (file) return ReadFile(std::move(*file));
  if (file.error().kind == base_core::FileError::Kind::NotRegular)
    return base_core::unexpected(project_error(ProjectErrorCode::NotRegularProjectFile));
  // ENOENT also arises when a parent folder is missing. Other failures, such as a refused
  // permission, keep the system's text.
  if (file.error().os_error == ENOENT) return base_core::unexpected(project_error(ProjectErrorCode::ProjectFileMissing));
  return base_core::unexpected(foreign_error(file.error().message()));
}

}  // namespace tolvane_engine::bundle_io
