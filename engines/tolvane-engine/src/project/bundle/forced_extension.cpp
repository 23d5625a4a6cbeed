/*
 * Makes a chosen save path end in the required extension without letting that change overwrite a
 * file the user never picked. The new path is built by pure text work on the last path component;
 * the file system is then asked whether the resulting name is free. A path that already had the
 * extension comes back unchanged and may name an existing file.
 */
#include "tolvane_engine/project/forced_extension.hpp"

#include <errno.h>
#include <sys/stat.h>

#include "base_core/ascii_text.hpp"
#include "base_core/os_error.hpp"
#include "base_core/utf8.hpp"

namespace tolvane_engine {
namespace {


}  // namespace

// Returns a view into the path's own text, so the path must outlive the result. A trailing slash,
// "." and ".." all give an empty name.
std::string_view path_file_name(const std::filesystem::path& path) {
  const std::string_view text = path.native();
  const auto slash = text.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? text : text.substr(slash + 1);
  if (name == "." || name == "..") return {};
  return name;
}

// Takes the extension without its dot. With "tolv", "/x/song.wav" becomes "/x/song.tolv",
// "song.tar.gz" becomes "song.tar.tolv" and ".hidden" becomes ".hidden.tolv".
std::filesystem::path with_forced_extension(const std::filesystem::path& path, std::string_view extension) {
  const std::string& text = path.native();
  const std::string_view name = path_file_name(path);
  // Nothing to name: the write refuses it with its own text.
  if (name.empty()) return path;
  const auto dot = name.rfind('.');
  // A leading dot alone (".hidden") starts a name, not an extension.
  const bool has_extension = dot != std::string_view::npos && dot != 0;
  if (has_extension) {
    const std::string_view current = name.substr(dot + 1);
    // The match ignores ASCII case, so "SONG.TOLV" is kept exactly as typed and later still
    // compares equal to the chosen path.
    if (base_core::is_valid_utf8(current) && base_core::equals_ignoring_ascii_case(current, extension)) return path;
  }
  const std::string_view stem = has_extension ? name.substr(0, dot) : name;
  // The name is always the tail of the text, so cutting its length off the end leaves the folder
  // part with its slash.
  std::string forced(text.substr(0, text.size() - name.size()));
  forced.append(stem);
  forced.push_back('.');
  forced.append(extension);
  return std::filesystem::path(std::move(forced));
}

base_core::expected<std::filesystem::path, std::string> forced_extension_target(const std::filesystem::path& chosen,
                                                                                std::string_view extension,
                                                                                std::string_view action) {
  std::filesystem::path forced = with_forced_extension(chosen, extension);
  const std::string name = base_core::utf8_lossy(path_file_name(forced));
  const std::string stopped = std::string(action) + " stopped: ";
  struct stat st;
  // Only "nothing there" lets a forced name through: a name too long to exist is no free name.
  const int error = ::lstat(forced.c_str(), &st) == 0 ? 0 : errno;
  if (error == ENAMETOOLONG) return base_core::unexpected(stopped + "the name " + name + " is longer than the file system allows.");
  // An unchanged path passes even if a file is there, since the user chose that very file. A
  // changed one passes only on ENOENT.
  if (forced == chosen || error == ENOENT) return forced;
  if (error != 0)
    return base_core::unexpected(stopped + name + " could not be looked up: " + base_core::os_error_text(error) + ".");
  return base_core::unexpected(stopped + name +
                               " already exists and was not the file chosen; choose that file to replace it.");
}

}  // namespace tolvane_engine
