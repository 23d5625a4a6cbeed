/*
 * Converts a file's timestamp to Unix milliseconds, and a path to its last component, its stem or
 * printable text, with no result where there is none to give.
 */
#include "tolvane_engine/audio/file_facts.hpp"

#include "path_names.hpp"
#include "base_core/utf8.hpp"

namespace tolvane_engine {

std::optional<std::uint64_t> modified_unix_ms(const struct timespec& modified) {
  if (modified.tv_sec < 0) return std::nullopt;
  // The product is taken in 128 bits so that a huge seconds value saturates below instead of
  // wrapping.
  const unsigned __int128 ms = static_cast<unsigned __int128>(modified.tv_sec) * 1000u +
                               static_cast<std::uint64_t>(modified.tv_nsec) / 1000000u;
  return ms > UINT64_MAX ? UINT64_MAX : static_cast<std::uint64_t>(ms);
}

namespace audio_source {

std::optional<std::string> file_name_of(const std::filesystem::path& path) {
  std::string text = path.native();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  // Peels one "/." per turn and the slashes it uncovers, so "songs/take.wav/./" ends as
  // "take.wav"; "/" alone leaves an empty name and gives none.
  while (text.size() >= 2 && text.ends_with("/.")) {
    text.resize(text.size() - 2);
    while (text.size() > 1 && text.back() == '/') text.pop_back();
  }
  const std::size_t slash = text.rfind('/');
  std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return name;
}

}  // namespace audio_source

std::optional<std::string> path_file_stem(const std::filesystem::path& path) {
  auto name = audio_source::file_name_of(path);
  if (!name) return std::nullopt;
  const std::size_t dot = name->rfind('.');
  // Only the last extension goes: "a.b.wav" gives "a.b", and ".wav" stays whole.
  std::string stem = (dot == std::string::npos || dot == 0) ? *name : name->substr(0, dot);
  if (!base_core::is_valid_utf8(stem)) return std::nullopt;
  return stem;
}

std::string path_to_text_lossy(const std::filesystem::path& path) { return base_core::utf8_lossy(path.native()); }

}  // namespace tolvane_engine
