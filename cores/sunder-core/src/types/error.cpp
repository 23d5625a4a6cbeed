/*
 * Turns an error into its display text by putting a prefix for its kind before the detail; Other
 * shows the detail alone, and CacheDirUnavailable leaves it out.
 */
#include "sunder_core/error.hpp"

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

}  // namespace sunder_core
