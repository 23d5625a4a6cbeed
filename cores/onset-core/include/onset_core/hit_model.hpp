#pragma once
// Which kit classes sounded at an onset, told by boosted decision trees from the onset's features.
// The fitted trees come from bench/analysis/fit_hit_model.py on recorded kits and soundfonts.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "onset_core/classify.hpp"

namespace onset_core {

// Kick, snare, hi-hat, ride, crash, tom: the classes the trees decide, each on its own (a hat over a
// kick is both).
inline constexpr std::size_t kHitClassCount = 6;
inline constexpr std::size_t kHitFeatureCount = 99;
using HitFeatures = std::array<float, kHitFeatureCount>;

// One split of a tree: go right when the feature is above the threshold (NaN goes left).
struct HitSplit {
  std::uint16_t feature = 0;
  float threshold = 0.0f;
};

// The trees of one class, full binary trees of the model's depth: splits and leaves in heap order,
// tree after tree. The class sounded when base plus the leaves reached exceeds decision.
struct HitClassTrees {
  std::span<const HitSplit> splits;
  std::span<const float> leaves;
  float base = 0.0f;
  float decision = 0.0f;
};

struct HitModel {
  std::uint32_t depth = 0;
  std::array<HitClassTrees, kHitClassCount> classes{};
};

// The model fitted on the whole corpus, built into the analysis.
const HitModel& fitted_hit_model();
// Each class's score above its decision (positive: the class sounded), in log-odds.
std::array<float, kHitClassCount> hit_class_margins(const HitModel& model, const HitFeatures& features);

// A merged onset frame with its band evidence and its features.
struct OnsetCandidate {
  std::uint64_t frame = 0;
  HitContext context{};
  HitFeatures features{};
};

// The features of every candidate of one recording; some are measured against the recording's own
// typical onset, so all candidates are filled together. A cancelled token stops the filling.
void fill_hit_features(Records records, std::span<OnsetCandidate> candidates, std::uint32_t rate,
                       const base_core::CancelToken* cancel = nullptr);
// The pieces the model hears at one candidate, strongest first; empty when it hears no hit.
HitCandidates classify_with_model(const HitModel& model, Records records, const OnsetCandidate& candidate,
                                  float sensitivity, std::uint32_t rate);

}  // namespace onset_core
