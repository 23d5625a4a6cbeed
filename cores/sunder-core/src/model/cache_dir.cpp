/*
 * Places the model cache in sunder-core/models under the user's cache folder, without creating it,
 * and fails when that folder is unknown.
 */
#include "base_core/user_folders.hpp"
#include "sunder_core/model_manager.hpp"

namespace sunder_core {

base_core::expected<std::filesystem::path, SunderError> model_cache_dir() {
  const auto base = base_core::user_cache_folder();
  if (!base) return base_core::unexpected(SunderError::cache_dir_unavailable());
  return *base / "sunder-core" / "models";
}

}  // namespace sunder_core
