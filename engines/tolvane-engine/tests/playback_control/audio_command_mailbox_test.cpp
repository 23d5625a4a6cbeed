/*
 * Sends commands to the mailbox in chosen orders and compares what it delivers, turned into short
 * words. Newer transport commands replace or drop those they make stale, and what remains comes
 * out by rank: transport, seek, mix, auditions, score. The tests fill a mailbox and then drain it
 * on one thread; only the last one sends and closes from other threads, to check that a blocked
 * wait wakes.
 */
#include "tolvane_engine/playback_control/audio_command_mailbox.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace tolvane_engine {
namespace {

using namespace std::chrono_literals;
using Outcome = MailboxReceive::Outcome;

std::unique_ptr<ProjectState> project_at(std::uint64_t playhead_ms) {
  auto s = std::make_unique<ProjectState>(default_project_state());
  s->playback_position_ms = playhead_ms;
  return s;
}

// A mixer update told apart by its length.
ProjectMix mix_at(std::uint64_t length_ms) { return ProjectMix{{}, {}, length_ms}; }

PauseCommand pause_at(std::uint64_t playhead_ms) { return PauseCommand{mix_at(0), playhead_ms}; }

// One number serves as both generation and playhead, and word() prints the generation, so it shows
// which of several plays survived.
PlayCommand play(std::uint64_t generation) { return PlayCommand{generation, project_at(generation), {}, nullptr}; }

// Each delivered command as a short word: "play 2", "pause 7", "stop", "seek 40", "mix 3",
// "audition 5", "score 9"; "empty", "timeout" or "closed" for the outcomes.
std::string word(const MailboxReceive& got) {
  // The outcomes without a command return here, so the command is dereferenced only when there is
  // one.
  switch (got.outcome) {
    case Outcome::Empty: return "empty";
    case Outcome::Timeout: return "timeout";
    case Outcome::Closed: return "closed";
    case Outcome::Command: break;
  }
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, PlayCommand>) return "play " + std::to_string(c.source_generation);
        if constexpr (std::is_same_v<C, PauseCommand>) return "pause " + std::to_string(c.position_ms);
        if constexpr (std::is_same_v<C, StopCommand>) return "stop";
        if constexpr (std::is_same_v<C, SeekCommand>) return "seek " + std::to_string(c.position_ms);
        if constexpr (std::is_same_v<C, UpdateMixCommand>) return "mix " + std::to_string(c.mix.length_ms);
        if constexpr (std::is_same_v<C, AuditionCommand>) return "audition " + std::to_string(c.velocity);
        if constexpr (std::is_same_v<C, SetSynthScoreCommand>) return "score " + std::to_string(c.score_revision);
        // Reached only by a command type with no branch above; the odd word then makes the
        // comparison fail.
        return "?";
      },
      *got.command);
}

// Everything the mailbox holds, in delivery order.
std::vector<std::string> drain(AudioCommandMailbox& m) {
  std::vector<std::string> out;
  for (;;) {
    // A zero wait ends with a timeout once the mailbox is empty, where recv() would block for
    // good. try_recv would not do either, since it leaves auditions and scores behind.
    MailboxReceive got = m.recv_timeout(0ms);
    if (got.outcome != Outcome::Command) return out;
    out.push_back(word(got));
  }
}

