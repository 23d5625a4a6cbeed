#pragma once
// The messages from an output worker to the thread waiting for it, and the worker's body.
#include <memory>
#include <variant>

#include "audio_out_core/output_worker.hpp"
#include "rendezvous.hpp"

namespace audio_out_core::detail {

struct StartupBegan {};     // stop counting time: the renderer is being built
struct StartupFinished {};  // count again
using OutputStartupEvent = std::variant<StreamReady, OutputDeviceError, StartupBegan, StartupFinished>;

inline constexpr const char* kNotAwaited = "output startup is no longer being awaited";

// Runs the start and reports it; after Ready, keeps the stream until the stop signal.
void run_output_worker(const OutputRequest& request, const RendererStartup& startup,
                       RendezvousSender<OutputStartupEvent>& events, StopSignal& stop,
                       const std::shared_ptr<StreamStatus>& status);

enum class WaitEnd { TimedOut, WorkerEnded };
// Ready or Failed, or how the wait ended; time between StartupBegan and StartupFinished is not
// counted against the budget.
base_core::expected<OutputStartupEvent, WaitEnd> wait_for_output_ready(RendezvousReceiver<OutputStartupEvent>& events,
                                                                      std::chrono::milliseconds budget);

}  // namespace audio_out_core::detail
