#pragma once
// The audio port over the engine's audio thread: each call forwards to the AudioThread handle.
// The handle's thread owns what it plays, so play copies the decoded audio and the stems.
#include "tolvane_app_core/ports/audio_port.hpp"
#include "tolvane_engine/playback_control/audio_thread.hpp"

namespace tolvane_app_core {

class AudioThreadPort final : public AudioPort {
 public:
  explicit AudioThreadPort(tolvane_engine::AudioThreadOptions options = {}) : options_(std::move(options)) {}

  void start(std::function<void()> repaint) override;
  void stop() override;
  void update_synth_score(std::uint64_t generation, std::uint64_t revision, const score_core::DrumScore& score,
                          std::uint64_t length_ms) override;
  PlaybackStatus take_status() override;
  // Per mixer stem, by kind: "drums" and "full_mix" show the drum channel, "other" the
  // accompaniment; other kinds 0.
  std::vector<float> stem_levels(const tolvane_engine::ProjectState& project) override;
  void update_mix(const tolvane_engine::ProjectState& project) override;
  TransportPosition play(const tolvane_engine::ProjectState& project, const SharedAudio& audio,
                         const std::vector<tolvane_engine::StemTrack>& stems, std::uint64_t generation) override;
  TransportPosition pause(const tolvane_engine::ProjectState& project) override;
  TransportPosition seek(std::uint64_t position_ms, std::uint64_t length_ms) override;
  void audition(score_core::DrumKitPiece piece, score_core::DrumArticulation articulation,
                std::uint8_t velocity) override;
  bool is_playing() override;
  std::uint32_t sample_rate() override;
  std::optional<DemoAudio> build_demo_stems(const score_core::DrumScore& score) override;

 private:
  tolvane_engine::AudioThreadOptions options_;
  tolvane_engine::AudioThread thread_;
};

}  // namespace tolvane_app_core
