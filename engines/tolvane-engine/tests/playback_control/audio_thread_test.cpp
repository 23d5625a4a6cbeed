#include "tolvane_engine/playback_control/audio_thread.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "fake_output.hpp"

namespace tolvane_engine {
namespace {

using namespace std::chrono_literals;
using audio_out_core::FakeStream;

// Generous: the machine may be loaded.
constexpr auto kPatience = 60s;

bool eventually(const std::function<bool()>& condition) {
  const auto until = std::chrono::steady_clock::now() + kPatience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

StemTrack tone_stem(std::string id, std::uint64_t ms) {
  auto source = testing::stereo_tone(48000, ms * 48, 220.0f);
  return StemTrack::create(id, id, id, source->buffer(), std::nullopt);
}

ProjectState project(std::uint64_t duration_ms, std::uint64_t playhead_ms) {
  ProjectState s = default_project_state();
  s.audio_metadata = AudioMetadata{};
  s.audio_metadata->duration_ms = duration_ms;
  s.mixer.stems = {{"drums", "drums", "Drums", 1.0f, false, false, duration_ms, std::nullopt}};
  s.playback_position_ms = playhead_ms;
  return s;
}

class AudioThreadTest : public testing::FakeOutputTest {
protected:
  // Starts the thread and waits until it opened its audition output.
  void start(AudioThread& audio, AudioThreadOptions options = {}) {
    audio.spawn([this] { repaints_.fetch_add(1); }, std::move(options));
    ASSERT_TRUE(eventually([&] { return !host_->streams().empty(); }));
  }

  std::size_t streams() const { return host_->streams().size(); }

  // Waits until the thread opened its `count`th stream and handled the play that opened it (it
  // repaints after each command, and every 24 ms while playing).
  void await_stream(std::size_t count) {
    ASSERT_TRUE(eventually([&] { return streams() == count; }));
    const int seen = repaints_.load();
    ASSERT_TRUE(eventually([&] { return repaints_.load() > seen; }));
  }

  // Runs the newest stream's callback `periods` times.
  void pump(std::size_t periods) {
    const std::shared_ptr<FakeStream> stream = host_->last_stream();
    std::vector<float> buffer(stream->period_frames() * 2);
    for (std::size_t i = 0; i < periods; ++i) stream->pump(std::span(buffer));
  }

  // Waits until the published status satisfies `condition`; returns the last status seen (its
  // error taken once, kept here).
  TakenStatus status_when(AudioThread& audio, const std::function<bool(const TakenStatus&)>& condition) {
    TakenStatus last;
    eventually([&] {
      TakenStatus s = audio.take_status();
      if (s.error) error_ = s.error;
      last = s;
      last.error = error_;
      return condition(last);
    });
    return last;
  }

  std::shared_ptr<audio_out_core::FakeHost> host_ = install();
  std::atomic<int> repaints_{0};
  std::optional<std::string> error_;
};

TEST_F(AudioThreadTest, SamePlayTwiceKeepsOneStreamAndAPauseResumesWithoutReopening) {
  AudioThread audio;
  start(audio);
  EXPECT_TRUE(eventually([&] { return audio.sample_rate() == 48000; })) << "the audition output's rate";
  const ProjectState p = project(3000, 1000);
  const TransportAnswer answer = audio.play(p, nullptr, {tone_stem("drums", 3000)}, 1);
  EXPECT_EQ(answer.position_ms, 1000u);
  EXPECT_TRUE(answer.flag);
  EXPECT_TRUE(audio.is_playing());
  await_stream(2);
  // Before the output moved, the status shows where the play starts.
  EXPECT_EQ(status_when(audio, [](const TakenStatus& s) { return s.playing; }).position_ms, 1000u);

  audio.play(p, nullptr, {tone_stem("drums", 3000)}, 1);
  pump(10);
  TakenStatus moved = status_when(audio, [](const TakenStatus& s) { return s.position_ms > 1000; });
  EXPECT_TRUE(moved.playing);
  EXPECT_EQ(streams(), 2u) << "same key: the output is reused";

  ProjectState paused = p;
  paused.playback_position_ms = moved.position_ms;
  EXPECT_EQ(audio.pause(paused), moved.position_ms);
  EXPECT_FALSE(audio.is_playing());
  pump(3);
  EXPECT_FALSE(status_when(audio, [](const TakenStatus& s) { return !s.playing; }).playing);

  paused.playback_position_ms = 2000;
  audio.play(paused, nullptr, {tone_stem("drums", 3000)}, 1);
  EXPECT_EQ(status_when(audio, [](const TakenStatus& s) { return s.playing; }).position_ms, 2000u);
  // The resumed transport reaches the callback through its mailbox, so the first periods may still
  // render paused: pump a period now and then until the output moves (about 90 periods are left).
  TakenStatus resumed;
  EXPECT_TRUE(eventually([&] {
    pump(1);
    resumed = status_when(audio, [](const TakenStatus&) { return true; });
    if (resumed.position_ms > 2000) return true;
    std::this_thread::sleep_for(50ms);
    return false;
  }));
  EXPECT_GE(resumed.position_ms, 2010u);
  EXPECT_EQ(streams(), 2u) << "resumed without reopening";
  EXPECT_FALSE(host_->streams()[1]->dropped());
  EXPECT_GT(repaints_.load(), 0);
  EXPECT_FALSE(error_);
}

TEST_F(AudioThreadTest, ASeekShowsItsTargetUntilTheOutputMoves) {
  AudioThread audio;
  start(audio);
  audio.play(project(5000, 0), nullptr, {tone_stem("drums", 5000)}, 1);
  await_stream(2);
  pump(1);
  status_when(audio, [](const TakenStatus& s) { return s.position_ms > 0; });

  EXPECT_EQ(audio.seek(3000, 5000).position_ms, 3000u);
  // The thread keeps reporting the target while the output still reports its old frame.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(audio.take_status().position_ms, 3000u);
  pump(1);
  const TakenStatus after = status_when(audio, [](const TakenStatus& s) { return s.position_ms != 3000; });
  EXPECT_EQ(after.position_ms, 3011u) << "one 512-frame period past the target";

  // Seeking beyond the end stops at the length.
  EXPECT_EQ(audio.seek(9000, 5000).position_ms, 5000u);
}

TEST_F(AudioThreadTest, TheEndStopsTheOutputAndTheNextPlayStartsFromZero) {
  AudioThread audio;
  start(audio);
  audio.play(project(300, 0), nullptr, {tone_stem("drums", 300)}, 1);
  await_stream(2);
  pump(40);
  const TakenStatus ended = status_when(audio, [](const TakenStatus& s) { return !s.playing; });
  EXPECT_EQ(ended.position_ms, 300u);
  EXPECT_TRUE(eventually([&] { return !audio.is_playing(); }));
  EXPECT_TRUE(eventually([&] { return host_->streams()[1]->dropped(); })) << "a finished output is closed";

  // Without an output, a seek is bounded by the finished length.
  EXPECT_EQ(audio.seek(5000, 90000).position_ms, 5000u);
  EXPECT_EQ(status_when(audio, [](const TakenStatus& s) { return s.position_ms != 5000; }).position_ms, 300u);

  // The shell copies the last position into the project: within 20 ms of the end starts over.
  const TransportAnswer again = audio.play(project(300, 290), nullptr, {tone_stem("drums", 300)}, 1);
  EXPECT_EQ(again.position_ms, 0u);
  ASSERT_TRUE(eventually([&] { return streams() == 3; }));
}

TEST_F(AudioThreadTest, AScoreEditWhilePlayingRebuildsTheOutputOnce) {
  AudioThread audio;
  start(audio);
  ProjectState p = project(2000, 0);
  p.score = score_core::DrumScore{};
  p.score->duration_ms = 2000;
  p.score_revision = 1;
  audio.update_synth_score(1, 1, *p.score, 2000);
  audio.play(p, nullptr, {tone_stem("drums", 2000)}, 1);
  ASSERT_TRUE(eventually([&] { return streams() == 2; }));
  status_when(audio, [](const TakenStatus& s) { return s.playing; });

  p.score_revision = 2;
  p.playback_position_ms = 500;
  audio.play(p, nullptr, {tone_stem("drums", 2000)}, 1);
  ASSERT_TRUE(eventually([&] { return streams() == 3; }));
  EXPECT_TRUE(host_->streams()[1]->dropped()) << "the old output stopped first";
  EXPECT_EQ(status_when(audio, [](const TakenStatus& s) { return s.playing; }).position_ms, 500u);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(streams(), 3u);
}

TEST_F(AudioThreadTest, ALostOutputStopsWithItsTextAndTheNextPlayReopens) {
  AudioThread audio;
  start(audio);
  const ProjectState p = project(3000, 0);
  audio.play(p, nullptr, {tone_stem("drums", 3000)}, 1);
  await_stream(2);
  pump(5);
  const std::uint64_t before = status_when(audio, [](const TakenStatus& s) { return s.position_ms > 50; }).position_ms;
  host_->last_stream()->lose_device();
  const TakenStatus lost = status_when(audio, [](const TakenStatus& s) { return s.error.has_value(); });
  EXPECT_EQ(lost.error, "Audio output device error: output device is no longer available");
  EXPECT_FALSE(lost.playing);
  EXPECT_EQ(lost.position_ms, before) << "the position is kept";
  EXPECT_TRUE(eventually([&] { return !audio.is_playing(); }));

  audio.play(p, nullptr, {tone_stem("drums", 3000)}, 1);
  EXPECT_TRUE(eventually([&] { return streams() == 3; }));
}

TEST_F(AudioThreadTest, ALostAuditionOutputIsReopenedByTheNextAudition) {
  AudioThread audio;
  start(audio);
  audio.audition(score_core::DrumKitPiece::Snare, score_core::DrumArticulation::Normal, 100);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(streams(), 1u) << "the open audition output is used";
  host_->streams()[0]->lose_device();
  audio.audition(score_core::DrumKitPiece::Snare, score_core::DrumArticulation::Normal, 100);
  EXPECT_TRUE(eventually([&] { return streams() == 2; }));
  // Bytes outside the piece and articulation tables are ignored.
  audio.audition(static_cast<score_core::DrumKitPiece>(10), score_core::DrumArticulation::Normal, 100);
  audio.audition(score_core::DrumKitPiece::Kick, static_cast<score_core::DrumArticulation>(7), 100);
}

TEST_F(AudioThreadTest, SynthTracksOverTheMemoryBudgetAreLeftOut) {
  AudioThread audio;
  AudioThreadOptions options;
  options.synth_memory_budget = 1000;
  start(audio, options);
  ProjectState p = project(2000, 0);
  p.score = score_core::DrumScore{};
  p.score->duration_ms = 2000;
  const std::string refused = "audio allocation failed for synthesized drum track (768000 bytes requested)";

  // With a stem to play it plays, and says why the drums are missing.
  audio.play(p, nullptr, {tone_stem("drums", 2000)}, 1);
  TakenStatus played = status_when(audio, [](const TakenStatus& s) { return s.error.has_value(); });
  EXPECT_EQ(played.error, refused);
  EXPECT_TRUE(played.playing);
  EXPECT_EQ(streams(), 2u);

  // Nothing else to play: the play fails with it.
  audio.stop();
  error_.reset();
  p.playback_position_ms = 700;
  audio.play(p, nullptr, {}, 2);
  const TakenStatus failed = status_when(audio, [](const TakenStatus& s) { return s.error.has_value(); });
  EXPECT_EQ(failed.error, refused);
  EXPECT_FALSE(failed.playing);
  EXPECT_EQ(failed.position_ms, 700u);
  EXPECT_EQ(streams(), 2u);
}

TEST_F(AudioThreadTest, NothingToPlayAndNoHandleThread) {
  AudioThread idle;  // never started
  const TransportAnswer answer = idle.play(project(1000, 400), nullptr, {}, 1);
  EXPECT_EQ(answer.position_ms, 400u);
  EXPECT_FALSE(answer.flag);
  const TakenStatus first = idle.take_status();
  EXPECT_EQ(first.error, kAudioNotInitialized);
  EXPECT_FALSE(first.playing);
  EXPECT_FALSE(idle.take_status().error) << "taken once";
  EXPECT_EQ(idle.sample_rate(), 44100u);

  AudioThread audio;
  start(audio);
  ProjectState empty = default_project_state();
  empty.playback_position_ms = 120;
  audio.play(empty, nullptr, {}, 1);
  const TakenStatus none = status_when(audio, [](const TakenStatus& s) { return s.error.has_value(); });
  EXPECT_EQ(none.error, "No playable audio or drum score is loaded.");
  EXPECT_EQ(none.position_ms, 120u);
  EXPECT_FALSE(none.playing);
  EXPECT_FALSE(audio.is_playing());
}

TEST_F(AudioThreadTest, StemLevelsOnlyWhilePlaying) {
  AudioThread audio;
  ProjectState p = project(3000, 1000);
  p.waveform = {{0, -0.5f, 0.5f, 0.2f}};
  EXPECT_EQ(audio.stem_levels(p), StemMeterLevels{});
  p.playing = true;
  EXPECT_GT(audio.stem_levels(p).drums, 0.0f);
}

class AudioThreadWithoutDevice : public testing::FakeOutputTest {};

TEST_F(AudioThreadWithoutDevice, PlayFailsWithTheDeviceTextAndTheThreadGoesOn) {
  install_no_device();
  {
    AudioThread audio;
    audio.spawn({});
    ASSERT_TRUE(eventually([&] { return audio.sample_rate() == 48000; }));
    audio.play(project(1000, 300), nullptr, {tone_stem("drums", 1000)}, 1);
    TakenStatus failed;
    ASSERT_TRUE(eventually([&] {
      failed = audio.take_status();
      return failed.error.has_value();
    }));
    EXPECT_EQ(failed.error, "Audio output device error: no default output device available");
    EXPECT_FALSE(failed.playing);
    EXPECT_EQ(failed.position_ms, 300u);
    EXPECT_TRUE(eventually([&] { return !audio.is_playing(); }));
    // Auditions fail silently; the thread still answers.
    audio.audition(score_core::DrumKitPiece::Kick, score_core::DrumArticulation::Normal, 100);
    audio.stop();
    EXPECT_TRUE(eventually([&] { return audio.take_status().position_ms == 0; }));
    EXPECT_FALSE(audio.take_status().error);
  }
  EXPECT_TRUE(threads_back());
}

// A mixer or practice change sends the thread only the mix; what it plays must still follow it:
// the loop fitted to the project's length, the mute and the master gain, on the same stream.
TEST_F(AudioThreadTest, MixerAndPracticeChangesWhilePlayingReachTheOutput) {
  AudioThread audio;
  start(audio);
  ProjectState p = project(3000, 1000);
  audio.play(p, nullptr, {tone_stem("drums", 3000)}, 1);
  await_stream(2);
  const auto peak_of_next_period = [&] {
    const std::shared_ptr<FakeStream> stream = host_->last_stream();
    std::vector<float> buffer(stream->period_frames() * 2);
    stream->pump(std::span(buffer));
    float peak = 0.0f;
    for (float v : buffer) peak = std::max(peak, std::abs(v));
    return peak;
  };
  ASSERT_TRUE(eventually([&] { return peak_of_next_period() > 0.4f; }));

  // Without the loop the song ends at 3000 ms, some 190 periods on; pumped slowly, so that the
  // update lands long before the output passes the loop's end.
  p.practice.loop_region = LoopRegion{1000, 2500, true};
  audio.update_mix(p);
  for (int i = 0; i < 400; ++i) {
    (void)peak_of_next_period();
    std::this_thread::sleep_for(2ms);
  }
  const TakenStatus looping = status_when(audio, [](const TakenStatus& s) { return s.position_ms > 0; });
  EXPECT_TRUE(looping.playing);
  EXPECT_GE(looping.position_ms, 1000u);
  EXPECT_LT(looping.position_ms, 2500u);

  p.mixer.stems[0].muted = true;
  audio.update_mix(p);
  // The gains glide (15 ms smoothing): silent means 80 dB down.
  EXPECT_TRUE(eventually([&] { return peak_of_next_period() < 1e-4f; })) << "the muted stem falls silent";

  p.mixer.stems[0].muted = false;
  p.mixer.master_volume = 0.5f;
  audio.update_mix(p);
  EXPECT_TRUE(eventually([&] {
    const float peak = peak_of_next_period();
    return peak > 0.2f && peak < 0.3f;
  })) << "half the master gain";
  EXPECT_EQ(streams(), 2u) << "no change reopens the output";
  EXPECT_FALSE(error_);
}

TEST_F(AudioThreadTest, DroppingTheHandleWhilePlayingEndsEveryThread) {
  {
    AudioThread audio;
    start(audio);
    audio.play(project(3000, 0), nullptr, {tone_stem("drums", 3000)}, 1);
    ASSERT_TRUE(eventually([&] { return streams() == 2; }));
    bool named = false;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
      std::ifstream comm(task.path() / "comm");
      std::string name;
      std::getline(comm, name);
      named = named || name == "tolvane-audio";
    }
    EXPECT_TRUE(named);
  }
  EXPECT_TRUE(host_->streams()[1]->dropped());
  EXPECT_TRUE(threads_back());
}

}  // namespace
}  // namespace tolvane_engine
