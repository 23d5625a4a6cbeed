/*
 * Passes commands between threads under one mutex and a condition variable. Transport commands
 * queue in order and are pruned as they arrive, while seek, mix and score have one slot each,
 * where a newer value replaces the older. Receivers take whatever pop ranks first, and closing
 * outranks everything still waiting.
 */
#include "tolvane_engine/playback_control/audio_command_mailbox.hpp"

#include <utility>
#include <vector>

namespace tolvane_engine {

// Pruning keeps at most two transport entries. Stop then Pause then Play ends as Stop, Play; Pause
// then Play then Play ends as Pause, Play.
void AudioCommandMailbox::send(TransportCommand command) {
  // Everything a rule removes dies here, after the mutex is released.
  std::vector<TransportCommand> removed;
  std::optional<ProjectMix> old_mix;
  {
    std::lock_guard lock(mutex_);
    // Stop makes everything queued before it pointless, including a waiting seek and mix.
    if (std::holds_alternative<StopCommand>(command)) {
      for (auto& entry : transport_) removed.push_back(std::move(entry));
      transport_.clear();
      seek_.reset();
      old_mix = std::exchange(mix_, std::nullopt);
    } else if (std::holds_alternative<PauseCommand>(command)) {
      old_mix = std::exchange(mix_, std::nullopt);
      // Pause cancels queued entries back to the last Stop, which must stay because it closes the
      // output. A waiting seek survives and is applied after the pause.
      while (!transport_.empty() && !std::holds_alternative<StopCommand>(transport_.back())) {
        removed.push_back(std::move(transport_.back()));
        transport_.pop_back();
      }
    } else {
      // Play carries its own project copy with a position and mix, so an older seek or mix must
      // not be applied after it.
      seek_.reset();
      old_mix = std::exchange(mix_, std::nullopt);
      if (!transport_.empty() && std::holds_alternative<PlayCommand>(transport_.back())) {
        removed.push_back(std::move(transport_.back()));
        transport_.pop_back();
      }
      if (transport_.size() == 2 && std::holds_alternative<StopCommand>(transport_[0]) &&
          std::holds_alternative<PauseCommand>(transport_[1])) {
        removed.push_back(std::move(transport_.back()));
        transport_.pop_back();
      }
    }
    transport_.push_back(std::move(command));
  }
  wake_.notify_one();
}

void AudioCommandMailbox::put_seek(std::uint64_t position_ms, std::uint64_t length_ms) {
  {
    std::lock_guard lock(mutex_);
    seek_ = SeekCommand{position_ms, length_ms};
  }
  wake_.notify_one();
}

void AudioCommandMailbox::put_mix(ProjectMix mix) {
  std::optional<ProjectMix> old_mix;
  {
    std::lock_guard lock(mutex_);
    // The replaced mix moves into a local declared outside the lock's scope, so it is destroyed
    // after the mutex is released.
    old_mix = std::exchange(mix_, std::move(mix));
  }
  wake_.notify_one();
}

void AudioCommandMailbox::put_synth_score(SetSynthScoreCommand score) {
  std::optional<SetSynthScoreCommand> old_score;
  {
    std::lock_guard lock(mutex_);
    old_score = std::exchange(synth_score_, std::move(score));
  }
  wake_.notify_one();
}

void AudioCommandMailbox::push_audition(AuditionCommand audition) {
  {
    std::lock_guard lock(mutex_);
    while (auditions_.size() >= kAuditionBacklog) auditions_.pop_front();
    // When the backlog is full the oldest hits make room, so the newest is kept.
    auditions_.push_back(audition);
  }
  wake_.notify_one();
}

void AudioCommandMailbox::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  wake_.notify_all();
}

// The caller must hold mutex_. The order of the tests is the priority: closed, transport, seek,
// mix, audition, score. Without with_audition_and_score, waiting hits and scores stay put and the
// answer is Empty.
MailboxReceive AudioCommandMailbox::pop(bool with_audition_and_score) {
  using Outcome = MailboxReceive::Outcome;
  const auto deliver = [](AudioCommand command) { return MailboxReceive{Outcome::Command, std::move(command)}; };
  if (closed_) return {Outcome::Closed, std::nullopt};
  if (!transport_.empty()) {
    TransportCommand front = std::move(transport_.front());
    transport_.pop_front();
    return std::visit([&](auto&& entry) { return deliver(AudioCommand(std::move(entry))); }, std::move(front));
  }
  if (seek_) return deliver(*std::exchange(seek_, std::nullopt));
  if (mix_) {
    UpdateMixCommand update{std::move(*mix_)};
    mix_.reset();
    return deliver(std::move(update));
  }
  if (!with_audition_and_score) return {Outcome::Empty, std::nullopt};
  if (!auditions_.empty()) {
    const AuditionCommand audition = auditions_.front();
    auditions_.pop_front();
    return deliver(audition);
  }
  if (synth_score_) {
    SetSynthScoreCommand score = std::move(*synth_score_);
    synth_score_.reset();
    return deliver(std::move(score));
  }
  return {Outcome::Empty, std::nullopt};
}

MailboxReceive AudioCommandMailbox::recv() {
  // The lock is held from the pop until the wait releases it, so a command sent in between cannot
  // be missed.
  std::unique_lock lock(mutex_);
  for (;;) {
    MailboxReceive got = pop(true);
    if (got.outcome != MailboxReceive::Outcome::Empty) return got;
    wake_.wait(lock);
  }
}

MailboxReceive AudioCommandMailbox::recv_timeout(std::chrono::nanoseconds wait) {
  // A fixed deadline keeps spurious wake-ups from stretching the wait.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::unique_lock lock(mutex_);
  for (;;) {
    MailboxReceive got = pop(true);
    if (got.outcome != MailboxReceive::Outcome::Empty) return got;
    if (std::chrono::steady_clock::now() >= deadline) return {MailboxReceive::Outcome::Timeout, std::nullopt};
    if (wake_.wait_until(lock, deadline) == std::cv_status::timeout) {
      // A command may have arrived just as the wait ran out, so look once more before reporting a
      // timeout.
      got = pop(true);
      if (got.outcome != MailboxReceive::Outcome::Empty) return got;
      return {MailboxReceive::Outcome::Timeout, std::nullopt};
    }
  }
}

MailboxReceive AudioCommandMailbox::try_recv() {
  std::lock_guard lock(mutex_);
  return pop(false);
}

}  // namespace tolvane_engine
