/*
 * Builds the demo project's state from the demo score, without reading or analysing any audio. The
 * waveform is drawn from the score's events: each hit raises a short decaying bump in a fixed row
 * of levels, which then become symmetric points. The score's duration also sets the stems' lengths
 * and the loop region, so these stay in step with the score.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include "base_core/numeric.hpp"
#include "tolvane_engine/domain/demo_project.hpp"

namespace tolvane_engine {
namespace {

constexpr std::size_t kWaveformPoints = 420;

// The height a hit reaches at full velocity, so a kick stands out over a hi-hat struck equally
// hard.
float piece_weight(score_core::DrumKitPiece piece) {
  using P = score_core::DrumKitPiece;
  switch (piece) {
    case P::Kick:
    case P::Snare:
    case P::Crash: return 0.92f;
    case P::LowTom:
    case P::MidTom:
    case P::HighTom: return 0.78f;
    default: return 0.48f;  // hi-hats and ride
  }
}

}  // namespace

std::vector<WaveformPoint> build_demo_waveform(const score_core::DrumScore& score) {
  std::array<float, kWaveformPoints> levels;
  // The floor between hits; a score without events draws as a flat line at this level.
  levels.fill(0.1f);
  const double duration = static_cast<double>(std::max<std::uint64_t>(score.duration_ms, 1));
  const double last = static_cast<double>(kWaveformPoints - 1);
  for (const auto& hit : score.events) {
    // Maps time onto slots 0 to 419: in a piece of 8000 ms, a hit at 2000 ms lands on slot 105.
    const auto i = base_core::round_saturating<std::int64_t>(static_cast<double>(hit.timestamp_ms) / duration * last);
    if (i < 0) continue;
    const float level = static_cast<float>(hit.velocity) / 127.0f * piece_weight(hit.piece);
    for (std::int64_t k = 0; k <= 4; ++k) {
      // Cuts the tail at the last slot and skips a hit past the end altogether. With k subtracted
      // on the constant's side, a saturated index cannot overflow.
      if (i > static_cast<std::int64_t>(kWaveformPoints) - 1 - k) break;
      // A kick at velocity 127 gives about 0.92, 0.52, 0.29, 0.16 and 0.09 over its five slots;
      // the last is below the floor and changes nothing.
      const float decayed = std::clamp(std::exp(-0.58f * static_cast<float>(k)) * level, 0.08f, 0.96f);
      float& slot = levels[static_cast<std::size_t>(i + k)];
      // Overlapping hits keep the louder level instead of adding up, so the levels stay within
      // 0.96.
      slot = std::max(slot, decayed);
    }
  }
  std::vector<WaveformPoint> points;
  points.reserve(kWaveformPoints);
  for (std::size_t j = 0; j < kWaveformPoints; ++j) {
    const float level = levels[j];
    points.push_back(WaveformPoint{
        base_core::round_saturating<std::uint64_t>(static_cast<double>(j) / last * duration), -level, level,
        0.56f * level});
  }
  return points;
}

ProjectState build_demo_project() {
  ProjectState state;
  auto score = build_demo_score();
  // Copied now because the score is moved into the state further down, after the waveform has read
  // it.
  const std::uint64_t duration = score.duration_ms;

  state.input_kind = InputKind::AudioMix;
  state.source_name = "Pocket_Study_Studio_Mix.wav";
  state.audio_metadata = AudioMetadata{"Pocket_Study_Studio_Mix.wav", duration, 48000, 2, "wav", 3477696, std::nullopt};
  state.waveform = build_demo_waveform(score);
  state.model_status = AnalysisModelStatus{"htdemucs-ort+onset", "HTDemucs FT Drums", true,
                                           "HTDemucs drum separation ready \xC2\xB7 100% local offline processing."};
  state.mixer.master_volume = 1.0f;
  state.mixer.stems = {
      MixerStemState{"drums", "drums", "Drums", 1.0f, false, false, duration, std::nullopt},
      MixerStemState{"other", "other", "Accompaniment", 0.85f, false, false, duration, std::nullopt},
  };
  state.analysis_options = AnalysisOptions{};
  state.score = std::move(score);
  state.playback_position_ms = 0;
  state.practice.speed = 1.0;
  state.practice.synth_volume = 0.95f;
  state.practice.metronome_volume = 0.65f;
  state.practice.synth_muted = false;
  state.practice.synth_solo = false;
  state.practice.metronome_enabled = false;
  state.practice.audition_mode = AuditionMode::Synth;
  // The loop covers the first half of the piece, switched off. Half of a duration under 2 ms would
  // be 0, so 1 is added to keep the region from being empty.
  state.practice.loop_region = LoopRegion{0, duration < 2 ? duration / 2 + 1 : duration / 2, false};
  state.source_audio_loaded = true;
  state.score_revision = 1;
  return state;
}

}  // namespace tolvane_engine
