#pragma once
// The four-stem HTDemucs engine: one inference session per process, fed one stereo segment of
// 343980 samples per channel as waveform and spectrogram; returns S x 2 x 343980 samples.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "base_core/expected.hpp"
#include "sunder_core/error.hpp"
#include "sunder_core/types.hpp"

struct OrtSession;

namespace sunder_core {

inline constexpr std::size_t kSegmentLength = 343980;
inline constexpr std::size_t kFftSize = 4096;
inline constexpr std::size_t kSpectrogramHop = 1024;
inline constexpr std::size_t kBins = 2048;
inline constexpr std::size_t kFrames = 336;

struct SourceArray {
  std::vector<float> values;  // source, then channel (left, right), then sample
  std::size_t sources = 0;
};

struct SessionDeleter {
  void operator()(OrtSession* session) const;
};
using SessionHandle = std::unique_ptr<OrtSession, SessionDeleter>;

// A session with all graph optimizations, n intra-op and n inter-op threads, parallel execution.
base_core::expected<SessionHandle, SunderError> build_cpu_session(const std::filesystem::path& model, int threads);
// The same session built from model bytes already in memory (bytes whose digest was checked).
base_core::expected<SessionHandle, SunderError> build_cpu_session_from_bytes(std::span<const std::uint8_t> model,
                                                                           int threads);

// The engine's state: a session and a manifest, each set by the first successful preload.
class Engine {
public:
  base_core::expected<void, SunderError> preload(const PreparedModel& model);
  base_core::expected<SourceArray, SunderError> run(std::span<const float> left, std::span<const float> right);
  base_core::expected<ModelManifest, SunderError> loaded_manifest() const;

private:
  mutable std::mutex cells_lock_;
  std::mutex session_lock_;  // held for a whole segment
  SessionHandle session_;
  std::filesystem::path session_model_;
  std::optional<ModelManifest> manifest_;
};

namespace engine {
// Loads the prepared model into the process-wide engine; later preloads keep the first model.
base_core::expected<void, SunderError> preload(const PreparedModel& model);
// Separates one segment of kSegmentLength samples per channel.
base_core::expected<SourceArray, SunderError> run(std::span<const float> left, std::span<const float> right);
// The manifest of the first preloaded model.
base_core::expected<ModelManifest, SunderError> loaded_manifest();
}  // namespace engine

}  // namespace sunder_core
