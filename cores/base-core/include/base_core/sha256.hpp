#pragma once
// SHA-256 digests as lower-case hexadecimal text.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base_core/expected.hpp"

namespace base_core {

class Sha256 {
public:
  Sha256();
  ~Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;
  void update(std::span<const std::uint8_t> bytes);
  void update(std::string_view bytes);
  // Finishes the digest; the object must not be updated afterwards.
  std::string finish_hex();

private:
  struct State;
  std::unique_ptr<State> state_;
};

std::string sha256_hex(std::span<const std::uint8_t> bytes);
std::string sha256_hex(std::string_view bytes);

// Hashes a whole file in 64 KiB reads; the error is the system's text.
expected<std::string, std::string> sha256_file_hex(const std::filesystem::path& path);
// Hashes what remains of an open descriptor from its current position.
expected<std::string, std::string> sha256_fd_hex(int fd);

}  // namespace base_core
