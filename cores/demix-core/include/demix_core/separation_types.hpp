#pragma once
// The vocabulary of a separation run: request, options, progress, stems, output.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base_core/cancel_token.hpp"
#include "onnx_core/runtime_location.hpp"
#include "pcm_core/audio_buffer.hpp"

namespace demix_core {

enum class SeparationModel : std::uint8_t { DrumsSpecialist = 0, BassSpecialist = 1, FourStemPackage = 2 };
enum class StemMode : std::uint8_t { FourStem = 0, TwoStem = 1 };
enum class WindowOverlap : std::uint8_t { ModelHop = 0, HalfWindow = 1, QuarterWindow = 2 };
enum class SeparationStage : std::uint8_t {
  DecodingSource = 0, Preparing = 1, VerifyingModel = 2, LoadingModel = 3, Separating = 4, Finalizing = 5, Finished = 6,
};

struct SeparationProgress {
  std::optional<std::uint64_t> window;   // 1-based, Separating only
  std::optional<std::uint64_t> windows;  // Separating only
  float fraction = 0.0f;
  SeparationStage stage = SeparationStage::Preparing;
};

using ProgressSink = std::shared_ptr<const std::function<void(const SeparationProgress&)>>;

struct SeparationOptions {
  ProgressSink progress;
  std::optional<base_core::CancelToken> cancel;
  StemMode stem_mode = StemMode::FourStem;
  WindowOverlap overlap = WindowOverlap::HalfWindow;

  bool is_cancelled() const { return cancel && cancel->is_cancelled(); }
  // Hands the record to the sink unless cancelled or without a sink.
  void report(const SeparationProgress& record) const;
  // A record without window counts; the fraction clamped to 0..1, non-finite as 0.
  void report_stage(SeparationStage stage, float fraction) const;
};

struct StemKind {
  enum class Kind : std::uint8_t { Vocals, Instrumental, Drums, Bass, Other, Guitar, Piano, Custom };
  Kind kind = Kind::Other;
  std::string custom;  // Custom only, as the model named it
  bool operator==(const StemKind&) const = default;
};

// Case-insensitive known names; anything else is Custom with the name unchanged.
StemKind parse_stem_name(const std::string& name);

struct SeparatedStem {
  pcm_core::AudioBuffer audio;  // Stereo, interleaved, 44100 Hz
  StemKind kind;
  std::optional<float> confidence;  // RMS relative to the loudest stem of the run
};

struct SeparationOutput {
  std::vector<SeparatedStem> stems;
  std::string backend;
  std::string model;
  std::string model_version;
  std::string model_sha256;
  std::uint64_t elapsed_ms = 0;
  std::uint32_t input_sample_rate = 0;
  std::uint32_t output_sample_rate = 44100;
};

struct SeparationRequest {
  std::optional<std::string> manifest_url;
  std::optional<std::filesystem::path> model_path;
  std::optional<onnx_core::OnnxRuntimeLocation> runtime;
  SeparationModel model = SeparationModel::DrumsSpecialist;

  SeparationRequest with_model_path(std::filesystem::path path) && {
    model_path = std::move(path);
    return std::move(*this);
  }
  SeparationRequest with_runtime(onnx_core::OnnxRuntimeLocation location) && {
    runtime = std::move(location);
    return std::move(*this);
  }
};

}  // namespace demix_core
