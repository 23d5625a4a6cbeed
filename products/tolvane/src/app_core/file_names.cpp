/*
 * Converts between document titles, paths and text that can be shown, with one strict UTF-8
 * decoder underneath. Titles become portable default names, extensions are compared in lower case
 * without their dot, and names meant for display are made valid UTF-8.
 */
#include "tolvane_app_core/file_names.hpp"

#include <cstdint>

#include "base_core/ascii_text.hpp"
#include "base_core/utf8.hpp"

namespace tolvane_app_core {
namespace {

// Limits the stem in bytes, not characters; the dot and the extension come on top.
constexpr std::size_t kMaxNameBytes = 200;

// Length of the UTF-8 sequence at `i` and its code point; 0 for an invalid sequence.
std::size_t decode_utf8(std::string_view s, std::size_t i, char32_t& cp) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  std::size_t len = 0;
  char32_t min = 0;
  // The lead byte gives the length, the first payload bits and the smallest code point allowed at
  // that length. For C3 A9 the payload 3 is shifted by six and joined with 0x29, which gives
  // U+00E9.
  if ((b0 & 0xE0) == 0xC0) len = 2, cp = b0 & 0x1F, min = 0x80;
  else if ((b0 & 0xF0) == 0xE0) len = 3, cp = b0 & 0x0F, min = 0x800;
  else if ((b0 & 0xF8) == 0xF0) len = 4, cp = b0 & 0x07, min = 0x10000;
  else return 0;
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Refuses overlong forms, values past Unicode's end and surrogates. C0 AF would decode to "/",
  // but 0x2F is below the two-byte minimum of 0x80.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

bool is_control(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

}  // namespace

bool is_valid_utf8(std::string_view text) {
  char32_t cp = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = decode_utf8(text, i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string default_file_name(std::string_view title, std::string_view extension) {
  std::string stem;
  char32_t cp = 0;
  for (std::size_t i = 0; i < title.size();) {
    std::size_t len = decode_utf8(title, i, cp);
    // A stray byte becomes "_" like any other character a file name should not carry.
    const bool replace = len == 0 || cp == ' ' || cp == '/' || cp == '\\' || is_control(cp);
    // Steps over one bad byte, so the loop always advances and decoding resumes at the next.
    if (len == 0) len = 1;
    // Stops before a character that does not fit instead of cutting it: at 199 bytes a two-byte
    // character ends the name.
    if (stem.size() + (replace ? 1 : len) > kMaxNameBytes) break;
    if (replace) stem += '_';
    else stem.append(title.substr(i, len));
    i += len;
  }
  if (stem.empty()) stem = "Untitled_Groove";
  // No hidden files and nothing a command line could read as an option.
  if (stem.front() == '.' || stem.front() == '-') stem.front() = '_';
  return stem + "." + std::string(extension);
}

std::string lower_extension(const std::filesystem::path& path) {
  const std::string ext = path.extension().string();
  // A name ending in a bare dot has the extension ".", which counts as none.
  if (ext.size() < 2 || !is_valid_utf8(ext)) return {};
  return base_core::ascii_lower(std::string_view(ext).substr(1));
}

// Appends instead of replacing, so "take.v2" becomes "take.v2.pdf" and keeps its own dot, while
// "Beat.PDF" is left alone.
std::filesystem::path with_filter_extension(const std::filesystem::path& path, std::string_view extension) {
  if (lower_extension(path) == extension) return path;
  std::filesystem::path out = path;
  out += ".";
  out += std::string(extension);
  return out;
}

std::optional<std::string> shown_file_name(const std::filesystem::path& path) {
  std::string name = path.filename().string();
  if (name.empty()) return std::nullopt;
  // For display only: replaced bytes mean that the text may no longer name the file.
  return base_core::utf8_lossy(name);
}

}  // namespace tolvane_app_core
