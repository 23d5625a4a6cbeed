/*
 * Writes bytes to a target path in such an order that the target's name is touched last: the bytes
 * go into a temporary sibling in the target's own folder, are synced, and only then published. A
 * failure in an earlier step returns before publish is reached, with the cause's text kept as a
 * foreign error.
 */
#include "tolvane_engine/project/atomic_write.hpp"

#include "temp_sibling.hpp"

namespace tolvane_engine {

base_core::expected<void, ProjectError> write_file_atomically(const std::filesystem::path& target,
                                                              const std::string& display_name,
                                                              std::string_view bytes) {
  auto as_error = [](std::string text) { return base_core::unexpected(foreign_error(std::move(text))); };
  auto ok = bundle_io::check_target_is_file_or_absent(target);
  if (!ok) return base_core::unexpected(project_error(ProjectErrorCode::TargetNotRegular));
  auto temp = bundle_io::TempSibling::create(bundle_io::target_folder(target));
  if (!temp) return as_error(temp.error());
  auto written = temp->write_all(bytes);
  if (!written) return as_error(written.error());
  auto synced = temp->sync();
  if (!synced) return as_error(synced.error());
  auto published = temp->publish(target, display_name);
  if (!published) return as_error(published.error());
  return {};
}

}  // namespace tolvane_engine
