#pragma once
// Which net names the hits of one detection.
#include "onset_core/drum_hits.hpp"
#include "onset_core/hit_net.hpp"

namespace onset_core {

// The net given, else the one built in; null when the trees name them.
inline const HitNet* naming_net(const DrumHitOptions& options) {
  if (options.use_trees || options.net_role == NetRole::Kinds) return nullptr;
  return options.hit_net ? options.hit_net : built_in_hit_net();
}

// The net that tells the kinds of the trees' hats and toms; null when the net names every piece
// or the trees decide alone.
inline const HitNet* kind_net(const DrumHitOptions& options) {
  if (options.use_trees || options.net_role != NetRole::Kinds) return nullptr;
  return options.hit_net ? options.hit_net : built_in_hit_net();
}

}  // namespace onset_core
