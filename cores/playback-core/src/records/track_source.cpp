/*
 * Wraps an audio buffer as a shared, read-only TrackSource, either owning the buffer or sharing
 * one that exists already. Readers get a reference, so they must keep the source alive while they
 * use it.
 */
#include "playback_core/track_source.hpp"

namespace playback_core {
namespace {

class SharedBuffer final : public TrackSource {
public:
  explicit SharedBuffer(pcm_core::AudioBuffer buffer) : buffer_(std::move(buffer)) {}
  const pcm_core::AudioBuffer& buffer() const noexcept override { return buffer_; }

private:
  pcm_core::AudioBuffer buffer_;
};

class HeldBuffer final : public TrackSource {
public:
  explicit HeldBuffer(std::shared_ptr<const pcm_core::AudioBuffer> buffer) : buffer_(std::move(buffer)) {}
  const pcm_core::AudioBuffer& buffer() const noexcept override { return *buffer_; }

private:
  std::shared_ptr<const pcm_core::AudioBuffer> buffer_;
};

}  // namespace

std::shared_ptr<const TrackSource> share_track_source(pcm_core::AudioBuffer buffer) {
  return std::make_shared<const SharedBuffer>(std::move(buffer));
}

// The pointer must not be null, because HeldBuffer dereferences it on each buffer() call.
std::shared_ptr<const TrackSource> share_track_source(std::shared_ptr<const pcm_core::AudioBuffer> buffer) {
  return std::make_shared<const HeldBuffer>(std::move(buffer));
}

}  // namespace playback_core
