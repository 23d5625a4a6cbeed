#pragma once
// The pieces of one candidate as the hit net names them.
#include "onset_core/classify.hpp"
#include "onset_core/hit_model.hpp"
#include "onset_core/hit_net.hpp"

namespace onset_core {

// The pieces the net hears in the candidate's patch, strongest first; empty when it hears no hit.
HitCandidates classify_with_net(const HitNet& net, const NetPatch& patch, float sensitivity);
// The pieces the net and the trees hear together: a class sounds where the net's margin over its
// decision and the trees' log-odds add up above 0 (each alone errs on other hits than the other);
// the kinds are the net's.
HitCandidates classify_with_net_and_trees(const HitNet& net, const NetPatch& patch, const HitModel& model,
                                          const HitFeatures& features, float sensitivity);
// The hats and toms among `pieces` (the trees') take the kind the net hears in the patch; the
// other pieces stay. The net runs only when there is a hat or a tom.
void take_net_kinds(const HitNet& net, const NetPatch& patch, HitCandidates& pieces);

}  // namespace onset_core
