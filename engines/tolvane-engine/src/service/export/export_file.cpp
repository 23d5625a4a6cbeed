/*
 * Writes export bytes through the atomic file writer. The path must end in a usable UTF-8 file
 * name, because that name is also passed to the writer as text; otherwise nothing is written.
 */
#include "tolvane_engine/export/export_service.hpp"
#include "tolvane_engine/project/atomic_write.hpp"
#include "utf8_text.hpp"

namespace tolvane_engine {

base_core::expected<void, std::string> write_export_file(const std::filesystem::path& path, std::string_view bytes) {
  const std::string_view name = export_detail::file_name_of(path.native());
  if (name.empty() || !export_detail::is_valid_utf8(name)) {
    return base_core::unexpected(std::string("export output must name a file"));
  }
  auto written = write_file_atomically(path, std::string(name), bytes);
  if (!written) return base_core::unexpected(written.error().message());
  return {};
}

}  // namespace tolvane_engine
