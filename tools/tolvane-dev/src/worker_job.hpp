#pragma once
// One job through the background worker, as the application runs it, without printing its
// progress: commands that print a result of their own use it.
#include "tolvane_engine/worker/background_worker.hpp"

namespace tolvane_dev {

// Every event but progress and decoded audio ends a job.
bool ends_job(const tolvane_engine::WorkerEvent& event);

// The event that ends the job (its result, Failed or Cancelled); a worker that cannot start or
// take the job ends it with Failed and that text.
tolvane_engine::WorkerEvent run_worker_job(tolvane_engine::WorkerRequest request);

}  // namespace tolvane_dev
