#pragma once
// What a stream's data callback owns once it runs: the renderer, its planar scratch and the
// device layout. The output worker builds it and puts it into a hand-off slot before the
// stream exists; the first callback moves it out with one compare-and-swap.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "audio_out_core/output_layer.hpp"

namespace audio_out_core {

// Produces planar stereo chunks on the device callback thread.
class OutputRenderer {
public:
  virtual ~OutputRenderer() = default;
  // Fills both slices (the same length); `instant` is when the chunk's first frame is heard.
  // Never allocates, frees, locks or blocks.
  virtual void render(std::span<float> left, std::span<float> right, std::optional<Instant> instant) noexcept = 0;
};

struct PendingPromotion {
  std::uint32_t frames = 0;
  std::uint32_t sample_rate = 0;
};

struct CallbackState {
  std::unique_ptr<OutputRenderer> renderer;
  std::vector<float> left;   // scratch, buffer-frames long
  std::vector<float> right;
  std::uint64_t channels = 1;      // device channels; 0 counts as 1
  std::uint64_t chunk_frames = 0;  // largest chunk handed to the renderer
  std::optional<PendingPromotion> promotion;  // asked for on the first fill
};

// The state for one stream, with zeroed scratch of `frames` each.
CallbackState make_callback_state(std::unique_ptr<OutputRenderer> renderer, std::uint32_t frames,
                                  std::uint16_t channels, std::optional<PendingPromotion> promotion);

class HandOffSlot {
public:
  HandOffSlot() = default;
  explicit HandOffSlot(CallbackState state) : state_(std::move(state)) {}

  // The state, to the first caller only; the flag is never cleared.
  std::optional<CallbackState> take() noexcept;
  bool taken() const noexcept { return taken_.load(std::memory_order_acquire) != 0; }

private:
  std::optional<CallbackState> state_;
  std::atomic<std::uint8_t> taken_{0};
};

}  // namespace audio_out_core
