#include "tolvane_engine/export/export_service.hpp"
#include "utf8_text.hpp"

namespace tolvane_engine {

std::filesystem::path with_forced_extension(const std::filesystem::path& path, std::string_view extension) {
  const std::string& text = path.native();
  const std::string_view name = export_detail::file_name_of(text);
  // Nothing to name: the write refuses it with its own text.
  if (name.empty()) return path;
  const auto dot = name.rfind('.');
  // A leading dot alone (".hidden") starts a name, not an extension.
  const bool has_extension = dot != std::string_view::npos && dot != 0;
  if (has_extension) {
    const std::string_view current = name.substr(dot + 1);
    if (export_detail::is_valid_utf8(current) && export_detail::equals_ignoring_ascii_case(current, extension)) {
      return path;
    }
  }
  const std::string_view stem = has_extension ? name.substr(0, dot) : name;
  std::string forced(text.substr(0, text.size() - name.size()));
  forced.append(stem);
  forced.push_back('.');
  forced.append(extension);
  return std::filesystem::path(std::move(forced));
}

}  // namespace tolvane_engine
