#pragma once
// The separation package's error: five variants, each rendering its fixed text.
#include <string>

namespace sunder_core {

struct SunderError {
  enum class Kind { Other, Registry, Checksum, CacheDirUnavailable, Manifest };
  Kind kind = Kind::Other;
  // Other: the inner error's text; Registry and Manifest: the message; Checksum: the path's display text.
  std::string detail;

  static SunderError other(std::string text) { return {Kind::Other, std::move(text)}; }
  static SunderError registry(std::string message) { return {Kind::Registry, std::move(message)}; }
  static SunderError checksum(std::string path) { return {Kind::Checksum, std::move(path)}; }
  static SunderError cache_dir_unavailable() { return {Kind::CacheDirUnavailable, {}}; }
  static SunderError manifest(std::string message) { return {Kind::Manifest, std::move(message)}; }
};

// The user-facing text ("Checksum mismatch for ...", "Cache dir not available", ...).
std::string to_string(const SunderError& error);

}  // namespace sunder_core
