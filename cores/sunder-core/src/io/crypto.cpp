#include <cctype>

#include "base_core/sha256.hpp"
#include "sunder_core/net.hpp"

namespace sunder_core {

base_core::expected<bool, SunderError> sha256_file_matches(const std::filesystem::path& path,
                                                          const std::string& expected) {
  auto actual = base_core::sha256_file_hex(path);
  if (!actual) return base_core::unexpected(SunderError::other(actual.error()));
  if (actual->size() != expected.size()) return false;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>((*actual)[i])) != std::tolower(static_cast<unsigned char>(expected[i])))
      return false;
  }
  return true;
}

}  // namespace sunder_core
