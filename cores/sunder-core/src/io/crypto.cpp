/*
 * Hashes a file and compares the digest with an expected hex string, ignoring letter case; a file
 * that cannot be hashed gives an error, not false.
 */
#include "base_core/ascii_text.hpp"
#include "base_core/sha256.hpp"
#include "sunder_core/net.hpp"

namespace sunder_core {

base_core::expected<bool, SunderError> sha256_file_matches(const std::filesystem::path& path,
                                                          const std::string& expected) {
  auto actual = base_core::sha256_file_hex(path);
  if (!actual) return base_core::unexpected(SunderError::other(actual.error()));
  return base_core::equals_ignoring_ascii_case(*actual, expected);
}

}  // namespace sunder_core
