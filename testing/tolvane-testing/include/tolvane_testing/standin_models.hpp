#pragma once
// Stand-in models made at test time, and the pinned runtime of the dependency cache.
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "base_core/sha256.hpp"
#include "demix_core/pinned_digests.hpp"
#include "onnx_core/runtime_location.hpp"
#include "pcm_core/audio_buffer.hpp"
#include "tolvane_testing/fixtures.hpp"

namespace tolvane_testing {

inline std::filesystem::path make_standin(const std::filesystem::path& dir, const std::string& kind) {
  const auto out = dir / (kind + ".onnx");
  const auto script = tolvane_testing::source_dir() / "testing/tolvane-testing/models/standin_models.py";
  const auto r = tolvane_testing::run(tolvane_testing::python() + " " + tolvane_testing::shell_quote(script.string()) +
                                      " " + kind + " " + tolvane_testing::shell_quote(out.string()));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return out;
}

inline std::string digest_of(const std::filesystem::path& file) { return *base_core::sha256_file_hex(file); }

// Accept exactly this file as the drums model for the rest of the process.
inline void pin_drums_model(const std::filesystem::path& file) {
  demix_core::set_pinned_model_digest_for_testing(demix_core::SeparationModel::DrumsSpecialist, digest_of(file));
}

inline onnx_core::OnnxRuntimeLocation test_runtime() {
  auto location = onnx_core::identify_onnx_runtime(TOLVANE_ORT_TEST_LIBRARY);
  EXPECT_TRUE(location.has_value()) << (location ? "" : location.error().to_string());
  return *location;
}

// Interleaved stereo 44100 Hz with distinct, deterministic left and right signals.
inline pcm_core::AudioBuffer test_song(std::uint64_t frames) {
  pcm_core::AudioBuffer audio;
  audio.layout = pcm_core::ChannelLayout::stereo();
  audio.sample_rate = 44100;
  audio.samples.resize(frames * 2);
  for (std::uint64_t i = 0; i < frames; ++i) {
    audio.samples[2 * i] = 0.6f * std::sin(0.01f * static_cast<float>(i % 100000));
    audio.samples[2 * i + 1] = 0.3f * std::cos(0.003f * static_cast<float>(i % 100000));
  }
  return audio;
}

}  // namespace tolvane_testing
