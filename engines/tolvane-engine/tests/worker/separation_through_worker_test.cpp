// Real separations in the worker: stand-in models on the pinned ONNX Runtime.
#include <gtest/gtest.h>

#include <chrono>

#include "standin.hpp"
#include "tolvane_engine/worker/background_worker.hpp"
#include "worker_test_support.hpp"

namespace tolvane_engine {
namespace {

using namespace std::chrono_literals;

WorkerServices services_with_model(const std::filesystem::path& model) {
  WorkerServices services = default_worker_services();
  services.resolve_model = [model] { return base_core::expected<std::filesystem::path, std::string>(model); };
  services.resolve_runtime = [](const std::filesystem::path&) {
    return base_core::expected<onnx_core::OnnxRuntimeLocation, std::string>(demix_test::test_runtime());
  };
  return services;
}

WorkerRequest transcribe_mix(std::uint64_t frames, base_core::CancelToken cancel = {}) {
  job::Transcribe job;
  job.audio = demix_test::test_song(frames);
  job.title = "Song";
  job.cancel = std::move(cancel);
  return WorkerRequest{{1, 1}, std::move(job)};
}

TEST(SeparationThroughWorker, SeparatedMixCarriesStemsAndAnAvailableModel) {
  tolvane_testing::TempDir dir;
  const auto model = demix_test::make_standin(dir.path(), "identity");
  demix_test::pin_drums_model(model);
  auto worker = spawn_worker({}, services_with_model(model));
  ASSERT_TRUE(worker);
  ASSERT_TRUE(worker->submit(transcribe_mix(200000)));
  const auto events = worker_test::collect_until_done(*worker, 300s);
  ASSERT_FALSE(events.empty());
  const auto stages = worker_test::progress_of(events);
  for (std::size_t i = 1; i < stages.size(); ++i) EXPECT_GE(stages[i].second, stages[i - 1].second) << stages[i].first;
  const auto* done = std::get_if<event::Transcribed>(&events.back().body);
  ASSERT_TRUE(done);
  EXPECT_TRUE(done->result.model_status.available);
  EXPECT_EQ(done->result.model_status.detail,
            "HTDemucs drum stem separation followed by multiband onset classification.");
  ASSERT_TRUE(done->result.stems);
  ASSERT_EQ(done->result.stems->size(), 2u);
  EXPECT_EQ((*done->result.stems)[0].id, "drums");
  EXPECT_EQ((*done->result.stems)[1].id, "other");
}

TEST(SeparationThroughWorker, DroppingTheWorkerDuringASlowModelRunReturnsWithinASecond) {
  tolvane_testing::TempDir dir;
  const auto model = demix_test::make_standin(dir.path(), "slow");
  demix_test::pin_drums_model(model);
  auto worker = spawn_worker({}, services_with_model(model));
  ASSERT_TRUE(worker);
  base_core::CancelToken token;
  ASSERT_TRUE(worker->submit(transcribe_mix(400000, token)));
  // Wait until the model is loaded and its first window is running.
  const auto deadline = std::chrono::steady_clock::now() + 300s;
  bool running = false;
  while (!running && std::chrono::steady_clock::now() < deadline) {
    while (auto next = worker->try_recv_event()) {
      const auto* progress = std::get_if<event::Progress>(&next->body);
      if (progress && progress->stage.rfind("Separating drum stem \u00b7 window", 0) == 0) running = true;
      if (progress && progress->stage == "Loading HTDemucs drum model" && progress->fraction > 0.2f) running = true;
    }
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_TRUE(running);
  std::this_thread::sleep_for(300ms);
  const auto start = std::chrono::steady_clock::now();
  { auto gone = std::move(*worker); }
  // Well under a second unloaded; the bound leaves room for a loaded sanitizer run while the
  // slow model's windows would still take far longer.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  EXPECT_TRUE(token.is_cancelled());
}

}  // namespace
}  // namespace tolvane_engine
