/*
 * Measures an open descriptor, taking the size from fstat and the digest from its bytes, so
 * neither depends on what the path names later.
 */
#include "file_identity.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base_core/sha256.hpp"

namespace onnx_core {

base_core::expected<FileIdentity, std::string> identify_descriptor(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return base_core::unexpected(std::string(std::strerror(errno)));
  // An earlier read may have moved the offset; a pipe, which cannot seek, fails here.
  if (::lseek(fd, 0, SEEK_SET) < 0) return base_core::unexpected(std::string(std::strerror(errno)));
  auto digest = base_core::sha256_fd_hex(fd);
  if (!digest) return base_core::unexpected(digest.error());
  return FileIdentity{static_cast<std::uint64_t>(st.st_size), std::move(*digest)};
}

}  // namespace onnx_core
