#include "sunder_core/error.hpp"

#include <nlohmann/json.hpp>

namespace sunder_core {

std::string to_string(const SunderError& error) {
  switch (error.kind) {
    case SunderError::Kind::Other: return error.detail;
    case SunderError::Kind::Registry: return "Registry error: " + error.detail;
    case SunderError::Kind::Checksum: return "Checksum mismatch for " + error.detail;
    case SunderError::Kind::CacheDirUnavailable: return "Cache dir not available";
    case SunderError::Kind::Manifest: return "manifest error: " + error.detail;
  }
  return error.detail;
}

std::string debug_string(const SunderError& error) {
  const std::string quoted = nlohmann::json(error.detail).dump();
  switch (error.kind) {
    case SunderError::Kind::Other: return "Other(" + quoted + ")";
    case SunderError::Kind::Registry: return "Registry(" + quoted + ")";
    case SunderError::Kind::Checksum: return "Checksum { path: " + quoted + " }";
    case SunderError::Kind::CacheDirUnavailable: return "CacheDirUnavailable";
    case SunderError::Kind::Manifest: return "Manifest(" + quoted + ")";
  }
  return quoted;
}

}  // namespace sunder_core
