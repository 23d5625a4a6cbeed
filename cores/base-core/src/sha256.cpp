/*
 * Computes SHA-256 with OpenSSL's EVP functions and gives the digest as 64 hexadecimal characters.
 * A Sha256 starts its context on construction, takes bytes in pieces of any size through update(),
 * and ends with finish_hex(). The free functions use a fresh object per digest, and
 * sha256_file_hex opens the path and leaves the reading to sha256_fd_hex.
 */
#include "base_core/sha256.hpp"

#include <openssl/evp.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace base_core {

// Defined here so that the header needs no OpenSSL types.
struct Sha256::State {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  ~State() { EVP_MD_CTX_free(ctx); }
};

Sha256::Sha256() : state_(std::make_unique<State>()) { EVP_DigestInit_ex(state_->ctx, EVP_sha256(), nullptr); }
// Defaulted here and not in the header, because unique_ptr needs the complete State to delete it.
Sha256::~Sha256() = default;
// The moved-from object has no state left and may only be destroyed or assigned to.
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(std::span<const std::uint8_t> bytes) { EVP_DigestUpdate(state_->ctx, bytes.data(), bytes.size()); }
void Sha256::update(std::string_view bytes) { EVP_DigestUpdate(state_->ctx, bytes.data(), bytes.size()); }

std::string Sha256::finish_hex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(state_->ctx, digest, &length);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: the byte 0xAF becomes "af".
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 15]);
  }
  return out;
}

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
  Sha256 h;
  h.update(bytes);
  return h.finish_hex();
}

std::string sha256_hex(std::string_view bytes) {
  Sha256 h;
  h.update(bytes);
  return h.finish_hex();
}

// Leaves the descriptor open, with its position at the end. Memory use stays at one buffer
// whatever the file's size.
expected<std::string, std::string> sha256_fd_hex(int fd) {
  Sha256 h;
  std::vector<std::uint8_t> buffer(64 * 1024);
  for (;;) {
    ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return unexpected(std::string(std::strerror(errno)));
    }
    if (n == 0) break;
    h.update(std::span(buffer.data(), static_cast<std::size_t>(n)));
  }
  return h.finish_hex();
}

expected<std::string, std::string> sha256_file_hex(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return unexpected(std::string(std::strerror(errno)));
  auto result = sha256_fd_hex(fd);
  ::close(fd);
  return result;
}

}  // namespace base_core
