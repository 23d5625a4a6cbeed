#pragma once
// The application's side of the audio playback thread: commands, the published status, the
// level meters and the demo's drum synthesis. The audio thread's handle implements it; until
// then the null audio below stands in (it behaves as a missing audio thread).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pcm_core/audio_buffer.hpp"
#include "score_core/drum_score.hpp"
#include "tolvane_engine/domain/project_state.hpp"
#include "tolvane_engine/domain/stem_track.hpp"

namespace tolvane_app_core {

using SharedAudio = std::shared_ptr<const pcm_core::AudioBuffer>;

// Where the transport is after a command.
struct TransportPosition {
  std::uint64_t position_ms = 0;
  bool playing = false;
};

// What the audio thread published since the last take.
struct PlaybackStatus {
  std::uint64_t position_ms = 0;
  std::optional<bool> playing;     // none: nothing was published
  std::optional<std::string> error;  // taken: a second take returns none
};

// The synthesized demo mix and its stem tracks ("drums" and "other").
struct DemoAudio {
  pcm_core::AudioBuffer mix;
  std::vector<tolvane_engine::StemTrack> stems;
};

inline constexpr const char* kAudioNotInitialized = "Audio playback is not initialized.";

class AudioPort {
 public:
  virtual ~AudioPort() = default;
  // Starts the audio thread; it calls `repaint` after status changes.
  virtual void start(std::function<void()> repaint) = 0;
  // Clears the running flag and the published position and sends stop.
  virtual void stop() = 0;
  // Hands a score to the drum synthesis; an empty score silences it.
  virtual void update_synth_score(std::uint64_t generation, std::uint64_t revision, const score_core::DrumScore& score,
                                  std::uint64_t length_ms) = 0;
  virtual PlaybackStatus take_status() = 0;
  // Level of each mixer stem of the project; zeros when idle.
  virtual std::vector<float> stem_levels(const tolvane_engine::ProjectState& project) = 0;
  // Sends the project's mixer, practice settings (the loop among them) and length.
  virtual void update_mix(const tolvane_engine::ProjectState& project) = 0;
  // Plays the project from its playhead.
  virtual TransportPosition play(const tolvane_engine::ProjectState& project, const SharedAudio& audio,
                                 const std::vector<tolvane_engine::StemTrack>& stems, std::uint64_t generation) = 0;
  // Pauses: the output stays open, the project's mix goes over and the playhead stays where it says.
  virtual TransportPosition pause(const tolvane_engine::ProjectState& project) = 0;
  virtual TransportPosition seek(std::uint64_t position_ms, std::uint64_t length_ms) = 0;
  virtual void audition(score_core::DrumKitPiece piece, score_core::DrumArticulation articulation,
                        std::uint8_t velocity) = 0;
  virtual bool is_playing() = 0;
  // The output rate once known, 44100 before.
  virtual std::uint32_t sample_rate() = 0;
  // The demo groove rendered by the drum synthesis; none when no synthesis is available.
  virtual std::optional<DemoAudio> build_demo_stems(const score_core::DrumScore& score) = 0;
};

// No audio thread: nothing plays, and starting playback leaves "Audio playback is not
// initialized." as the pending error.
class NullAudio final : public AudioPort {
 public:
  void start(std::function<void()>) override {}
  void stop() override {}
  void update_synth_score(std::uint64_t, std::uint64_t, const score_core::DrumScore&, std::uint64_t) override {}
  PlaybackStatus take_status() override;
  std::vector<float> stem_levels(const tolvane_engine::ProjectState& project) override;
  void update_mix(const tolvane_engine::ProjectState&) override {}
  TransportPosition play(const tolvane_engine::ProjectState& project, const SharedAudio&,
                         const std::vector<tolvane_engine::StemTrack>&, std::uint64_t) override;
  TransportPosition pause(const tolvane_engine::ProjectState& project) override;
  TransportPosition seek(std::uint64_t position_ms, std::uint64_t length_ms) override;
  void audition(score_core::DrumKitPiece, score_core::DrumArticulation, std::uint8_t) override {}
  bool is_playing() override { return false; }
  std::uint32_t sample_rate() override { return 44100; }
  std::optional<DemoAudio> build_demo_stems(const score_core::DrumScore&) override { return std::nullopt; }

 private:
  std::optional<std::string> pending_error_;
};

}  // namespace tolvane_app_core
