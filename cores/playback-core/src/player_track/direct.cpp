#include <cmath>

#include "playback_core/player_track.hpp"

namespace playback_core {
namespace {

// Negative zero reads as 0; every other negative, NaN, infinite or too-far position is outside.
bool outside(double x, std::uint64_t frames) {
  return frames == 0 || !std::isfinite(x) || x < 0.0 || x >= static_cast<double>(frames);
}

StereoFrame lerp(StereoFrame a, StereoFrame b, float t) {
  return {a.first + t * (b.first - a.first), a.second + t * (b.second - a.second)};
}

// Kept local so the fetch inlines it.
inline StereoFrame direct_frame(const DirectTrack& t, const pcm_core::AudioBuffer& b, std::uint64_t i) {
  const float* d = b.samples.data();
  const std::uint64_t size = b.samples.size();
  const std::uint64_t n = t.channels;
  // The layout was derived from this buffer, so these hold; a mismatch plays silence.
  if (i >= t.frames || t.frames * (n < 1 ? 1 : n) > size) return {0.0f, 0.0f};
  switch (t.layout) {
    case DirectTrack::Mono:
      return {d[i], d[i]};
    case DirectTrack::Interleaved:
      return {d[2 * i], d[2 * i + 1]};
    case DirectTrack::Planar:
      return {d[i], d[i + t.frames]};
    case DirectTrack::InterleavedMany:
    case DirectTrack::PlanarMany: {
      const bool planar = t.layout == DirectTrack::PlanarMany;
      float left = 0.0f;
      float right = 0.0f;
      for (std::uint64_t c = 0; c < n; ++c) {
        const float v = planar ? d[i + c * t.frames] : d[i * n + c];
        (c % 2 == 0 ? left : right) += v;
      }
      return {t.left_scale * left, t.right_scale * right};
    }
  }
  return {0.0f, 0.0f};
}

StereoFrame direct_at(const DirectTrack& t, double x) {
  if (outside(x, t.frames) || !t.source) return {0.0f, 0.0f};
  // One dynamic call per fetch: the source alone decides how long the buffer lives.
  const pcm_core::AudioBuffer& b = t.source->buffer();
  const std::uint64_t i = std::min(static_cast<std::uint64_t>(x), t.frames - 1);
  const StereoFrame a = direct_frame(t, b, i);
  const auto frac = static_cast<float>(x - static_cast<double>(i));
  // A whole position reads its frame alone, so a NaN in the next frame cannot leak into it.
  if (frac == 0.0f || i + 1 >= t.frames) return a;
  return lerp(a, direct_frame(t, b, i + 1), frac);
}

float channel_at(const std::vector<float>& s, std::uint64_t count, double x) {
  if (outside(x, count) || count > s.size()) return 0.0f;
  const std::uint64_t i = std::min(static_cast<std::uint64_t>(x), count - 1);
  const std::uint64_t j = std::min(i + 1, count - 1);
  const float t = static_cast<float>(x - static_cast<double>(i));
  if (t == 0.0f) return s[i];
  return (1.0f - t) * s[i] + t * s[j];
}

StereoFrame paged_at(const PagedTrack& t, double x) {
  if (outside(x, t.frames)) return {0.0f, 0.0f};
  const auto i = static_cast<std::uint64_t>(x);
  const auto a = t.frame(i);
  if (!a) return {0.0f, 0.0f};
  const float frac = static_cast<float>(x - static_cast<double>(i));
  if (frac == 0.0f || i + 1 >= t.frames) return *a;
  const auto b = t.frame(i + 1);
  return b ? lerp(*a, *b, frac) : *a;
}

}  // namespace

StereoFrame read_direct_frame(const DirectTrack& t, const pcm_core::AudioBuffer& b, std::uint64_t i) noexcept {
  return direct_frame(t, b, i);
}

StereoFrame sample_at(const PlayerTrack& track, double x) noexcept {
  switch (track.index()) {
    case 0:
      return direct_at(*std::get_if<DirectTrack>(&track), x);
    case 1: {
      const ResampledTrack& t = *std::get_if<ResampledTrack>(&track);
      return {channel_at(t.left, t.left_frames, x), channel_at(t.right, t.right_frames, x)};
    }
    default:
      return paged_at(*std::get_if<PagedTrack>(&track), x);
  }
}

}  // namespace playback_core
