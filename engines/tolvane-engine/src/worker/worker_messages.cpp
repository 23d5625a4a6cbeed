/*
 * Returns a pointer into the request's own decode or transcribe job, valid only while that request
 * lives; other jobs give null.
 */
#include "tolvane_engine/worker/worker_messages.hpp"

namespace tolvane_engine {

const base_core::CancelToken* job_cancel_token(const WorkerRequest& request) {
  if (const auto* decode = std::get_if<job::DecodeAudio>(&request.job)) return &decode->cancel;
  if (const auto* transcribe = std::get_if<job::Transcribe>(&request.job)) return &transcribe->cancel;
  return nullptr;
}

}  // namespace tolvane_engine