TEST(AudioCommandMailbox, TransportEntriesCoalesce) {
  struct Case {
    const char* what;
    std::function<void(AudioCommandMailbox&)> send;
    std::vector<std::string> delivered;
  };
  const Case cases[] = {
      {"play twice: one play with the second's data",
       [](AudioCommandMailbox& m) {
         m.send(play(1));
         m.send(play(2));
       },
       {"play 2"}},
      {"stop, pause, play: the pause is dropped",
       [](AudioCommandMailbox& m) {
         // The stop is what makes the pause redundant: in the next case the same pause and play,
         // with no stop ahead of them, are both delivered.
         m.send(StopCommand{});
         m.send(pause_at(7));
         m.send(play(3));
       },
       {"stop", "play 3"}},
      {"pause, play: both, pause first",
       [](AudioCommandMailbox& m) {
         m.send(pause_at(7));
         m.send(play(3));
       },
       {"pause 7", "play 3"}},
      {"play, pause: only the pause",
       [](AudioCommandMailbox& m) {
         // The later pause cancels the waiting play, so playback is not started just to be paused.
         m.send(play(3));
         m.send(pause_at(7));
       },
       {"pause 7"}},
      {"stop, play, pause: the pause replaces the play",
       [](AudioCommandMailbox& m) {
         m.send(StopCommand{});
         m.send(play(3));
         m.send(pause_at(7));
       },
       {"stop", "pause 7"}},
      {"a seek before a play is dropped",
       [](AudioCommandMailbox& m) {
         // A play carries its own playhead, and the earlier seek must not move it afterwards.
         m.put_seek(40, 100);
         m.send(play(1));
       },
       {"play 1"}},
      {"a seek before a stop is dropped, and so is a snapshot",
       [](AudioCommandMailbox& m) {
         m.put_seek(40, 100);
         m.put_mix(mix_at(5));
         m.send(StopCommand{});
       },
       {"stop"}},
      {"a seek before a pause stays, after it",
       [](AudioCommandMailbox& m) {
         // Unlike play and stop, a pause lets a waiting seek live, though the seek is delivered
         // second despite arriving first.
         m.put_seek(40, 100);
         m.send(pause_at(7));
       },
       {"pause 7", "seek 40"}},
      {"latest seek, snapshot and score win; seek before audition before score",
       [](AudioCommandMailbox& m) {
         // Sent in exactly the reverse of the delivery order, so the result can come only from the
         // mailbox's ranking and not from arrival. Of each pair only the later value survives.
         SetSynthScoreCommand first;
         first.score_revision = 8;
         m.put_synth_score(std::move(first));
         SetSynthScoreCommand second;
         second.score_revision = 9;
         m.put_synth_score(std::move(second));
         m.push_audition({score_core::DrumKitPiece::Kick, score_core::DrumArticulation::Normal, 5});
         m.put_mix(mix_at(2));
         m.put_mix(mix_at(3));
         m.put_seek(10, 100);
         m.put_seek(20, 100);
       },
       {"seek 20", "mix 3", "audition 5", "score 9"}},
  };
  for (const Case& c : cases) {
    // A new mailbox for each case, so nothing left over can leak into the next.
    AudioCommandMailbox m;
    c.send(m);
    EXPECT_EQ(drain(m), c.delivered) << c.what;
  }
}

TEST(AudioCommandMailbox, NineAuditionsKeepTheLastEightOneAtATime) {
  AudioCommandMailbox m;
  // Velocities number the auditions. Unlike seeks they queue up rather than replace each other;
  // the ninth pushes out the oldest, velocity 1.
  for (std::uint8_t v = 1; v <= 9; ++v) m.push_audition({score_core::DrumKitPiece::Kick, score_core::DrumArticulation::Normal, v});
  // try_recv leaves auditions (and scores) for the next wait.
  EXPECT_EQ(word(m.try_recv()), "empty");
  // All eight are still here, so the try_recv above took nothing out.
  EXPECT_EQ(drain(m), (std::vector<std::string>{"audition 2", "audition 3", "audition 4", "audition 5", "audition 6",
                                                 "audition 7", "audition 8", "audition 9"}));
}

TEST(AudioCommandMailbox, ClosedComesFirstAndStays) {
  AudioCommandMailbox m;
  m.send(play(1));
  m.put_seek(3, 4);
  // The play and the seek are still waiting, but closing outranks them and neither is delivered
  // afterwards.
  m.close();
  EXPECT_EQ(word(m.recv()), "closed");
  EXPECT_EQ(word(m.try_recv()), "closed");
  // A closed mailbox reports closed and not timeout, even to a wait with a limit.
  EXPECT_EQ(word(m.recv_timeout(1s)), "closed");
}

TEST(AudioCommandMailbox, WaitsEndOnArrivalOrTimeout) {
  AudioCommandMailbox m;
  m.put_seek(5, 10);
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(word(m.recv_timeout(1h)), "seek 5") << "queued: returns at once";
  // The bound is far below the one-hour wait yet loose enough that a slow machine cannot fail it.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 10min);

  const auto waited_from = std::chrono::steady_clock::now();
  // The seek was the only entry and has been taken, so this wait has to run its full 30 ms.
  EXPECT_EQ(word(m.recv_timeout(30ms)), "timeout");
  EXPECT_GE(std::chrono::steady_clock::now() - waited_from, 30ms);

  std::thread sender([&] {
    // The delay makes it likely that recv() is already blocked when the stop arrives; the expected
    // word is the same either way.
    std::this_thread::sleep_for(20ms);
    m.send(StopCommand{});
  });
  EXPECT_EQ(word(m.recv()), "stop");
  sender.join();
  // No delay here: close may come before or during the wait, and both must give closed.
  std::thread closer([&] { m.close(); });
  EXPECT_EQ(word(m.recv()), "closed");
  closer.join();
}

}  // namespace
}  // namespace tolvane_engine
