#pragma once
// The audition output's renderer: mixes up to eight short, already rendered sounds on the device
// callback thread. Sounds arrive through a bounded voice channel; the sample buffers of finished
// or replaced sounds go back through a second queue and are freed by the sender's thread on its
// next send (or when the channel goes away), so the callback never frees memory.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "pcm_core/audio_buffer.hpp"
#include "sync_core/spsc_queue.hpp"

namespace tolvane_engine {

// Rendered at the audition output's rate; read as interleaved frames of its layout.
using AuditionVoice = pcm_core::AudioBuffer;

inline constexpr std::uint64_t kVoiceChannelCapacity = 16;
inline constexpr std::size_t kVoiceSlots = 8;

struct VoiceChannelState {
  sync_core::SpscQueue<AuditionVoice> voices{kVoiceChannelCapacity};
  // Room for every slot and every waiting voice, so a full channel never stalls a return.
  sync_core::SpscQueue<std::vector<float>> returned{kVoiceSlots + kVoiceChannelCapacity + 8};
};

class AuditionVoiceSender {
public:
  explicit AuditionVoiceSender(std::shared_ptr<VoiceChannelState> channel) : channel_(std::move(channel)) {}
  // Frees what the renderer handed back, then queues the voice; false (and the voice is dropped
  // here) when 16 voices are already waiting.
  bool send(AuditionVoice voice);
  // Frees the returned sample buffers.
  void reclaim();

private:
  std::shared_ptr<VoiceChannelState> channel_;
};

struct VoiceChannel {
  AuditionVoiceSender sender;
  std::shared_ptr<VoiceChannelState> receiver;

  static VoiceChannel create();
};

struct VoiceSlot {
  std::vector<float> samples;  // empty: the slot is free
  std::uint64_t stride = 1;    // samples per frame
  std::uint64_t position = 0;  // next frame to play
  std::uint64_t frames = 0;
};

class OneShotRenderer {
public:
  explicit OneShotRenderer(std::shared_ptr<VoiceChannelState> receiver) : channel_(std::move(receiver)) {}

  // Fills both slices (one chunk) with the mixed voices at 0.9, clamped to -0.98..0.98.
  void render(std::span<float> left, std::span<float> right) noexcept;

  const VoiceSlot& slot(std::size_t i) const { return slots_[i]; }
  std::uint64_t next_slot() const { return next_slot_; }

private:
  bool hand_back(std::vector<float>& samples) noexcept;
  void take_voices() noexcept;

  std::shared_ptr<VoiceChannelState> channel_;
  std::array<VoiceSlot, kVoiceSlots> slots_;
  std::uint64_t next_slot_ = 0;
};

}  // namespace tolvane_engine
