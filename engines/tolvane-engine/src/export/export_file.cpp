#include "tolvane_engine/export/export_service.hpp"
#include "tolvane_engine/project/atomic_write.hpp"
#include "base_core/utf8.hpp"

namespace tolvane_engine {

base_core::expected<void, std::string> write_export_file(const std::filesystem::path& path, std::string_view bytes) {
  const std::string_view name = path_file_name(path);
  if (name.empty()) return base_core::unexpected(std::string("export output must name a file"));
  // A name from another encoding is written as chosen, as a save writes it; messages show it
  // with the stray bytes replaced.
  auto written = write_file_atomically(path, base_core::utf8_lossy(name), bytes);
  if (!written) return base_core::unexpected(written.error().message());
  return {};
}

}  // namespace tolvane_engine
