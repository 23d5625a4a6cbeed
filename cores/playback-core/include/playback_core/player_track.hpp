#pragma once
// One mixable track of a playback output and its interpolated fetch. A source at the output
// rate is read in place through its TrackSource; any other is converted once to planar stereo.
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "base_core/expected.hpp"
#include "playback_core/audio_output_error.hpp"
#include "playback_core/paged_track.hpp"
#include "playback_core/track_source.hpp"

namespace playback_core {

using StereoFrame = std::pair<float, float>;

struct DirectTrack {
  enum Layout : std::uint32_t { Mono = 0, Interleaved = 1, Planar = 2, InterleavedMany = 3, PlanarMany = 4 };
  std::uint32_t layout = Mono;
  float left_scale = 1.0f;   // many-channel layouts
  float right_scale = 1.0f;  // many-channel layouts
  std::uint64_t channels = 1;
  std::uint64_t frames = 0;
  std::shared_ptr<const TrackSource> source;
};

struct ResampledTrack {
  std::vector<float> left;
  std::uint64_t left_frames = 0;
  std::vector<float> right;
  std::uint64_t right_frames = 0;
};

// Also the renderer's per-track state, which a live track swaps whole.
using PlayerTrack = std::variant<DirectTrack, ResampledTrack, PagedTrack>;

// Frames of the direct form, left frames of the resampled form, frames of a paged track.
std::uint64_t track_frames(const PlayerTrack& track) noexcept;

base_core::expected<PlayerTrack, AudioOutputError> convert_player_track(const PlaybackTrackInput& input,
                                                                        std::uint32_t output_rate);

// The stereo frame at a fractional position, linearly interpolated; any position outside the
// track, negative or not finite, is silence.
StereoFrame sample_at(const PlayerTrack& track, double position) noexcept;

// One frame of a direct track (index below its frames).
StereoFrame read_direct_frame(const DirectTrack& track, const pcm_core::AudioBuffer& buffer,
                              std::uint64_t index) noexcept;

struct PreparedTracks {
  std::vector<PlayerTrack> tracks;      // converted before the first failure, in input order
  std::optional<AudioOutputError> error;
};

// Converts the inputs in order and stops at the first failure.
PreparedTracks prepare_playback_tracks(const std::vector<PlaybackTrackInput>& inputs, std::uint32_t output_rate);

}  // namespace playback_core
