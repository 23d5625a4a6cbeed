#pragma once
// Small players built from sample vectors at 48 kHz, and a loop that renders them in chunks.
#include <cstdint>
#include <utility>
#include <vector>

#include "playback_core/studio_renderer.hpp"

namespace playback_core {

inline constexpr std::uint32_t kRate = 48000;

inline PlaybackTrackInput mono_input(std::vector<float> samples, std::uint32_t rate = kRate) {
  return {std::nullopt, share_track_source({pcm_core::ChannelLayout::mono(), std::move(samples), rate, false})};
}

inline std::vector<float> constant(std::size_t frames, float value) { return std::vector<float>(frames, value); }

// Sample i is i x step: a fetch's value tells which frame it read.
inline std::vector<float> ramp(std::size_t frames, float step = 1e-4f) {
  std::vector<float> v(frames);
  for (std::size_t i = 0; i < frames; ++i) v[i] = static_cast<float>(i) * step;
  return v;
}

// Plays at once, no loop fades unless a ramp is given.
inline TransportState playing(std::vector<float> gains = {}, float ramp_seconds = 0.0f) {
  TransportState t;
  t.gains = std::move(gains);
  t.gain_ramp_seconds = ramp_seconds;
  t.playing = true;
  return t;
}

inline PreparedPlayer player_of(std::vector<std::vector<float>> tracks, const TransportState& transport,
                                std::uint64_t start = 0) {
  std::vector<PlaybackTrackInput> inputs;
  for (auto& t : tracks) inputs.push_back(mono_input(std::move(t)));
  PreparedTracks prepared = prepare_playback_tracks(inputs, kRate);
  return prepare_player(kRate, std::move(prepared.tracks), transport, start);
}

struct Rendered {
  std::vector<float> left;
  std::vector<float> right;
};

inline Rendered render_frames(StudioRenderer& r, std::size_t frames, std::size_t chunk = 512) {
  Rendered out{std::vector<float>(frames), std::vector<float>(frames)};
  for (std::size_t at = 0; at < frames; at += chunk) {
    const std::size_t n = std::min(chunk, frames - at);
    r.render(std::span(out.left).subspan(at, n), std::span(out.right).subspan(at, n));
  }
  return out;
}

}  // namespace playback_core
