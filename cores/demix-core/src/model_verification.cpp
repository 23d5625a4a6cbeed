/*
 * Loads a model file into memory and returns its bytes only if their SHA-256 digest is the
 * expected one. The file is opened once, and its metadata is taken before and after reading to
 * notice changes in between. Files that passed are remembered in a process-wide cache keyed by
 * path, metadata and expected digest. A cache hit saves the hashing but not the read, and packed
 * models are still unpacked every time.
 */
#include "demix_core/model_verification.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <tuple>

#include "base_core/ascii_text.hpp"
#include "base_core/sha256.hpp"
#include "onnx_core/packed_model.hpp"

namespace demix_core {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kReadBlock = 65536;

// Any change in these fields makes a different key, so an edited or replaced file, or another
// expected digest, doesn't match an older entry.
struct VerifiedModelKey {
  std::string path;
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t modified_ns = 0, changed_ns = 0;  // ctime too: `touch -r` cannot restore it
  std::string sha256;
  // Ordering and equality share this one list, so a new field must be added here to count in
  // either.
  auto tie() const { return std::tie(path, device, inode, size, modified_ns, changed_ns, sha256); }
  bool operator<(const VerifiedModelKey& o) const { return tie() < o.tie(); }
  bool operator==(const VerifiedModelKey& o) const { return tie() == o.tie(); }
};

struct VerifiedModelCache {
  std::mutex mutex;
  std::set<VerifiedModelKey> keys;
};

VerifiedModelCache& cache() {
  static VerifiedModelCache instance;
  return instance;
}

// One number per timestamp: 2 s and 5 ns become 2000000005.
std::int64_t ns_of(const struct timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Resolves symbolic links so that different routes to a file share one key, and falls back to the
// given path if that fails. The digest is lowercased, which lets callers pass it in either case.
VerifiedModelKey key_of(const fs::path& path, const struct stat& st, const std::string& expected) {
  std::error_code ec;
  fs::path canonical = fs::canonical(path, ec);
  return VerifiedModelKey{ec ? path.string() : canonical.string(),
                          static_cast<std::uint64_t>(st.st_dev),
                          static_cast<std::uint64_t>(st.st_ino),
                          static_cast<std::uint64_t>(st.st_size),
                          ns_of(st.st_mtim),
                          ns_of(st.st_ctim),
                          base_core::ascii_lower(expected)};
}

// Reads errno, so call it straight after the failing system call, before anything else can
// overwrite the value.
DemixError io_error() { return DemixError::with_text(DemixError::Kind::Io, std::strerror(errno)); }

DemixError mismatch(const fs::path& path) {
  return DemixError::inference_failed("model checksum mismatch: " + path.string());
}

// Closes the descriptor on every way out of verify_model_file. Don't copy it, or the same
// descriptor would be closed twice.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

// Appends to out without clearing it, high half of each byte first: 0xAF adds "af".
void hex_lower(const std::uint8_t* bytes, std::size_t count, std::string& out) {
  static constexpr char digits[] = "0123456789abcdef";
  for (std::size_t i = 0; i < count; ++i) {
    out.push_back(digits[bytes[i] >> 4]);
    out.push_back(digits[bytes[i] & 15]);
  }
}

base_core::expected<std::vector<std::uint8_t>, DemixError> verify_model_file(const fs::path& path,
                                                                             const std::string& expected_sha256,
                                                                             const SeparationOptions& options) {
  options.report_stage(SeparationStage::VerifyingModel, 0.22f);
  const auto resolved = onnx_core::resolve_model_path(path);
  if (!resolved) return base_core::unexpected(DemixError::inference_failed("model file does not exist: " + path.string()));

  Fd file;
  file.fd = ::open(resolved->c_str(), O_RDONLY | O_CLOEXEC);
  if (file.fd < 0) return base_core::unexpected(io_error());
  // Asking the open descriptor, not the path, ties the metadata to the very file that is read
  // below.
  struct stat before {};
  if (::fstat(file.fd, &before) != 0) return base_core::unexpected(io_error());
  // Opening a directory for reading can succeed, so anything but a regular file is refused here
  // and reported like a missing one.
  if (!S_ISREG(before.st_mode)) {
    return base_core::unexpected(DemixError::inference_failed("model file does not exist: " + path.string()));
  }
  const VerifiedModelKey key = key_of(*resolved, before, expected_sha256);
  bool known = false;
  {
    // The lock covers just the lookup, so a slow read of one model doesn't block other threads.
    std::lock_guard lock(cache().mutex);
    known = cache().keys.contains(key);
  }
  if (options.is_cancelled()) return base_core::unexpected(DemixError::cancelled());

  std::vector<std::uint8_t> bytes;
  try {
    // Reserving the full size up front avoids repeated regrowth. An impossible size throws
    // length_error instead of bad_alloc, hence the two handlers.
    bytes.reserve(static_cast<std::size_t>(before.st_size));
  } catch (const std::bad_alloc&) {
    return base_core::unexpected(DemixError::allocation_failed("model file", static_cast<unsigned __int128>(before.st_size)));
  } catch (const std::length_error&) {
    return base_core::unexpected(DemixError::allocation_failed("model file", static_cast<unsigned __int128>(before.st_size)));
  }
  base_core::Sha256 hasher;
  std::vector<std::uint8_t> block(kReadBlock);
  for (;;) {
    const ssize_t got = ::read(file.fd, block.data(), block.size());
    if (got < 0) {
      // A signal interrupted the read before any data arrived, so it is simply tried again.
      if (errno == EINTR) continue;
      return base_core::unexpected(io_error());
    }
    if (options.is_cancelled()) return base_core::unexpected(DemixError::cancelled());
    if (got == 0) break;
    const std::span<const std::uint8_t> chunk(block.data(), static_cast<std::size_t>(got));
    if (!known) hasher.update(chunk);
    try {
      bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    } catch (const std::bad_alloc&) {
      return base_core::unexpected(DemixError::allocation_failed("model file", bytes.size() + chunk.size()));
    }
  }
  // The bytes in hand are the file's only if nothing touched it while we read.
  struct stat after {};
  if (::fstat(file.fd, &after) != 0) return base_core::unexpected(io_error());
  // The second key resolves the path again, so a link that now leads elsewhere is caught along
  // with changed metadata. The byte count catches a read that ended early or ran past the recorded
  // size.
  if (!(key_of(*resolved, after, expected_sha256) == key) || bytes.size() != key.size) {
    return base_core::unexpected(mismatch(path));
  }

  std::vector<std::uint8_t> model;
  std::string actual;
  if (onnx_core::is_packed_model_bytes(bytes)) {
    // A packed file is identified by the decoded model's digest, which its header carries and
    // the unpacking checks.
    auto unpacked = onnx_core::unpack_packed_model(bytes);
    if (!unpacked) return base_core::unexpected(DemixError::inference_failed(unpacked.error()));
    // Unpacking has succeeded by now, and the digest compared below is that of the decoded model,
    // not of the packed bytes.
    actual = *onnx_core::packed_model_digest(bytes);
    model = std::move(*unpacked);
  } else {
    // A known key was stored only after an earlier match, so its digest stands in for the hash
    // that was skipped during the read.
    actual = known ? key.sha256 : hasher.finish_hex();
    model = std::move(bytes);
  }
  if (actual != key.sha256) return base_core::unexpected(mismatch(path));
  {
    std::lock_guard lock(cache().mutex);
    // Reached only after the digest matched, so failures are never remembered. Inserting a key
    // that is already there changes nothing.
    cache().keys.insert(key);
  }
  options.report_stage(SeparationStage::VerifyingModel, 0.28f);
  return model;
}

}  // namespace demix_core
