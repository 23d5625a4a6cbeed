#pragma once
// The audio thread's inbox: one slot per kind of command, each with its own coalescing rule, so
// a burst of user actions arrives as the few commands that still matter, in a fixed order
// (closed, transport, seek, mix, audition, synth score). Senders only take the mutex; what a
// send replaces is freed after the mutex is released.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "tolvane_engine/playback_control/audio_command.hpp"

namespace tolvane_engine {

struct MailboxReceive {
  enum class Outcome : std::uint8_t { Command, Timeout, Closed, Empty };
  Outcome outcome = Outcome::Empty;
  std::optional<AudioCommand> command;  // with Outcome::Command
};

class AudioCommandMailbox {
public:
  // Stop clears the queue, the seek and the mix; Pause drops queued entries after the last
  // Stop; Play clears the seek and the mix, replaces a queued Play and a Pause queued after
  // a Stop. At most two entries are ever queued.
  void send(TransportCommand command);
  // Latest wins.
  void put_seek(std::uint64_t position_ms, std::uint64_t length_ms);
  void put_mix(ProjectMix mix);
  void put_synth_score(SetSynthScoreCommand score);
  // Keeps the newest eight.
  void push_audition(AuditionCommand audition);
  // Once closed, every receive gives Closed.
  void close();

  // Waits until something arrives.
  MailboxReceive recv();
  // Timeout when nothing arrived within `wait`.
  MailboxReceive recv_timeout(std::chrono::nanoseconds wait);
  // Never waits; delivers only closed, transport, seek and mix, else Empty.
  MailboxReceive try_recv();

private:
  // Under the mutex; Empty when nothing was there.
  MailboxReceive pop(bool with_audition_and_score);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<TransportCommand> transport_;
  std::optional<SeekCommand> seek_;
  std::optional<ProjectMix> mix_;
  std::deque<AuditionCommand> auditions_;
  std::optional<SetSynthScoreCommand> synth_score_;
  bool closed_ = false;
};

inline constexpr std::size_t kAuditionBacklog = 8;

}  // namespace tolvane_engine
