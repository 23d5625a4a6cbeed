// Runs on the device callback thread: no allocation, free, lock or wait. Buffers it is done with
// move into the return queue; a slot whose buffer cannot go back yet stays busy and silent.
#include <algorithm>

#include "playback_core/denormal_guard.hpp"
#include "tolvane_engine/playback/oneshot_renderer.hpp"

namespace tolvane_engine {
namespace {

std::uint64_t stride_of(const pcm_core::ChannelLayout& layout) {
  switch (layout.kind()) {
    case pcm_core::ChannelLayout::Kind::Mono:
      return 1;
    case pcm_core::ChannelLayout::Kind::Stereo:
      return 2;
    case pcm_core::ChannelLayout::Kind::Channels:
      return std::max<std::uint64_t>(layout.channel_count(), 1);
  }
  return 1;
}

}  // namespace

bool OneShotRenderer::hand_back(std::vector<float>& samples) noexcept {
  return samples.empty() || channel_->returned.try_push(samples);
}

void OneShotRenderer::take_voices() noexcept {
  // Each voice taken may need one return (a replaced slot or a voice without a whole frame),
  // so one is taken only while the return queue has room.
  while (channel_->returned.free_slots() > 0) {
    AuditionVoice voice;
    if (!channel_->voices.try_pop(voice)) return;
    const std::uint64_t stride = stride_of(voice.layout);
    if (voice.samples.size() < stride) {
      hand_back(voice.samples);
      continue;
    }
    VoiceSlot* slot = nullptr;
    for (VoiceSlot& s : slots_) {
      if (s.samples.empty()) {
        slot = &s;
        break;
      }
    }
    if (slot == nullptr) {
      slot = &slots_[next_slot_ % kVoiceSlots];
      ++next_slot_;
      hand_back(slot->samples);
    }
    slot->samples = std::move(voice.samples);
    slot->stride = stride;
    slot->position = 0;
    slot->frames = slot->samples.size() / stride;
  }
}

void OneShotRenderer::render(std::span<float> left, std::span<float> right) noexcept {
  playback_core::ScopedDenormalsOff denormals;
  for (VoiceSlot& s : slots_) {
    if (!s.samples.empty() && s.position >= s.frames && hand_back(s.samples)) s.samples.clear();
  }
  take_voices();
  std::fill(left.begin(), left.end(), 0.0f);
  std::fill(right.begin(), right.end(), 0.0f);
  for (VoiceSlot& s : slots_) {
    if (s.samples.empty() || s.position >= s.frames) continue;
    const std::uint64_t n = std::min<std::uint64_t>({left.size(), s.frames - s.position, right.size()});
    const float* d = s.samples.data();
    if (s.stride < 2) {
      for (std::uint64_t k = 0; k < n; ++k) {
        const float v = d[s.position + k] * 0.9f;
        left[k] += v;
        right[k] += v;
      }
    } else {
      for (std::uint64_t k = 0; k < n; ++k) {
        const std::uint64_t i = (s.position + k) * s.stride;
        left[k] += d[i] * 0.9f;
        right[k] += d[i + 1] * 0.9f;
      }
    }
    s.position += n;
    if (s.position >= s.frames && hand_back(s.samples)) s.samples.clear();
  }
  for (float& v : left) v = std::clamp(v, -0.98f, 0.98f);
  for (float& v : right) v = std::clamp(v, -0.98f, 0.98f);
}

}  // namespace tolvane_engine
