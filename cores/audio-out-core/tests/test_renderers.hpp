#pragma once
// Renderers for the fill and worker tests.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "audio_out_core/callback_state.hpp"

namespace audio_out_core::testing {

// Writes one value per channel and records each chunk it was asked for.
class ConstantRenderer final : public OutputRenderer {
public:
  struct Chunk {
    std::size_t frames;
    std::optional<Instant> instant;
  };

  ConstantRenderer(float left, float right, std::vector<Chunk>* chunks = nullptr)
      : left_(left), right_(right), chunks_(chunks) {}

  void render(std::span<float> left, std::span<float> right, std::optional<Instant> instant) noexcept override {
    for (float& v : left) v = left_;
    for (float& v : right) v = right_;
    if (chunks_ != nullptr) chunks_->push_back({left.size(), instant});
  }

private:
  float left_;
  float right_;
  std::vector<Chunk>* chunks_;
};

// Counts frames: sample i of the stream is i / 2^15 (wrapping at 1), left and right negated.
class RampRenderer final : public OutputRenderer {
public:
  explicit RampRenderer(std::shared_ptr<std::atomic<std::uint64_t>> frames) : frames_(std::move(frames)) {}

  void render(std::span<float> left, std::span<float> right, std::optional<Instant>) noexcept override {
    std::uint64_t at = frames_->load(std::memory_order_relaxed);
    for (std::size_t i = 0; i < left.size(); ++i, ++at) {
      left[i] = ramp_value(at);
      right[i] = -ramp_value(at);
    }
    frames_->store(at, std::memory_order_relaxed);
    largest_chunk_.store(std::max<std::size_t>(largest_chunk_.load(std::memory_order_relaxed), left.size()),
                         std::memory_order_relaxed);
  }

  std::size_t largest_chunk() const { return largest_chunk_.load(); }

  static float ramp_value(std::uint64_t frame) { return static_cast<float>(frame % 32768) / 32768.0f; }

private:
  std::shared_ptr<std::atomic<std::uint64_t>> frames_;
  std::atomic<std::size_t> largest_chunk_{0};
};

}  // namespace audio_out_core::testing
