/*
 * Prepares input tracks for playback at the output rate. A buffer already at that rate is
 * described by a DirectTrack that keeps its source alive and reads from it; other rates are
 * resampled into vectors the track owns. prepare_playback_tracks runs this over a list and stops
 * at the first failure.
 */
#include <algorithm>

#include "playback_core/player_track.hpp"
#include "resample_core/playback_frames.hpp"

namespace playback_core {
namespace {

using pcm_core::ChannelLayout;

DirectTrack direct_form(const pcm_core::AudioBuffer& b, std::shared_ptr<const TrackSource> source) {
  DirectTrack t;
  t.source = std::move(source);
  const std::uint64_t s = b.samples.size();
  const std::uint64_t n = b.layout.channel_count();
  t.channels = n;
  if (n == 1) {
    t.layout = DirectTrack::Mono;
    t.frames = s;
  } else if (n == 2) {
    t.layout = b.planar ? DirectTrack::Planar : DirectTrack::Interleaved;
    // Frames count samples per channel, and the division drops an incomplete last frame.
    t.frames = s / 2;
  } else {
    t.layout = b.planar ? DirectTrack::PlanarMany : DirectTrack::InterleavedMany;
    t.frames = s / n;
    // Even channels mix to the left and odd ones to the right, so the left takes the spare one.
    // Five channels split 3 and 2, giving scales 1/3 and 1/2 that average each side.
    t.left_scale = 1.0f / static_cast<float>((n + 1) / 2);
    t.right_scale = 1.0f / static_cast<float>(n / 2);
  }
  return t;
}

}  // namespace

std::uint64_t track_frames(const PlayerTrack& track) noexcept {
  // The case numbers follow the order of the alternatives in PlayerTrack and must change with it.
  switch (track.index()) {
    case 0:
      return std::get<DirectTrack>(track).frames;
    case 1:
      return std::get<ResampledTrack>(track).left_frames;
    default:
      return std::get<PagedTrack>(track).frames;
  }
}

base_core::expected<PlayerTrack, AudioOutputError> convert_player_track(const PlaybackTrackInput& input,
                                                                        std::uint32_t output_rate) {
  if (!input.source) return base_core::unexpected(AudioOutputError::with_text(AudioOutputError::Kind::InvalidInput, "playback track has no source"));
  const pcm_core::AudioBuffer& b = input.source->buffer();
  if (b.sample_rate == 0) return base_core::unexpected(AudioOutputError::unsupported_sample_rate(0));
  if (b.layout.kind() == ChannelLayout::Kind::Channels && b.layout.channel_count() == 0) {
    return base_core::unexpected(AudioOutputError::with_text(AudioOutputError::Kind::UnsupportedChannelLayout,
                                                             "playback needs at least one source channel"));
  }
  if (b.sample_rate != output_rate) {
    auto prepared = resample_core::prepare_playback_frames(b, output_rate);
    if (!prepared) return base_core::unexpected(AudioOutputError::from(prepared.error()));
    ResampledTrack t;
    // The shorter channel sets the length of both, which is why track_frames can report
    // left_frames alone.
    const std::uint64_t frames = std::min(prepared->left.size(), prepared->right.size());
    t.left = std::move(prepared->left);
    t.right = std::move(prepared->right);
    t.left_frames = t.right_frames = frames;
    return PlayerTrack(std::move(t));
  }
  return PlayerTrack(direct_form(b, input.source));
}

PreparedTracks prepare_playback_tracks(const std::vector<PlaybackTrackInput>& inputs, std::uint32_t output_rate) {
  PreparedTracks out;
  out.tracks.reserve(inputs.size());
  for (const PlaybackTrackInput& input : inputs) {
    auto track = convert_player_track(input, output_rate);
    if (!track) {
      // Tracks converted before the failure stay in the result beside the error, so callers must
      // check error before using them.
      out.error = std::move(track).error();
      break;
    }
    out.tracks.push_back(std::move(*track));
  }
  return out;
}

}  // namespace playback_core
