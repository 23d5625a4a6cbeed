#pragma once
// An audio port that records every command and plays back what a test tells it to.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tolvane_app_core/ports/audio_port.hpp"

namespace tolvane_testing {

struct AudioCall {
  std::string name;  // "start", "stop", "synth", "mix", "play", "pause", "seek", "audition"
  std::uint64_t generation = 0;
  std::uint64_t revision = 0;
  std::uint64_t position_ms = 0;  // play, pause, seek (requested)
  std::uint64_t length_ms = 0;    // synth, seek
  std::size_t events = 0;         // synth: hits of the score sent
  std::uint8_t articulation = 0, piece = 0, velocity = 0;  // audition
};

class RecordingAudio final : public tolvane_app_core::AudioPort {
 public:
  void start(std::function<void()> repaint) override;
  void stop() override;
  void update_synth_score(std::uint64_t generation, std::uint64_t revision, const score_core::DrumScore& score,
                          std::uint64_t length_ms) override;
  tolvane_app_core::PlaybackStatus take_status() override;
  std::vector<float> stem_levels(const tolvane_engine::ProjectState& project) override;
  void update_mix(const tolvane_engine::ProjectState& project) override;
  tolvane_app_core::TransportPosition play(const tolvane_engine::ProjectState& project,
                                           const tolvane_app_core::SharedAudio& audio,
                                           const std::vector<tolvane_engine::StemTrack>& stems,
                                           std::uint64_t generation) override;
  tolvane_app_core::TransportPosition pause(const tolvane_engine::ProjectState& project) override;
  tolvane_app_core::TransportPosition seek(std::uint64_t position_ms, std::uint64_t length_ms) override;
  void audition(score_core::DrumKitPiece piece, score_core::DrumArticulation articulation,
                std::uint8_t velocity) override;
  bool is_playing() override { return playing; }
  std::uint32_t sample_rate() override { return rate; }
  std::optional<tolvane_app_core::DemoAudio> build_demo_stems(const score_core::DrumScore& score) override;

  // The calls named `name`, oldest first.
  std::vector<AudioCall> calls_named(const std::string& name) const;

  std::vector<AudioCall> calls;
  std::vector<tolvane_engine::ProjectState> updated_projects;  // every snapshot sent by update_mix
  bool playing = false;            // what is_playing reports and play sets
  std::uint32_t rate = 44100;
  std::optional<tolvane_app_core::PlaybackStatus> next_status;  // handed out by the next take
  bool synthesizes_demo = true;    // build_demo_stems gives silence of the score's length
};

}  // namespace tolvane_testing
