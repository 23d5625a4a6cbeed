/*
 * Reduces separated stems to at most two tracks, drums first and then one accompaniment summed
 * from the remaining stems. An empty input gives no tracks.
 */
#include "tolvane_engine/separate/separation_driver.hpp"

namespace tolvane_engine {

using demix_core::StemKind;

std::vector<StemTrack> separated_stem_tracks(std::vector<demix_core::SeparatedStem> stems) {
  std::optional<demix_core::SeparatedStem> drums;
  std::vector<demix_core::SeparatedStem> others;
  for (auto& stem : stems) {
    // Only the first drum stem becomes the drum track; a further one is added to the
    // accompaniment.
    if (!drums && stem.kind.kind == StemKind::Kind::Drums) {
      drums = std::move(stem);
    } else {
      others.push_back(std::move(stem));
    }
  }
  std::vector<StemTrack> tracks;
  if (drums) tracks.push_back(StemTrack::create("drums", "drums", "Drums", std::move(drums->audio), drums->confidence));
  if (!others.empty()) {
    std::size_t longest = 0;
    // Sizing the sum to the longest stem keeps the writes below in bounds, and shorter stems
    // simply stop contributing. The format is taken from the first stem, so the stems must share
    // layout, rate and sample order.
    for (const auto& s : others) longest = std::max(longest, s.audio.samples.size());
    pcm_core::AudioBuffer sum;
    sum.layout = others.front().audio.layout;
    sum.sample_rate = others.front().audio.sample_rate;
    sum.planar = others.front().audio.planar;
    sum.samples.assign(longest, 0.0f);
    for (const auto& s : others) {
      for (std::size_t i = 0; i < s.audio.samples.size(); ++i) sum.samples[i] += s.audio.samples[i];
    }
    tracks.push_back(StemTrack::create("other", "other", "Accompaniment", std::move(sum), std::nullopt));
  }
  return tracks;
}

}  // namespace tolvane_engine
