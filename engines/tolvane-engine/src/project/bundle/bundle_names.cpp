/*
 * Holds the text rules for bundles: which asset names, entry paths and digests are acceptable, and
 * how an original file name becomes an entry name and media type. The saving side derives names
 * here and the opening side checks them, so a rule changed for one has to hold for the other. The
 * functions keep no state; the file digest also reads from disk.
 */
#include <cctype>

#include "base_core/ascii_text.hpp"
#include "base_core/sha256.hpp"
#include "tolvane_engine/project/bundle_format.hpp"

namespace tolvane_engine {
namespace {

bool is_ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Control characters U+0000..U+001F and U+007F..U+009F, the latter as UTF-8 C2 80..C2 9F.
bool has_control_character(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7f) return true;
    // C2 is a lead byte that never occurs inside another UTF-8 character, so C2 85 is caught while
    // the 80 in E2 80 93, a dash, is left alone.
    if (c == 0xc2 && i + 1 < s.size()) {
      auto d = static_cast<unsigned char>(s[i + 1]);
      if (d >= 0x80 && d <= 0x9f) return true;
    }
  }
  return false;
}

}  // namespace

base_core::expected<void, ProjectError> check_asset_name(std::string_view name) {
  bool safe = !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
              name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
              !has_control_character(name);
  if (!safe) return base_core::unexpected(project_error(ProjectErrorCode::UnsafeAssetName));
  return {};
}

base_core::expected<void, ProjectError> check_sha256_digest(std::string_view text) {
  bool valid = text.size() == 64;
  // Upper and lower case digits both pass, which is why digests_equal ignores case.
  for (char c : text) valid = valid && is_hex(c);
  if (!valid) return base_core::unexpected(project_error(ProjectErrorCode::InvalidDigest));
  return {};
}

base_core::expected<void, ProjectError> check_bundle_entry_path(std::string_view name) {
  auto unsafe = [&] {
    return base_core::unexpected(project_error(ProjectErrorCode::UnsafeEntryPath, {std::string(name)}));
  };
  if (name.empty() || name.size() > 255) return unsafe();
  if (name.front() == '/' || name.back() == '/') return unsafe();
  if (name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos) return unsafe();
  std::size_t start = 0;
  // Walks the parts between slashes. For "a//b" the parts are "a" and then an empty one, which is
  // refused; for "a/b" the last part ends at 3, start becomes 4, and the loop ends.
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return unsafe();
    start = end + 1;
  }
  // A drive root ("C:/..."): the only absolute form left once the rules above hold.
  if (name.size() >= 3 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':' && name[2] == '/')
    return unsafe();
  return {};
}

std::string sha256_hex(std::string_view bytes) { return base_core::sha256_hex(bytes); }

base_core::expected<std::string, ProjectError> sha256_file_hex(const std::filesystem::path& path) {
  auto digest = base_core::sha256_file_hex(path);
  if (!digest) return base_core::unexpected(foreign_error(digest.error()));
  return *digest;
}

bool digests_equal(std::string_view a, std::string_view b) { return base_core::equals_ignoring_ascii_case(a, b); }

std::optional<std::string> source_asset_extension(std::string_view original_name) {
  std::size_t dot = original_name.rfind('.');
  // A leading dot alone marks a hidden file, not an extension: ".wav" gives none, "song." gives
  // none at the next check, and "mix.old.WAV" gives "wav".
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  std::string_view ext = original_name.substr(dot + 1);
  if (ext.empty() || ext.size() > 12) return std::nullopt;
  std::string out;
  for (char c : ext) {
    if (!is_ascii_alnum(c)) return std::nullopt;
    out += base_core::ascii_lower(c);
  }
  return out;
}

std::string source_entry_name(std::string_view original_name) {
  auto ext = source_asset_extension(original_name);
  // With no usable extension the entry is "assets/source.bin", whose media type falls back to
  // application/octet-stream.
  return "assets/source." + (ext ? *ext : std::string("bin"));
}

std::string source_media_type(const std::optional<std::string>& extension) {
  if (!extension) return "application/octet-stream";
  const std::string& e = *extension;
  if (e == "wav" || e == "wave") return "audio/wav";
  if (e == "mp3") return "audio/mpeg";
  if (e == "flac") return "audio/flac";
  if (e == "m4a" || e == "mp4" || e == "aac") return "audio/mp4";
  if (e == "ogg" || e == "oga" || e == "opus") return "audio/ogg";
  return "application/octet-stream";
}

// Accepts what source_entry_name makes, with the same bounds of 1 to 12 ASCII letters or digits;
// upper case passes too, though source_entry_name writes lower case.
bool is_source_entry_name(std::string_view entry) {
  constexpr std::string_view prefix = "assets/source.";
  if (entry.substr(0, prefix.size()) != prefix) return false;
  std::string_view ext = entry.substr(prefix.size());
  if (ext.empty() || ext.size() > 12) return false;
  for (char c : ext)
    if (!is_ascii_alnum(c)) return false;
  return true;
}

}  // namespace tolvane_engine
