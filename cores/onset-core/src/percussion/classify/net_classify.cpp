#include "percussion/classify/net_classify.hpp"

#include <algorithm>
#include <cmath>

#include "percussion/classify/decision_shift.hpp"

namespace onset_core {

namespace {

// The net's outputs in the order its table stores them.
enum NetClass : std::size_t { kKick, kSnare, kHat, kRide, kCrash, kTom };
constexpr std::size_t kHatKindFirst = kNetClassCount;
constexpr std::size_t kTomKindFirst = kNetClassCount + kNetHatKinds;

// Added to the net and trees' margins for the decision. The net's decisions are the best F on the
// kits it trained on; on kits it never heard, rides and crashes are found less often. With the
// kits left out by group (bench-hit-net-folds), these gave the best F: rides .720 to .726 on stems
// and .588 to .597 in mixes, crashes .896 to .909 and .836 to .850, every other class as it was,
// hits with no piece playing 2.7 % to 2.8 %. Rides 1 lower cost kicks and snares on stems and 2
// lowered the rides again; crashes 1 lower gave .903 and .853.
constexpr std::array<float, kNetClassCount> kUnheardKitShift = {0.0f, 0.0f, 0.0f, 0.5f, 2.0f, 0.0f};

// The kind with the largest logit of `count` starting at `first`; the first wins a tie.
std::size_t strongest(const NetOutputs& out, std::size_t first, std::size_t count) {
  return static_cast<std::size_t>(std::max_element(out.begin() + first, out.begin() + first + count) - out.begin()) -
         first;
}

constexpr DrumKitPiece kHats[kNetHatKinds] = {DrumKitPiece::ClosedHat, DrumKitPiece::PedalHat, DrumKitPiece::OpenHat};
constexpr DrumKitPiece kToms[kNetTomKinds] = {DrumKitPiece::HighTom, DrumKitPiece::MidTom, DrumKitPiece::LowTom};

using score_core::is_hat;
using score_core::is_tom;

}  // namespace

void take_net_kinds(const HitNet& net, const NetPatch& patch, HitCandidates& pieces) {
  const auto view = pieces.view();
  if (std::none_of(view.begin(), view.end(), [](const HitCandidate& h) { return is_hat(h.piece) || is_tom(h.piece); })) {
    return;
  }
  const NetOutputs out = net.run(patch);
  for (std::size_t i = 0; i < pieces.count; ++i) {
    DrumKitPiece& piece = pieces.items[i].piece;
    if (is_hat(piece)) piece = kHats[strongest(out, kHatKindFirst, kNetHatKinds)];
    else if (is_tom(piece)) piece = kToms[strongest(out, kTomKindFirst, kNetTomKinds)];
  }
}

namespace {

// The pieces whose margin is above 0, largest first, with the net's kinds; `logits` give the
// confidences.
HitCandidates pieces_of(const NetOutputs& out, std::array<float, kNetClassCount> margins,
                        const std::array<float, kNetClassCount>& logits) {
  // A NaN (a net gone wrong) fires nothing and keeps the order sortable.
  for (float& m : margins) {
    if (std::isnan(m)) m = -INFINITY;
  }
  std::array<std::size_t, kNetClassCount> order{};
  for (std::size_t c = 0; c < kNetClassCount; ++c) order[c] = c;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return margins[a] > margins[b]; });
  HitCandidates pieces;
  for (std::size_t c : order) {
    if (!(margins[c] > 0.0f)) break;
    DrumKitPiece piece = DrumKitPiece::Kick;
    switch (c) {
      case kKick: piece = DrumKitPiece::Kick; break;
      case kSnare: piece = DrumKitPiece::Snare; break;
      case kHat: piece = kHats[strongest(out, kHatKindFirst, kNetHatKinds)]; break;
      case kRide: piece = DrumKitPiece::Ride; break;
      case kCrash: piece = DrumKitPiece::Crash; break;
      default: piece = kToms[strongest(out, kTomKindFirst, kNetTomKinds)]; break;
    }
    pieces.push({piece, 1.0f / (1.0f + std::exp(-logits[c]))});
  }
  return pieces;
}

}  // namespace

HitCandidates classify_with_net(const HitNet& net, const NetPatch& patch, float s) {
  const NetOutputs out = net.run(patch);
  const float shift = decision_shift(s);
  std::array<float, kNetClassCount> margins{}, logits{};
  for (std::size_t c = 0; c < kNetClassCount; ++c) {
    margins[c] = out[c] + shift - net.decisions()[c];
    logits[c] = out[c];
  }
  return pieces_of(out, margins, logits);
}

HitCandidates classify_with_net_and_trees(const HitNet& net, const NetPatch& patch, const HitModel& model,
                                          const HitFeatures& features, float s) {
  const NetOutputs out = net.run(patch);
  const auto trees = hit_class_margins(model, features);
  const float shift = decision_shift(s);
  std::array<float, kNetClassCount> margins{};
  for (std::size_t c = 0; c < kNetClassCount; ++c) margins[c] = out[c] - net.decisions()[c] + trees[c];
  std::array<float, kNetClassCount> shifted = margins;
  for (std::size_t c = 0; c < kNetClassCount; ++c) shifted[c] += shift + kUnheardKitShift[c];
  return pieces_of(out, shifted, margins);
}

}  // namespace onset_core
