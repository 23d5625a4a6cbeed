/*
 * Supplies the expected digest for each specialist model, preferring a value set by a test over
 * the build constant. A mutex guards the overrides.
 */
#include "demix_core/pinned_digests.hpp"

#include <map>
#include <mutex>

namespace demix_core {
namespace {

struct Overrides {
  std::mutex mutex;
  std::map<SeparationModel, std::string> digests;
};

Overrides& overrides() {
  static Overrides instance;
  return instance;
}

}  // namespace

std::string pinned_model_digest(SeparationModel model) {
  {
    std::lock_guard lock(overrides().mutex);
    auto it = overrides().digests.find(model);
    // The digest is copied before the lock is released, so a later override can't change it under
    // the caller.
    if (it != overrides().digests.end()) return it->second;
  }
  return model == SeparationModel::BassSpecialist ? TOLVANE_HTDEMUCS_BASS_SHA256 : TOLVANE_HTDEMUCS_DRUMS_SHA256;
}

void set_pinned_model_digest_for_testing(SeparationModel model, std::string sha256) {
  std::lock_guard lock(overrides().mutex);
  overrides().digests[model] = std::move(sha256);
}

}  // namespace demix_core
