// Real separations in the worker: stand-in models on the pinned ONNX Runtime.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

#include "tolvane_testing/standin_models.hpp"
#include "tolvane_engine/worker/background_worker.hpp"
#include "worker_test_support.hpp"

namespace tolvane_engine {
namespace {

using namespace std::chrono_literals;

WorkerServices services_with_model(const std::filesystem::path& model) {
  WorkerServices services = default_worker_services();
  // Captures the path by value, because the resolver is called after this function has returned.
  // Steps not replaced here keep their defaults, so separation and detection are real.
  services.resolve_model = [model] { return base_core::expected<std::filesystem::path, std::string>(model); };
  services.resolve_runtime = [](const std::filesystem::path&) {
    return base_core::expected<onnx_core::OnnxRuntimeLocation, std::string>(tolvane_testing::test_runtime());
  };
  return services;
}

// The test song with a kick every half second, so the analysis after the separation has hits to find
// (a transcription that finds none is a failure).
pcm_core::AudioBuffer song_with_kicks(std::uint64_t frames) {
  pcm_core::AudioBuffer audio = tolvane_testing::test_song(frames);
  // The first kick comes at 0.25 s and the rest 0.5 s apart, which is 120 BPM. 200000 frames hold
  // nine of them.
  for (std::uint64_t at = 11025; at < frames; at += 22050) {
    for (std::uint64_t i = 0; i < 8000 && at + i < frames; ++i) {
      const float t = static_cast<float>(i) / 44100.0f;
      const float kick = 0.9f * std::exp(-t / 0.06f) * std::sin(2.0f * 3.14159265f * 58.0f * t);
      // Samples are interleaved stereo: frame 11025 is samples 22050 and 22051. The test song must
      // therefore have two channels.
      audio.samples[2 * (at + i)] += kick;
      audio.samples[2 * (at + i) + 1] += kick;
    }
  }
  return audio;
}

// Leaves input_kind at its default, which sends the job through separation, unlike a DrumStem job.
// A caller that passes a token keeps its own copy to cancel or inspect.
WorkerRequest transcribe_mix(std::uint64_t frames, base_core::CancelToken cancel = {}) {
  job::Transcribe job;
  job.audio = tolvane_engine::share_audio(song_with_kicks(frames));
  job.title = "Song";
  job.cancel = std::move(cancel);
  return WorkerRequest{{1, 1}, std::move(job)};
}

TEST(SeparationThroughWorker, SeparatedMixCarriesStemsAndAnAvailableModel) {
  tolvane_testing::TempDir dir;
  const auto model = tolvane_testing::make_standin(dir.path(), "identity");
  tolvane_testing::pin_drums_model(model);
  auto worker = spawn_worker({}, services_with_model(model));
  ASSERT_TRUE(worker);
  ASSERT_TRUE(worker->submit(transcribe_mix(200000)));
  const auto events = worker_test::collect_until_done(*worker, 300s);
  // Needed before events.back() below, since a timeout can return an empty list.
  ASSERT_FALSE(events.empty());
  const auto stages = worker_test::progress_of(events);
  // Equal neighbours are allowed here; the fraction just must not fall.
  for (std::size_t i = 1; i < stages.size(); ++i) EXPECT_GE(stages[i].second, stages[i - 1].second) << stages[i].first;
  const auto* done = std::get_if<event::Transcribed>(&events.back().body);
  ASSERT_TRUE(done);
  EXPECT_TRUE(done->result.model_status.available);
  EXPECT_FALSE(done->result.score.events.empty());
  EXPECT_EQ(done->result.model_status.detail,
            "HTDemucs drum stem separation followed by multiband onset classification.");
  ASSERT_TRUE(done->result.stems);
  // Stops the test before the indexing below if a stem is missing. The order is checked too: drums
  // first, then the rest.
  ASSERT_EQ(done->result.stems->size(), 2u);
  EXPECT_EQ((*done->result.stems)[0].id, "drums");
  EXPECT_EQ((*done->result.stems)[1].id, "other");
}

// The test never cancels the token itself, so destroying the worker has to cancel the running job
// and return without waiting for the model run to finish.
TEST(SeparationThroughWorker, DroppingTheWorkerDuringASlowModelRunCutsTheRunShort) {
  using Clock = std::chrono::steady_clock;
  tolvane_testing::TempDir dir;
  const auto model = tolvane_testing::make_standin(dir.path(), "slow");
  tolvane_testing::pin_drums_model(model);
  // Must outlive the worker, whose repaint callback points into it, so it is declared first.
  worker_test::EventSignal signal;
  auto worker = spawn_worker(signal.repaint(), services_with_model(model));
  ASSERT_TRUE(worker);
  base_core::CancelToken token;
  ASSERT_TRUE(worker->submit(transcribe_mix(400000, token)));
  // The first of three windows runs to its end and measures, under this machine's load, how
  // long one model run takes; the drop then lands inside the second run.
  std::optional<Clock::time_point> loaded_at, first_window_at;
  while (!first_window_at) {
    auto next = signal.next(*worker, 300s);
    ASSERT_TRUE(next) << "no window finished";
    const auto* progress = std::get_if<event::Progress>(&next->body);
    ASSERT_TRUE(progress) << "the job ended before its first window";
    // Matches the exact progress text. If that wording changes, loaded_at stays empty and the
    // assertion after the loop stops the test before it is dereferenced.
    if (progress->text == "Loading HTDemucs drum model") loaded_at = Clock::now();
    if (progress->stage == JobStage::Separating && progress->window == 1) first_window_at = Clock::now();
  }
  ASSERT_TRUE(loaded_at);
  const auto one_run = *first_window_at - *loaded_at;
  // With a run of 2 s, this waits 0.2 s into the second window. The drop must then finish within
  // 0.5 s, while the rest of that run would need about 1.8 s.
  std::this_thread::sleep_for(one_run / 10);
  // The clock covers the block below, where the worker is moved into a local and destroyed at the
  // closing brace. The outer worker is moved-from afterwards and must not be used.
  const auto start = Clock::now();
  { auto gone = std::move(*worker); }
  EXPECT_LT(Clock::now() - start, one_run / 4)
      << "one run " << std::chrono::duration_cast<std::chrono::milliseconds>(one_run).count() << " ms";
  // This copy shares its state with the one in the job, so it shows that the drop cancelled the
  // job.
  EXPECT_TRUE(token.is_cancelled());
}

}  // namespace
}  // namespace tolvane_engine
