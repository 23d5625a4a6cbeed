#pragma once
// Stand-in analysis steps and event collection for the worker's tests.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tolvane_engine/worker/background_worker.hpp"

namespace tolvane_engine::worker_test {

inline score_core::DrumScoreEvent hit(const char* id, std::uint64_t at_ms, score_core::DrumKitPiece piece) {
  return score_core::DrumScoreEvent::create(id, at_ms, 90, piece, score_core::DrumArticulation::Normal, 100, 0.9f,
                                            score_core::DrumEventSource::Audio);
}

// Four kicks at 120 BPM, the tempo detected.
inline onset_core::DrumHitAnalysis four_kicks() {
  onset_core::DrumHitAnalysis analysis;
  for (int i = 0; i < 4; ++i) {
    analysis.events.push_back(hit(("k" + std::to_string(i)).c_str(), 500u * i, score_core::DrumKitPiece::Kick));
  }
  analysis.tempo_detected = true;
  analysis.tempo_bpm = 120.0f;
  analysis.duration_ms = 2000;
  return analysis;
}

inline pcm_core::AudioBuffer silence(std::uint32_t frames = 4410) {
  pcm_core::AudioBuffer buffer;
  buffer.layout = pcm_core::ChannelLayout::stereo();
  buffer.sample_rate = 44100;
  buffer.samples.assign(frames * 2, 0.0f);
  return buffer;
}

inline demix_core::SeparatedStem stem(demix_core::StemKind::Kind kind) {
  return demix_core::SeparatedStem{silence(), demix_core::StemKind{kind, {}}, std::nullopt};
}

// A gate the stand-in steps wait on: open() releases them, and a cancelled token does too.
class Gate {
 public:
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void mark_entered() {
    std::lock_guard lock(mutex_);
    entered_ = true;
    changed_.notify_all();
  }
  bool wait_entered(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return entered_; });
  }
  // Waits until opened or the token is cancelled; true when cancelled.
  bool wait(const base_core::CancelToken& cancel) {
    auto wake = cancel.on_cancel([this] { open(); });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return open_; });
    return cancel.is_cancelled();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  bool entered_ = false;
};

// Services that find no model and detect four kicks.
inline WorkerServices stub_services() {
  WorkerServices services;
  services.resolve_model = [] {
    return base_core::expected<std::filesystem::path, std::string>(
        base_core::unexpected(std::string("Could not find bundled HTDemucs FT Drums model (test).")));
  };
  services.resolve_runtime = [](const std::filesystem::path&) {
    return base_core::expected<onnx_core::OnnxRuntimeLocation, std::string>(
        base_core::unexpected(std::string("no runtime in tests")));
  };
  services.analysis.separate = [](const pcm_core::AudioBuffer&, const std::filesystem::path&,
                                  const std::optional<onnx_core::OnnxRuntimeLocation>&, const base_core::CancelToken&,
                                  SeparationProgressCallback)
      -> base_core::expected<std::vector<demix_core::SeparatedStem>, std::string> {
    return base_core::unexpected(std::string("separation not expected"));
  };
  services.analysis.detect = [](const pcm_core::AudioBuffer&, const onset_core::DrumHitOptions&, const base_core::CancelToken&)
      -> base_core::expected<onset_core::DrumHitAnalysis, std::string> { return four_kicks(); };
  return services;
}

// Drains events until one ends the job (anything but Progress and AudioDecoded) or time runs out.
inline std::vector<WorkerEvent> collect_until_done(BackgroundWorker& worker,
                                                   std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
  std::vector<WorkerEvent> events;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    while (auto next = worker.try_recv_event()) {
      const bool ends = !std::holds_alternative<event::Progress>(next->body) &&
                        !std::holds_alternative<event::AudioDecoded>(next->body);
      events.push_back(std::move(*next));
      if (ends) return events;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return events;
}

// Wakes a waiting test whenever the worker posts an event; pass repaint() to spawn_worker and
// keep this alive longer than the worker.
class EventSignal {
 public:
  RepaintCallback repaint() {
    return [this] {
      std::lock_guard lock(mutex_);
      ++posted_;
      changed_.notify_all();
    };
  }
  // The next event, waiting for one to be posted; none once the timeout passes.
  std::optional<WorkerEvent> next(BackgroundWorker& worker, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
      std::unique_lock lock(mutex_);
      const std::uint64_t seen = posted_;
      lock.unlock();
      if (auto event = worker.try_recv_event()) return event;
      lock.lock();
      if (!changed_.wait_until(lock, deadline, [&] { return posted_ != seen; })) return std::nullopt;
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t posted_ = 0;
};

inline std::vector<std::pair<std::string, float>> progress_of(const std::vector<WorkerEvent>& events) {
  std::vector<std::pair<std::string, float>> out;
  for (const auto& e : events) {
    if (const auto* p = std::get_if<event::Progress>(&e.body)) out.emplace_back(p->text, p->fraction);
  }
  return out;
}

}  // namespace tolvane_engine::worker_test
