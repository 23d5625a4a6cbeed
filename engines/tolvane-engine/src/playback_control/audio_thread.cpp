// The audio thread's handle and its main loop.
#include "tolvane_engine/playback_control/audio_thread.hpp"

#include <pthread.h>

#include <chrono>
#include <system_error>

#include "audio_thread_state.hpp"
#include "tolvane_engine/playback_control/track_preparation.hpp"

namespace tolvane_engine {

namespace {

// While something plays the thread wakes at least this often to publish the position.
constexpr std::chrono::milliseconds kPlayingWake{24};

// Owns the outputs for the thread's whole life, so ThreadState needs no lock; other threads see
// only the mailbox and the shared status. If no audition device opens, output_rate keeps its
// default of 48000 and playback can still be tried.
void audio_thread_main(std::shared_ptr<AudioCommandMailbox> mailbox, std::shared_ptr<AudioThreadShared> shared,
                       std::function<void()> repaint, AudioThreadOptions options) {
  ::pthread_setname_np(::pthread_self(), "tolvane-audio");
  audio_thread::ThreadState state;
  state.audition_device = options.audition_device;
  state.synth_memory_budget = options.synth_memory_budget.value_or(default_synth_memory_budget());
  if (auto opened = open_audition_device(state.audition_device)) {
    state.output_rate = opened->sample_rate();
    state.audition.emplace(std::move(*opened));
  }
  shared->output_rate.store(state.output_rate);
  const audio_thread::Outlets out{*shared, repaint};

  using Outcome = MailboxReceive::Outcome;
  for (;;) {
    const bool playing = state.playback && state.playback->playing;
    // With nothing playing there is no position to publish, so the thread sleeps until a command
    // arrives.
    MailboxReceive got = playing ? mailbox->recv_timeout(kPlayingWake) : mailbox->recv();
    if (got.outcome == Outcome::Closed) break;
    if (got.outcome == Outcome::Command) {
      handle_audio_command(state, std::move(*got.command), out);
      bool closed = false;
      // Drains waiting transport, seek and mix commands before publishing, so a burst is settled
      // in one wake-up. Auditions and scores are left for the next receive at the top of the loop,
      // which keeps slow synthesis from delaying a Stop.
      for (;;) {
        MailboxReceive more = mailbox->try_recv();
        if (more.outcome == Outcome::Closed) closed = true;
        if (more.outcome != Outcome::Command) break;
        handle_audio_command(state, std::move(*more.command), out);
      }
      // The mailbox can close during the drain; leaving here skips the publish and goes straight
      // to stopping the output.
      if (closed) break;
    }
    publish_after_wake(state, out);
  }
  if (state.playback) state.playback->handle.stop();
}

}  // namespace

AudioThread::AudioThread() : shared_(std::make_shared<AudioThreadShared>()) {}

AudioThread::~AudioThread() {
  // Closing must come before the join, because an idle thread blocks in recv until it is woken.
  if (auto mailbox = std::move(mailbox_)) mailbox->close();
  if (thread_.joinable()) thread_.join();
}

void AudioThread::spawn(std::function<void()> repaint, AudioThreadOptions options) {
  // A second call does nothing once a thread runs. After a failed start mailbox_ is still empty,
  // so spawn can be called again.
  if (mailbox_) return;
  shared_->output_rate.store(44100);
  auto mailbox = std::make_shared<AudioCommandMailbox>();
  try {
    thread_ = std::thread(audio_thread_main, mailbox, shared_, std::move(repaint), std::move(options));
  } catch (const std::system_error& e) {
    std::lock_guard lock(shared_->status.lock);
    shared_->status.status.error = std::string("Failed to start audio playback thread: ") + e.what();
    return;
  }
  // Set only after the thread exists, so a non-empty mailbox_ means that someone receives the
  // commands.
  mailbox_ = std::move(mailbox);
}

bool AudioThread::is_playing() const { return shared_->running.load(); }

TakenStatus AudioThread::take_status() {
  std::lock_guard lock(shared_->status.lock);
  PlaybackStatus& s = shared_->status.status;
  // Reading takes the error away, so each one is handed out once; position and playing stay.
  return TakenStatus{s.position_ms, s.playing, std::exchange(s.error, std::nullopt)};
}

std::uint32_t AudioThread::sample_rate() const {
  const std::uint32_t rate = shared_->output_rate.load();
  return rate == 0 ? 44100 : rate;
}

void AudioThread::update_mix(const ProjectState& project) {
  // The mixer and practice settings only: the score and the waveform of an hour-long song are
  // megabytes, and a fader sends this every frame.
  if (mailbox_) mailbox_->put_mix(project_mix(project));
}

void AudioThread::audition(score_core::DrumKitPiece piece, score_core::DrumArticulation articulation,
                           std::uint8_t velocity) {
  if (mailbox_) {
    mailbox_->push_audition(AuditionCommand{piece, articulation, velocity});
  }
}

void AudioThread::update_synth_score(std::uint64_t source_generation, std::uint64_t score_revision,
                                     score_core::DrumScore score, std::uint64_t duration_ms) {
  if (mailbox_) mailbox_->put_synth_score(SetSynthScoreCommand{std::move(score), source_generation, score_revision, duration_ms});
}

// Answers at once with the expected start, while the audio thread opens the output later and
// corrects the status if that fails.
TransportAnswer AudioThread::play(const ProjectState& project, std::shared_ptr<const pcm_core::AudioBuffer> source,
                                  std::vector<StemTrack> stems, std::uint64_t source_generation) {
  const std::uint64_t start = resolve_start_position(project, playback_length_ms(project));
  if (!mailbox_) {
    shared_->running.store(false);
    std::lock_guard lock(shared_->status.lock);
    PlaybackStatus& s = shared_->status.status;
    s.position_ms = start;
    s.playing = false;
    // An error already waiting, such as the one from a failed spawn, says more and is kept.
    if (!s.error) s.error = kAudioNotInitialized;
    return {start, false};
  }
  shared_->running.store(true);
  {
    // The status is written before the command is sent. Written afterwards, it could overwrite the
    // audio thread's own result, including an error.
    std::lock_guard lock(shared_->status.lock);
    shared_->status.status = PlaybackStatus{std::nullopt, start, true};
  }
  mailbox_->send(PlayCommand{source_generation, std::make_unique<ProjectState>(project), std::move(stems), std::move(source)});
  return {start, true};
}

TransportAnswer AudioThread::seek(std::uint64_t position_ms, std::uint64_t length_ms) {
  // The position is clamped here, so the answer, the status and the command agree: 200000 in a
  // length of 180000 becomes 180000.
  const std::uint64_t p = std::min(position_ms, length_ms);
  const bool running = shared_->running.load();
  {
    std::lock_guard lock(shared_->status.lock);
    shared_->status.status.position_ms = p;
    shared_->status.status.playing = running;
  }
  if (mailbox_) mailbox_->put_seek(p, length_ms);
  return {p, running};
}

void AudioThread::stop() {
  shared_->running.store(false);
  {
    std::lock_guard lock(shared_->status.lock);
    shared_->status.status.position_ms = 0;
    shared_->status.status.playing = false;
  }
  if (mailbox_) mailbox_->send(StopCommand{});
}

// The levels are estimated from the project and meter_phase_, not measured from the output, and
// are default values when neither the thread nor the project is playing.
StemMeterLevels AudioThread::stem_levels(const ProjectState& project) {
  if (!shared_->running.load() && !project.playing) return {};
  return estimate_stem_meter(project, meter_phase_);
}

std::uint64_t AudioThread::pause(const ProjectState& project) {
  shared_->running.store(false);
  {
    std::lock_guard lock(shared_->status.lock);
    // The project's position stands in until the audio thread handles the pause and, if it has an
    // output, publishes that output's position.
    shared_->status.status.position_ms = project.playback_position_ms;
    shared_->status.status.playing = false;
  }
  if (mailbox_) mailbox_->send(PauseCommand{project_mix(project), project.playback_position_ms});
  return project.playback_position_ms;
}

}  // namespace tolvane_engine
