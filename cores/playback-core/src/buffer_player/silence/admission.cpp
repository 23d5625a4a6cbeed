/*
 * Checks a whole silence schedule against the prepared tracks and puts it in force only if every
 * entry passes. Rates and the region total are tested first; then each entry's regions are
 * converted to output frames and handed to build_silence_gates, with the results gathered in a
 * local table. An error returns before gates_ is touched, so a rejected schedule leaves the
 * earlier gates working.
 */
#include <limits>

#include "playback_core/studio_renderer.hpp"

namespace playback_core {
namespace {

using Kind = TrackSilenceError::Kind;

// Source frames to output frames: starts round down and ends round up, so a converted region
// never silences less than was asked for.
bool convert(const FrameRange& r, std::uint32_t source, std::uint32_t output, FrameRange& out) {
  // A 64-bit frame times a 32-bit rate fits in 96 bits, so the product cannot overflow here. From
  // 44100 to 48000, [1, 2) gives start 48000 / 44100 = 1 and end (96000 + 44099) / 44100 = 3, so
  // [1, 3).
  const unsigned __int128 start = static_cast<unsigned __int128>(r.start) * output / source;
  const unsigned __int128 end = (static_cast<unsigned __int128>(r.end) * output + source - 1) / source;
  constexpr auto max = std::numeric_limits<std::uint64_t>::max();
  if (start > max || end > max) return false;
  out = {static_cast<std::uint64_t>(start), static_cast<std::uint64_t>(end)};
  return true;
}

}  // namespace

base_core::expected<void, TrackSilenceError> StudioRenderer::admit_silence_schedule(const SilenceSchedule& schedule) {
  if (has_rendered_) return base_core::unexpected(TrackSilenceError{Kind::AfterFirstRender, {}});
  std::uint64_t total = 0;
  for (const TrackSilence& t : schedule) {
    if (t.source_rate == 0 || sample_rate_ == 0) {
      return base_core::unexpected(TrackSilenceError{Kind::NonPositiveRates, {t.source_rate, sample_rate_}});
    }
    total += t.regions.size();
  }
  if (total > kMaxSilenceRegions) {
    return base_core::unexpected(TrackSilenceError{Kind::TooManyRegions, {total, kMaxSilenceRegions}});
  }
  std::vector<bool> seen(tracks_.size(), false);
  // Tracks the schedule leaves out get a default gate, so admission replaces the silence of all
  // tracks and does not add to it.
  std::vector<SilenceGates> gates(tracks_.size());
  for (const TrackSilence& t : schedule) {
    if (t.track < seen.size() && seen[t.track]) {
      return base_core::unexpected(TrackSilenceError{Kind::RepeatedTrack, {t.track}});
    }
    if (t.track >= tracks_.size()) {
      return base_core::unexpected(TrackSilenceError{Kind::TrackOutOfRange, {t.track, tracks_.size()}});
    }
    seen[t.track] = true;
    std::vector<FrameRange> converted(t.regions.size());
    for (std::size_t i = 0; i < t.regions.size(); ++i) {
      if (!convert(t.regions[i], t.source_rate, sample_rate_, converted[i])) {
        return base_core::unexpected(TrackSilenceError{Kind::ConversionOverflow, {}});
      }
    }
    gates[t.track] = TRY(build_silence_gates(std::move(converted), track_frames(tracks_[t.track])));
  }
  gates_ = std::move(gates);
  return {};
}

}  // namespace playback_core
