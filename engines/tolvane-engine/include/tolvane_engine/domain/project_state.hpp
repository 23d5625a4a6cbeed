#pragma once
// The application's in-memory state of the open project (saved through the project document).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "score_core/drum_score.hpp"
#include "tolvane_engine/domain/session_records.hpp"

namespace tolvane_engine {

struct ProjectState {
  InputKind input_kind = InputKind::AudioMix;
  std::optional<std::string> source_name;
  std::optional<std::string> source_path;  // when a file is behind the project
  std::optional<AudioMetadata> audio_metadata;
  std::vector<WaveformPoint> waveform;
  std::vector<WaveformLevel> waveform_levels;
  AnalysisModelStatus model_status;
  MixerState mixer;
  AnalysisOptions analysis_options;
  std::optional<score_core::DrumScore> score;
  std::uint64_t playback_position_ms = 0;
  bool playing = false;
  // Practice values.
  std::optional<LoopRegion> loop_region;
  double speed = 1.0;
  float synth_volume = 0.0f;
  float metronome_volume = 0.0f;
  bool synth_muted = false;
  bool synth_solo = false;
  bool metronome_enabled = false;
  AuditionMode audition_mode = AuditionMode::Audio;
  // The save takes the in-memory source audio when set.
  bool source_audio_loaded = false;
  std::uint64_t score_revision = 0;

  // Whether some mixer channel has kind "drums" (exact).
  bool has_drum_stem() const;
  // The practice values as one record, and taken from one.
  PracticeSettings practice() const;
  void set_practice(const PracticeSettings& practice);
  bool operator==(const ProjectState&) const = default;
};

// A fresh, empty session.
ProjectState default_session_state();

}  // namespace tolvane_engine
