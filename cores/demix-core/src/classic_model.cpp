/*
 * Accepts a local HTDemucs model by its SHA-256 digest and pairs it with a manifest built in
 * memory. The expected digest and size come from build constants unless a test has replaced them,
 * and the file check and the manifest text both read them through pinned_artifact. The override
 * sits behind a mutex, so it can be set and read from different threads.
 */
#include "demix_core/classic_model.hpp"

#include <mutex>
#include <optional>
#include <system_error>

#include "base_core/ascii_text.hpp"
#include "base_core/sha256.hpp"

namespace demix_core {
namespace {

struct PinnedArtifact {
  std::string sha256;
  std::uint64_t size_bytes = 0;
};

struct Override {
  std::mutex mutex;
  std::optional<PinnedArtifact> artifact;
};

// A function-local static is created on first use, and the language makes that creation
// thread-safe.
Override& override_cell() {
  static Override instance;
  return instance;
}

// Returns a copy made under the lock, so digest and size belong together and the caller holds no
// lock.
PinnedArtifact pinned_artifact() {
  std::lock_guard lock(override_cell().mutex);
  if (override_cell().artifact) return *override_cell().artifact;
  return {TOLVANE_HTDEMUCS_ORT_SHA256, TOLVANE_HTDEMUCS_ORT_SIZE};
}


}  // namespace

std::string htdemucs_ort_manifest_text() {
  // One snapshot serves the whole text, so the digest and the eight-character prefix of it in the
  // URL agree.
  const PinnedArtifact pinned = pinned_artifact();
  return std::string(R"({
  "name": "HTDemucs-ORT",
  "format": "ort",
  "version": "0.1.0",
  "opset": 18,
  "sample_rate_hz": 44100,
  "window": 343980,
  "hop": 171990,
  "stems": [
    "drums",
    "bass",
    "other",
    "vocals"
  ],
  "inputs": [
    { "name": "input", "layout": "BCT", "dtype": "f32", "shape": ["1", "2", "343980"] },
    { "name": "x", "layout": "BSCF", "dtype": "f32", "shape": ["1", "4", "2048", "336"] }
  ],
  "outputs": [
    { "name": "add_67", "layout": "BSCT", "dtype": "f32", "shape": ["1", "4", "2", "343980"] }
  ],
  "artifacts": [
    {
      "file": "htdemucs.ort",
      "sha256": ")") +
         pinned.sha256 + R"(",
      "size_bytes": )" + std::to_string(pinned.size_bytes) + R"(,
      "url": "bundled://models/htdemucs-ort/HTDemucs-ORT-)" +
         pinned.sha256.substr(0, 8) + R"(.ort"
    }
  ],
  "entry": "htdemucs.ort"
}
)";
}

base_core::expected<sunder_core::PreparedModel, std::string> load_classic_model(const std::filesystem::path& path) {
  std::error_code ec;
  // With the error code overload, a path that can't be examined also counts as missing instead of
  // throwing.
  if (!std::filesystem::exists(path, ec)) return base_core::unexpected("model file does not exist: " + path.string());
  auto digest = base_core::sha256_file_hex(path);
  if (!digest) return base_core::unexpected(std::move(digest).error());
  // Only the content counts: any file name and size is fine when the digest matches.
  if (!base_core::equals_ignoring_ascii_case(*digest, pinned_artifact().sha256))
    return base_core::unexpected("model checksum mismatch: " + path.string());
  auto manifest = sunder_core::parse_model_manifest(htdemucs_ort_manifest_text());
  if (!manifest) return base_core::unexpected(std::move(manifest).error());
  // The model keeps the caller's path, whatever entry name the manifest gives.
  return sunder_core::PreparedModel{std::move(manifest).value(), path};
}

// The replacement stays for the rest of the process, until another call overwrites it.
void set_classic_artifact_for_testing(std::string sha256, std::uint64_t size_bytes) {
  std::lock_guard lock(override_cell().mutex);
  override_cell().artifact = PinnedArtifact{std::move(sha256), size_bytes};
}

}  // namespace demix_core
