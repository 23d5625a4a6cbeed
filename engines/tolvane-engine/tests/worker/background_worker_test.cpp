/*
 * Runs a real BackgroundWorker thread against stubbed services and checks its queue, shutdown,
 * naming, tickets and error handling. A Gate holds the thread inside a job: a test waits for the
 * stub to report entry, then acts while the worker is known to be busy. Closing a worker is done
 * by moving it into a small scope, whose end destroys it. Objects that stubs or callbacks hold by
 * reference are declared before the worker, so that they are destroyed after it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

#include "tolvane_engine/worker/background_worker.hpp"
#include "tolvane_testing/fixtures.hpp"
#include "worker_test_support.hpp"

namespace tolvane_engine {
namespace {

using namespace std::chrono_literals;
using worker_test::Gate;

// A transcription whose detection waits at the gate, so the worker stays busy.
WorkerServices services_blocking_in_detection(Gate& gate, base_core::CancelToken job_token) {
  WorkerServices services = worker_test::stub_services();
  // The stub waits on the token captured here, a copy that shares its state with the job's own,
  // and not on the one passed to it. The gate itself is not opened by the callers of this helper,
  // so cancelling that token is what ends the wait. The gate is held by reference and must outlive
  // the worker.
  services.analysis.detect = [&gate, job_token](const pcm_core::AudioBuffer&, const onset_core::DrumHitOptions&, const base_core::CancelToken&)
      -> base_core::expected<onset_core::DrumHitAnalysis, std::string> {
    gate.mark_entered();
    gate.wait(job_token);
    return worker_test::four_kicks();
  };
  return services;
}

// Marked as a drum stem, the job goes to detection without a separation stage, so a stub in
// analysis.detect is reached even when no model resolves.
WorkerRequest transcribe(JobTicket ticket, base_core::CancelToken cancel = {}) {
  job::Transcribe job;
  job.audio = tolvane_engine::share_audio(worker_test::silence());
  job.title = "Take";
  job.cancel = std::move(cancel);
  job.input_kind = InputKind::DrumStem;
  return WorkerRequest{ticket, std::move(job)};
}

// Callers give the path without an extension and the export adds it: "never" is written as
// never.pdf.
WorkerRequest export_pdf_to(const std::filesystem::path& path, JobTicket ticket = {}) {
  score_core::DrumScore score;
  score.events.push_back(worker_test::hit("a", 0, score_core::DrumKitPiece::Kick));
  return WorkerRequest{ticket, job::ExportPdf{score, path}};
}

TEST(BackgroundWorker, NinthWaitingJobIsRefusedAndLeavesNoRegistration) {
  tolvane_testing::TempDir dir;
  Gate gate;
  base_core::CancelToken running;
  auto worker = spawn_worker({}, services_blocking_in_detection(gate, running));
  ASSERT_TRUE(worker);
  ASSERT_TRUE(worker->submit(transcribe({1, 1}, running)));
  // Until detection is entered the first job may still be waiting in the queue, where it would
  // take one of the eight places and make the last export below fail to submit.
  ASSERT_TRUE(gate.wait_entered(10s));
  for (int i = 0; i < 8; ++i) {
    ASSERT_TRUE(worker->submit(export_pdf_to(dir / ("queued" + std::to_string(i)))));
  }
  // A token of its own for the ninth job, so that a registration left behind by the refusal would
  // show as a cancel on shutdown.
  base_core::CancelToken refused;
  const auto ninth = worker->submit(transcribe({1, 99}, refused));
  ASSERT_FALSE(ninth);
  EXPECT_EQ(ninth.error(), "Background worker queue is busy.");

  // Shutdown cancels what is registered: the running job, not the refused one.
  { auto gone = std::move(*worker); }
  EXPECT_TRUE(running.is_cancelled());
  EXPECT_FALSE(refused.is_cancelled());
}

TEST(BackgroundWorker, PostingToAnEndedWorkerIsUnavailable) {
  auto worker = spawn_worker({}, worker_test::stub_services());
  ASSERT_TRUE(worker);
  // The thread now belongs to moved, which lives to the end of the test. What is tested is the
  // emptied handle: it must answer with an error and no event, not crash or block.
  auto moved = std::move(*worker);
  const auto result = worker->submit(transcribe({}));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Background worker is unavailable.");
  EXPECT_FALSE(worker->try_recv_event());
}

TEST(BackgroundWorker, EmptyQueueReturnsNoEventWithoutWaiting) {
  auto worker = spawn_worker({}, worker_test::stub_services());
  ASSERT_TRUE(worker);
  // A receive that waited would wait here for good: nothing is ever posted.
  EXPECT_FALSE(worker->try_recv_event());
}

TEST(BackgroundWorker, ThreadIsNamed) {
  std::string name;
  std::atomic<bool> named{false};
  auto worker = spawn_worker(
      [&] {
        // The repaint callback runs on the worker thread, so pthread_self() is the thread under
        // test. The first repaint comes with a progress report, ahead of the job's last event, so
        // the name is written before collect_until_done returns. The exchange lets one call
        // through, which keeps later repaints from writing the string while the test reads it.
        if (named.exchange(true)) return;
        char buffer[32] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        name = buffer;
      },
      worker_test::stub_services());
  ASSERT_TRUE(worker);
  ASSERT_TRUE(worker->submit(transcribe({})));
  worker_test::collect_until_done(*worker);
  EXPECT_EQ(name, "tolvane-worker");
}

TEST(BackgroundWorker, DroppingDuringASlowSeparationCancelsIt) {
  tolvane_testing::TempDir dir;
  Gate gate;
  WorkerServices services = worker_test::stub_services();
  // A model path must resolve, or the job falls back to analysing the full mix and the separation
  // stub is not reached. The stub ignores the path, so no such file is needed.
  services.resolve_model = [] { return base_core::expected<std::filesystem::path, std::string>("/m/model.onnx"); };
  services.analysis.separate = [&gate](const pcm_core::AudioBuffer&, const std::filesystem::path&,
                                       const std::optional<onnx_core::OnnxRuntimeLocation>&,
                                       const base_core::CancelToken& cancel, SeparationProgressCallback)
      -> base_core::expected<std::vector<demix_core::SeparatedStem>, std::string> {
    gate.mark_entered();
    // Stands in for a model step that only a terminate request ends.
    gate.wait(cancel);
    return base_core::unexpected(std::string("operation cancelled"));
  };
  std::atomic<int> detections{0};
  // Counts detections to tell a cancelled separation from a failed one: a failure would go on to
  // the full mix and detect there, a cancel must end the job.
  services.analysis.detect = [&detections](const pcm_core::AudioBuffer&, const onset_core::DrumHitOptions&, const base_core::CancelToken&)
      -> base_core::expected<onset_core::DrumHitAnalysis, std::string> {
    ++detections;
    return worker_test::four_kicks();
  };
  auto worker = spawn_worker({}, services);
  ASSERT_TRUE(worker);
  base_core::CancelToken token;
  // Built by hand because transcribe() marks its job as a drum stem, which would skip the
  // separation this test blocks in.
  job::Transcribe job;
  job.audio = tolvane_engine::share_audio(worker_test::silence());
  job.cancel = token;
  ASSERT_TRUE(worker->submit(WorkerRequest{{1, 1}, std::move(job)}));
  // Queued behind the blocked job. Dropping the worker must discard it unstarted, which the
  // missing never.pdf shows at the end.
  ASSERT_TRUE(worker->submit(export_pdf_to(dir / "never")));
  ASSERT_TRUE(gate.wait_entered(10s));

  // The stand-in step ends only on cancel, so a drop that did not cancel would never return.
  { auto gone = std::move(*worker); }
  EXPECT_TRUE(token.is_cancelled());
  EXPECT_EQ(detections.load(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "never.pdf"));
}

// A job that ignores its token (a file read that hangs) must not keep the end of the worker, and
// so Quit, waiting for good; the thread left behind repaints nothing, since the window that gave
// the callback is gone by then.
TEST(BackgroundWorker, AJobThatIgnoresTheCancelIsLeftRunningAfterTheGrace) {
  // Shared with the thread, which outlives this test's frame until the gate opens.
  struct Shared {
    Gate gate;
    std::atomic<int> repaints{0};
    std::atomic<bool> returned{false};
  };
  // Both the detection stub and the repaint callback hold a shared_ptr copy, so whichever side
  // finishes last frees the state.
  auto shared = std::make_shared<Shared>();
  WorkerServices services = worker_test::stub_services();
  services.analysis.detect = [shared](const pcm_core::AudioBuffer&, const onset_core::DrumHitOptions&,
                                      const base_core::CancelToken&)
      -> base_core::expected<onset_core::DrumHitAnalysis, std::string> {
    shared->gate.mark_entered();
    shared->gate.wait(base_core::CancelToken{});  // a token nobody cancels
    shared->returned = true;
    return worker_test::four_kicks();
  };
  auto worker = spawn_worker([shared] { ++shared->repaints; }, services);
  ASSERT_TRUE(worker);
  base_core::CancelToken token;
  ASSERT_TRUE(worker->submit(transcribe({1, 1}, token)));
  ASSERT_TRUE(shared->gate.wait_entered(10s));
  // The count covers the whole process, so it is compared with its value just before the drop and
  // not with zero.
  const std::size_t left_before = worker_threads_left_running();
  const auto dropped_at = std::chrono::steady_clock::now();
  { auto gone = std::move(*worker); }
  const auto waited = std::chrono::steady_clock::now() - dropped_at;
  EXPECT_TRUE(token.is_cancelled());
  EXPECT_GE(waited, kWorkerStopGrace);
  // The lower bound is the rule: the drop gives the job its full grace. The 60 s above it only
  // allow for a slow machine while still catching a drop that waits for good.
  EXPECT_LT(waited, kWorkerStopGrace + 60s);
  EXPECT_EQ(worker_threads_left_running(), left_before + 1);

  // Read after the drop and before the gate opens. The job then runs on through its remaining
  // stages, which would normally repaint, so an unchanged count shows the callback is no longer
  // called.
  const int repaints = shared->repaints.load();
  shared->gate.open();
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!shared->returned && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(shared->returned);
  // The rest of the job (quantizing, its result) takes a few milliseconds.
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(shared->repaints.load(), repaints);
}

TEST(BackgroundWorker, AnExceptionEscapingAJobFailsThatJobAndTheThreadLivesOn) {
  struct Case {
    std::function<void()> raise;
    std::string text;
  };
  // An exception derived from std::exception contributes its what() text; anything else, here an
  // int, has no text to give and gets the general message.
  const Case cases[] = {
      {[] { throw std::runtime_error("detector broke"); }, "The job failed: detector broke"},
      {[] { throw 7; }, "The job failed with an unknown error."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::atomic<int> calls{0};
    WorkerServices services = worker_test::stub_services();
    services.analysis.detect = [&](const pcm_core::AudioBuffer&, const onset_core::DrumHitOptions&, const base_core::CancelToken&)
        -> base_core::expected<onset_core::DrumHitAnalysis, std::string> {
      // Only the first detection throws. The second job, on the same worker, gets a normal result,
      // which proves that the thread survived the exception.
      if (calls++ == 0) c.raise();
      return worker_test::four_kicks();
    };
    auto worker = spawn_worker({}, services);
    ASSERT_TRUE(worker);
    ASSERT_TRUE(worker->submit(transcribe({1, 1})));
    auto first = worker_test::collect_until_done(*worker);
    ASSERT_FALSE(first.empty());
    const auto* failed = std::get_if<event::Failed>(&first.back().body);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->message, c.text);
    ASSERT_TRUE(worker->submit(transcribe({1, 2})));
    auto second = worker_test::collect_until_done(*worker);
    ASSERT_FALSE(second.empty());
    EXPECT_TRUE(std::holds_alternative<event::Transcribed>(second.back().body));
  }
}

TEST(BackgroundWorker, EventsCarryTheTicketOfTheirJob) {
  tolvane_testing::TempDir dir;
  auto worker = spawn_worker({}, worker_test::stub_services());
  ASSERT_TRUE(worker);
  ASSERT_TRUE(worker->submit(export_pdf_to(dir / "old", {3, 7})));
  ASSERT_TRUE(worker->submit(export_pdf_to(dir / "new", {4, 8})));
  // Jobs run in the order submitted and each collect stops at the end of one job, so the first
  // call returns only the events of ticket {3, 7}. An export sends two: one progress report and
  // the result.
  auto first = worker_test::collect_until_done(*worker);
  auto second = worker_test::collect_until_done(*worker);
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 2u);
  for (const auto& e : first) EXPECT_EQ(e.ticket, (JobTicket{3, 7}));
  for (const auto& e : second) EXPECT_EQ(e.ticket, (JobTicket{4, 8}));
}

TEST(BackgroundWorker, FullEventQueueDropsProgressButKeepsTheResult) {
  std::atomic<int> repaints{0};
  // Must be more than the event queue holds, or nothing would be dropped.
  constexpr int kReports = 100;
  WorkerServices services = worker_test::stub_services();
  services.resolve_model = [] { return base_core::expected<std::filesystem::path, std::string>("/m/model.onnx"); };
  services.analysis.separate = [](const pcm_core::AudioBuffer&, const std::filesystem::path&,
                                  const std::optional<onnx_core::OnnxRuntimeLocation>&, const base_core::CancelToken&,
                                  SeparationProgressCallback progress)
      -> base_core::expected<std::vector<demix_core::SeparatedStem>, std::string> {
    for (int i = 0; i < kReports; ++i) (*progress)(JobProgress{"Separating drum stem", 0.2f, JobStage::Separating});
    return std::vector<demix_core::SeparatedStem>{worker_test::stem(demix_core::StemKind::Kind::Drums)};
  };
  auto worker = spawn_worker([&] { ++repaints; }, services);
  ASSERT_TRUE(worker);
  job::Transcribe job;
  job.audio = tolvane_engine::share_audio(worker_test::silence());
  ASSERT_TRUE(worker->submit(WorkerRequest{{}, std::move(job)}));
  // Every progress report repaints, delivered or not; the result waits for room.
  const int progress_reports = 1 + kReports + 3;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  // Nothing is received during this wait, so the queue fills and stays full. The 104 reports are
  // one before separation, 100 from the stub, and three for detecting, spelling and the finished
  // score.
  while (repaints.load() < progress_reports && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  // Exactly 104 also means that the result has not repainted yet: it is still waiting for room.
  ASSERT_EQ(repaints.load(), progress_reports);
  const auto events = worker_test::collect_until_done(*worker);
  // A full queue of progress reports plus the result, which got in once receiving made room.
  ASSERT_EQ(events.size(), kWorkerEventCapacity + 1);
  EXPECT_TRUE(std::holds_alternative<event::Transcribed>(events.back().body));
}

}  // namespace
}  // namespace tolvane_engine
