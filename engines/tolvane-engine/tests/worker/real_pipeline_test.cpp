/*
 * Runs real drum detection on generated audio, first by direct call and then through the whole
 * analysis. The groove goes to the cancellable detector and to the onset core, whose results and
 * error texts must agree exactly. The later tests use run_analysis or a spawned worker, which
 * report back through progress callbacks or queued events. Cancellation relies on token copies
 * sharing one state: a test keeps a copy, hands the other over with the job, and cancels once
 * detection is reported.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <random>

#include "cancellable_detection.hpp"
#include "codec_core/decode.hpp"
#include "tolvane_engine/worker/background_worker.hpp"
#include "tolvane_testing/fixtures.hpp"
#include "worker_test_support.hpp"

namespace tolvane_engine {
namespace {

using namespace std::chrono_literals;

// Kick thumps on the beat and noise ticks on the eighths at 100 BPM: enough for the real detector.
pcm_core::AudioBuffer synthetic_groove(double seconds) {
  constexpr std::uint32_t kRate = 44100;
  pcm_core::AudioBuffer buffer;
  buffer.layout = pcm_core::ChannelLayout::mono();
  buffer.sample_rate = kRate;
  const auto frames = static_cast<std::size_t>(seconds * kRate);
  buffer.samples.assign(frames, 0.0f);
  // The fixed seed gives the same noise on each call, so a failure can be repeated.
  std::mt19937 noise(7);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  // At 100 BPM a beat lasts 60 / 100 = 0.6 s, so an eighth is 0.3 s, or 13230 samples.
  const double eighth = 0.3;
  // Each start is computed from n rather than added to the last one, so truncation to whole
  // samples doesn't build up. Even n fall on the beat and get the kick.
  for (std::size_t start = 0, n = 0; start < frames; start = static_cast<std::size_t>(++n * eighth * kRate)) {
    const bool kick = n % 2 == 0;
    // 6000 samples is shorter than the 13230 between hits, so hits never overlap. The second bound
    // stops a late hit at the end of the buffer.
    for (std::size_t i = 0; i < 6000 && start + i < frames; ++i) {
      const double t = static_cast<double>(i) / kRate;
      const float tick = 0.3f * uniform(noise) * static_cast<float>(std::exp(-t * 60.0));
      const float thump = kick ? 0.8f * static_cast<float>(std::sin(2 * M_PI * 55.0 * t) * std::exp(-t * 18.0)) : 0.0f;
      buffer.samples[start + i] += tick + thump;
    }
  }
  return buffer;
}

TEST(CancellableDetection, FindsWhatTheOnsetCoreFinds) {
  const auto audio = synthetic_groove(8.0);
  const onset_core::DrumHitOptions options{34, 0.62f, true};
  auto ours = worker_detail::detect_drum_hits_cancellable(audio, options, base_core::CancelToken{});
  auto core = onset_core::detect_drum_hits(audio, options);
  ASSERT_TRUE(ours) << ours.error();
  ASSERT_TRUE(core);
  // Without this, two empty results would pass as equal.
  EXPECT_FALSE(ours->events.empty());
  // Exact equality, with no tolerance: a change to the arithmetic in only one of the detectors can
  // fail here.
  EXPECT_EQ(ours->events, core->events);
  EXPECT_EQ(ours->tempo_detected, core->tempo_detected);
  EXPECT_EQ(ours->tempo_bpm, core->tempo_bpm);
  EXPECT_EQ(ours->duration_ms, core->duration_ms);
}

TEST(CancellableDetection, ErrorsMatchTheCoreAndCancellationStops) {
  // 0.01 s is 441 samples, too short for either detector to accept.
  pcm_core::AudioBuffer short_audio = synthetic_groove(0.01);
  pcm_core::AudioBuffer no_rate = short_audio;
  no_rate.sample_rate = 0;
  for (const auto& audio : {short_audio, no_rate}) {
    auto ours = worker_detail::detect_drum_hits_cancellable(audio, {}, base_core::CancelToken{});
    auto core = onset_core::detect_drum_hits(audio, {});
    ASSERT_FALSE(ours);
    ASSERT_FALSE(core);
    EXPECT_EQ(ours.error(), core.error().message);
  }
  base_core::CancelToken cancelled;
  // Cancelled before the call, so the detector must notice a token that is already set.
  cancelled.cancel();
  auto stopped = worker_detail::detect_drum_hits_cancellable(synthetic_groove(2.0), {}, cancelled);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error(), "operation cancelled");
}

// A second of silence with a bright burst 30 ms before its end: its analysis once never ended.
// It ends now, and a cancel from the detection stage on ends it there.
TEST(RealPipeline, TheHatAtTheEndClipEndsAndACancelEndsItThere) {
  tolvane_testing::TempDir dir;
  const auto clip = dir / "hatend.wav";
  // 0.97 s of padding before the 0.03 s burst makes exactly one second. The exit code check also
  // stops the test where sox can't be run.
  ASSERT_EQ(tolvane_testing::run("sox -n -r 44100 -c 1 -b 16 " + tolvane_testing::shell_quote(clip.string()) +
                                 " synth 0.03 whitenoise highpass 6000 fade 0 0.03 0.02 pad 0.97 0")
                .exit_code,
            0);
  auto audio = codec_core::decode_audio_file(clip);
  ASSERT_TRUE(audio) << audio.error().to_string();
  const SharedAudio shared = share_audio(std::move(*audio));
  for (const bool cancel_in_detection : {false, true}) {
    SCOPED_TRACE(cancel_in_detection ? "cancelled" : "left to end");
    AnalysisInput input;
    input.audio = shared;
    input.input_kind = InputKind::DrumStem;
    // Copied out before input is moved away; the callback holds it by reference, so it must
    // outlive run_analysis.
    const base_core::CancelToken token = input.cancel;
    input.progress = [&](const JobProgress& progress) {
      if (cancel_in_detection && progress.stage == JobStage::Detecting) token.cancel();
    };
    const auto outcome = run_analysis(std::move(input));
    // The run left to end may return any outcome except cancelled; what matters is that it
    // returns.
    EXPECT_EQ(std::holds_alternative<AnalysisCancelled>(outcome), cancel_in_detection);
  }
}

TEST(RealPipeline, StemTranscriptionRisesThroughTheStagesToAScore) {
  auto worker = spawn_worker({});
  ASSERT_TRUE(worker);
  job::Transcribe job;
  job.audio = tolvane_engine::share_audio(synthetic_groove(10.0));
  job.title = "Groove";
  job.input_kind = InputKind::DrumStem;
  ASSERT_TRUE(worker->submit(WorkerRequest{{}, std::move(job)}));
  const auto events = worker_test::collect_until_done(*worker);
  const auto stages = worker_test::progress_of(events);
  ASSERT_EQ(stages.size(), 3u);
  EXPECT_EQ(stages[0].first, "Detecting and classifying drum hits");
  EXPECT_EQ(stages[2].first, "Editable drum score ready");
  for (std::size_t i = 1; i < stages.size(); ++i) EXPECT_GT(stages[i].second, stages[i - 1].second);
  const auto* done = std::get_if<event::Transcribed>(&events.back().body);
  ASSERT_TRUE(done);
  // Ten seconds hold 34 eighths, 17 of them with kicks, so one event per kick would not reach 20:
  // ticks have to be found too.
  EXPECT_GE(done->result.score.events.size(), 20u);
  EXPECT_NEAR(done->result.score.tempo_bpm, 100.0f, 3.0f);
}

TEST(RealPipeline, CancellingDuringDetectionEndsWellShortOfTheDetection) {
  using Clock = std::chrono::steady_clock;
  // A tenth of the groove, detected now under this machine's load, measures what the cancel
  // cuts short: the whole detection takes about ten times as long.
  const auto tenth_started = Clock::now();
  ASSERT_TRUE(worker_detail::detect_drum_hits_cancellable(synthetic_groove(18.0), {34, 0.62f, true}, {}));
  // The factor ties the 18 s measured here to the 180 s submitted below; change one length and the
  // factor must follow.
  const auto whole_detection = (Clock::now() - tenth_started) * 10;

  // Declared before the worker so that it is destroyed after it: the repaint callback points into
  // this object.
  worker_test::EventSignal signal;
  auto worker = spawn_worker(signal.repaint());
  ASSERT_TRUE(worker);
  base_core::CancelToken token;
  job::Transcribe job;
  job.audio = tolvane_engine::share_audio(synthetic_groove(180.0));
  job.cancel = token;
  job.input_kind = InputKind::DrumStem;
  ASSERT_TRUE(worker->submit(WorkerRequest{{}, std::move(job)}));
  bool detecting = false;
  while (!detecting) {
    // The 60 s limit applies to each event, not to the whole wait.
    auto next = signal.next(*worker, 60s);
    ASSERT_TRUE(next) << "detection never started";
    const auto* progress = std::get_if<event::Progress>(&next->body);
    detecting = progress && progress->stage == JobStage::Detecting;
  }
  const auto cancelled_at = Clock::now();
  token.cancel();
  std::optional<WorkerEvent> last;
  while (auto next = signal.next(*worker, 600s)) {
    // Read before next is moved from. Progress already queued when the cancel came is drained here
    // and doesn't end the loop.
    const bool ends = !std::holds_alternative<event::Progress>(next->body);
    last = std::move(next);
    if (ends) break;
  }
  const auto elapsed = Clock::now() - cancelled_at;
  ASSERT_TRUE(last);
  EXPECT_TRUE(std::holds_alternative<event::Cancelled>(last->body));
  // If the tenth took 0.4 s, the whole counts as 4 s and the cancelled job must end within 2 s.
  EXPECT_LT(elapsed, whole_detection / 2)
      << "whole detection " << std::chrono::duration_cast<std::chrono::milliseconds>(whole_detection).count() << " ms";
}

}  // namespace
}  // namespace tolvane_engine
