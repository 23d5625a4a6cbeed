#pragma once
// The "tolvane-worker" thread: one job at a time from a queue of 8, events back through a
// queue of 64, and a shutdown that cancels, closes and joins when the handle ends.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base_core/expected.hpp"
#include "onnx_core/runtime_location.hpp"
#include "tolvane_engine/worker/analysis_pipeline.hpp"
#include "tolvane_engine/worker/worker_messages.hpp"

namespace tolvane_engine {

// Asks the GUI for a new frame; called from the worker thread after every event.
using RepaintCallback = std::function<void()>;

inline constexpr std::size_t kWorkerRequestCapacity = 8;
inline constexpr std::size_t kWorkerEventCapacity = 64;
// How long the end of a worker waits for its running job once it is cancelled: every analysis
// loop reads the token, so only a job stuck outside our loops (a file read that hangs, a save
// finishing its file) takes longer, and Quit must not wait on it for good.
inline constexpr std::chrono::milliseconds kWorkerStopGrace{5000};

// Where the jobs find the model and the runtime, and the analysis steps they run.
struct WorkerServices {
  std::function<base_core::expected<std::filesystem::path, std::string>()> resolve_model;
  std::function<base_core::expected<onnx_core::OnnxRuntimeLocation, std::string>(const std::filesystem::path&)>
      resolve_runtime;
  AnalysisServices analysis;
};

// The resource search and the separation and detection of this build.
WorkerServices default_worker_services();

class BackgroundWorker {
 public:
  BackgroundWorker(BackgroundWorker&&) noexcept;
  BackgroundWorker& operator=(BackgroundWorker&&) noexcept;
  // Stops: cancels registered jobs, discards queued ones, closes both queues and joins the
  // thread, or leaves it running (and repainting nothing) when its job outlasts kWorkerStopGrace.
  ~BackgroundWorker();

  // Queues without waiting: "Background worker is unavailable." or "Background worker queue is busy.".
  base_core::expected<void, std::string> submit(WorkerRequest request);
  // The next event, or none; never waits.
  std::optional<WorkerEvent> try_recv_event();

  struct Impl;

 private:
  explicit BackgroundWorker(std::unique_ptr<Impl> impl);
  friend base_core::expected<BackgroundWorker, std::string> spawn_worker(RepaintCallback, WorkerServices);
  std::unique_ptr<Impl> impl_;
};

// Worker threads whose job outlasted the grace and still run: a process with any should end
// without running its static destructors under them.
std::size_t worker_threads_left_running();

// Starts the thread; "Failed to start worker thread: {}" when the system refuses.
base_core::expected<BackgroundWorker, std::string> spawn_worker(RepaintCallback repaint,
                                                                WorkerServices services = default_worker_services());

}  // namespace tolvane_engine
