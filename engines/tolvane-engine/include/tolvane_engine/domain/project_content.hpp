#pragma once
// What the open project (ProjectState) and the session record of its document
// (TolvaneProjectSession) both hold, held once: a member added here is saved, read back and
// played without a second copy to keep in step.
#include <optional>
#include <string>
#include <vector>

#include "score_core/drum_score.hpp"
#include "tolvane_engine/domain/session_records.hpp"

namespace tolvane_engine {

struct ProjectContent {
  InputKind input_kind = InputKind::AudioMix;
  std::optional<std::string> source_path;  // when a file is behind the project
  std::optional<std::string> source_name;
  std::optional<AudioMetadata> audio_metadata;
  std::vector<WaveformPoint> waveform;
  std::vector<WaveformLevel> waveform_levels;
  std::optional<score_core::DrumScore> score;
  // A document without "modelStatus" reads as the placeholder status.
  AnalysisModelStatus model_status = default_model_status();
  MixerState mixer;  // "mixerState" in the document
  bool operator==(const ProjectContent&) const = default;
};

}  // namespace tolvane_engine
