/*
 * Turns a candidate's features into drum pieces. Each class sums its trees into a log-odds score,
 * the class's decision is subtracted to give a margin, and the sensitivity shift settles which
 * margins fire. Hats and toms then get their kind from the records around the onset, not from the
 * trees. The margins are also what the net path adds to its own.
 */
#include <algorithm>
#include <cmath>

#include "onset_core/hit_model.hpp"
#include "percussion/classify/decision_shift.hpp"

namespace onset_core {

namespace {

// Classes in the order the trees are stored.
enum HitClass : std::size_t { kKick, kSnare, kHat, kRide, kCrash, kTom };

// Trees are complete and stored flat, the children of node i at 2i+1 and 2i+2. At depth 2 a tree
// has 3 splits and 4 leaves; going right, then left, visits 0, 2, 5, so leaf 5 - 3 = 2 is added. A
// value equal to the threshold goes left.
float class_score(const HitClassTrees& trees, std::uint32_t depth, const HitFeatures& x) {
  const std::size_t nodes = (std::size_t{1} << depth) - 1;
  const std::size_t leaves = nodes + 1;
  float score = trees.base;
  // Depth 0 has no splits; the guard avoids dividing by zero and leaves the base as the score.
  const std::size_t count = nodes == 0 ? 0 : trees.splits.size() / nodes;
  for (std::size_t t = 0; t < count; ++t) {
    const HitSplit* split = trees.splits.data() + t * nodes;
    std::size_t i = 0;
    for (std::uint32_t d = 0; d < depth; ++d) i = 2 * i + 1 + (x[split[i].feature] > split[i].threshold ? 1 : 0);
    score += trees.leaves[t * leaves + (i - nodes)];
  }
  return score;
}

// A hat rings on when open, is short and dull when trodden shut. Struck with a kick, snare or
// tom, the frame's dullness is the drum's (its beater or crack fills the mids and pulls the
// centroid down), so such a hat reads closed unless it rings.
DrumKitPiece hat_piece(Records records, std::size_t w, std::uint32_t rate, bool with_drum) {
  const FrameFeatures p = build_peak_window(records, w);
  const float ring = high_band_sustain(records, w, 60, 145, rate);
  if (ring >= 0.3f) return DrumKitPiece::OpenHat;
  if (!with_drum && ring < 0.08f && p[field::centroid_hz] < 5800.0f && p[field::R6] < 0.85f * p[field::R4]) {
    return DrumKitPiece::PedalHat;
  }
  return DrumKitPiece::ClosedHat;
}

DrumKitPiece tom_piece(Records records, std::size_t w, std::uint32_t rate) {
  const float pitch = tail_pitch_hz(records, w, rate);
  return pitch < 110.0f ? DrumKitPiece::LowTom : (pitch < 152.0f ? DrumKitPiece::MidTom : DrumKitPiece::HighTom);
}

}  // namespace

std::array<float, kHitClassCount> hit_class_margins(const HitModel& model, const HitFeatures& x) {
  std::array<float, kHitClassCount> margins{};
  for (std::size_t c = 0; c < kHitClassCount; ++c) {
    margins[c] = class_score(model.classes[c], model.depth, x) - model.classes[c].decision;
  }
  return margins;
}

HitCandidates classify_with_model(const HitModel& model, Records records, const OnsetCandidate& candidate,
                                  float s, std::uint32_t rate) {
  const auto margins = hit_class_margins(model, candidate.features);
  const float shift = decision_shift(s);
  std::array<std::size_t, kHitClassCount> order{};
  for (std::size_t c = 0; c < kHitClassCount; ++c) order[c] = c;
  // Stable, so equal margins keep the HitClass order.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return margins[a] > margins[b]; });
  HitCandidates out;
  const std::size_t w = candidate.frame;
  const auto fires = [&](std::size_t c) { return margins[c] + shift > 0.0f; };
  // Settled before the loop, because a hat with the largest margin is named before the drum struck
  // with it is reached.
  const bool with_drum = fires(kKick) || fires(kSnare) || fires(kTom);
  for (std::size_t c : order) {
    // The shift is the same for every class, so once one fails in this descending order the rest
    // fail too.
    if (!fires(c)) break;
    DrumKitPiece piece = DrumKitPiece::Snare;
    switch (c) {
      case kKick: piece = DrumKitPiece::Kick; break;
      case kSnare: piece = DrumKitPiece::Snare; break;
      case kHat: piece = hat_piece(records, w, rate, with_drum); break;
      case kRide: piece = DrumKitPiece::Ride; break;
      case kCrash: piece = DrumKitPiece::Crash; break;
      default: piece = tom_piece(records, w, rate); break;
    }
    // Adding the decision back restores the raw score, so sensitivity changes which pieces are
    // reported but not their confidence.
    const float logit = margins[c] + model.classes[c].decision;
    out.push({piece, 1.0f / (1.0f + std::exp(-logit))});
  }
  return out;
}

}  // namespace onset_core
