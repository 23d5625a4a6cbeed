/*
 * Builds the silence regions of one track and answers, frame by frame, whether playback is inside
 * one. build_silence_gates rejects bad regions, then sorts and merges the rest into disjoint
 * ranges. silent_at depends on that order: its cursor steps forward with playback and is searched
 * for again only after a jump back.
 */
#include <algorithm>

#include "playback_core/silence_gates.hpp"

namespace playback_core {
namespace {

std::string n(std::uint64_t v) { return std::to_string(v); }

}  // namespace

std::string TrackSilenceError::to_string() const {
  // The meaning of each value depends on the kind, so these cases must read them in the order used
  // where the error is built.
  const std::uint64_t* v = values;
  switch (kind) {
    case Kind::NonPositiveRates:
      return "track silence timeline needs positive rates (source " + n(v[0]) + ", output " + n(v[1]) + ")";
    case Kind::ConversionOverflow:
      return "track silence timeline conversion overflows";
    case Kind::RepeatedTrack:
      return "track silence schedule repeats track " + n(v[0]);
    case Kind::AfterFirstRender:
      return "track silence regions must be set before the first render";
    case Kind::TrackOutOfRange:
      return "track silence index " + n(v[0]) + " is outside the " + n(v[1]) + " prepared tracks";
    case Kind::TooManyRegions:
      return "track silence has " + n(v[0]) + " regions; the maximum is " + n(v[1]);
    case Kind::BadRegion:
      return "track silence region " + n(v[0]) + " [" + n(v[1]) + ", " + n(v[2]) + ") must be nonempty and within " +
             n(v[3]) + " frames";
  }
  return "track silence timeline conversion overflows";
}

base_core::expected<SilenceGates, TrackSilenceError> build_silence_gates(std::vector<FrameRange> regions,
                                                                         std::uint64_t frames) {
  using Kind = TrackSilenceError::Kind;
  if (regions.size() > kMaxSilenceRegions) {
    return base_core::unexpected(TrackSilenceError{Kind::TooManyRegions, {regions.size(), kMaxSilenceRegions}});
  }
  // Checking before the sort keeps i equal to the caller's own index, which the error reports.
  for (std::uint64_t i = 0; i < regions.size(); ++i) {
    const FrameRange& r = regions[i];
    if (r.start >= r.end || r.end > frames) {
      return base_core::unexpected(TrackSilenceError{Kind::BadRegion, {i, r.start, r.end, frames}});
    }
  }
  std::stable_sort(regions.begin(), regions.end(),
                   [](const FrameRange& a, const FrameRange& b) { return a.start < b.start || (a.start == b.start && a.end < b.end); });
  SilenceGates gates;
  for (const FrameRange& r : regions) {
    // Touching regions merge too: [0, 10), [10, 20) and [15, 18) become [0, 20). The max matters
    // for the last one, whose end must not shorten the region that contains it.
    if (!gates.regions.empty() && r.start <= gates.regions.back().end) {
      gates.regions.back().end = std::max(gates.regions.back().end, r.end);
    } else {
      gates.regions.push_back(r);
    }
  }
  return gates;
}

bool SilenceGates::silent_at(std::uint64_t frame) noexcept {
  if (regions.empty()) return false;
  // The ends rise along with the starts because the regions are disjoint, which lets the search
  // compare ends alone.
  if (frame < last_frame) {
    // A seek or a loop wrap went back: find the first region still ahead.
    cursor = static_cast<std::uint64_t>(
        std::upper_bound(regions.begin(), regions.end(), frame,
                         [](std::uint64_t f, const FrameRange& r) { return f < r.end; }) -
        regions.begin());
  }
  last_frame = frame;
  while (cursor < regions.size() && regions[cursor].end <= frame) ++cursor;
  // The cursor now rests on the first region ending after this frame, so only its start is left to
  // test. For [10, 20), frame 19 is silent and frame 20 is not.
  return cursor < regions.size() && regions[cursor].start <= frame;
}

}  // namespace playback_core
