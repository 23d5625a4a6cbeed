/*
 * Binds the split, leaf and base tables from the included .inc to one shared HitModel, which
 * class_score walks.
 */
#include "onset_core/hit_model.hpp"

namespace onset_core {

namespace {
#include "fitted_hit_model.inc"
}  // namespace

// Built once, on the first call. Entries must keep the order of HitClass in hit_model.cpp, which
// finds them by position.
const HitModel& fitted_hit_model() {
  static const HitModel model{kFittedDepth,
                              {HitClassTrees{kSplitsKick, kLeavesKick, kBaseKick, 0.0f},
                               HitClassTrees{kSplitsSnare, kLeavesSnare, kBaseSnare, 0.0f},
                               HitClassTrees{kSplitsHat, kLeavesHat, kBaseHat, 0.0f},
                               HitClassTrees{kSplitsRide, kLeavesRide, kBaseRide, 0.0f},
                               HitClassTrees{kSplitsCrash, kLeavesCrash, kBaseCrash, 0.0f},
                               HitClassTrees{kSplitsTom, kLeavesTom, kBaseTom, 0.0f}}};
  return model;
}

}  // namespace onset_core
