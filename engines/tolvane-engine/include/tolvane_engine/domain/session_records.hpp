#pragma once
// The small value records saved with a score: source identity, waveform overview, engine status,
// analysis options, mixer and practice controls.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json_core/value.hpp"

namespace tolvane_engine {

enum class InputKind : std::uint8_t { AudioMix = 0, DrumStem, Midi, RhythmEvents };
inline constexpr std::array<std::string_view, 4> kInputKindNames = {"audio_mix", "drum_stem", "midi", "rhythm_events"};

enum class AuditionMode : std::uint8_t { Audio = 0, Blend, Synth };
inline constexpr std::array<std::string_view, 3> kAuditionModeNames = {"audio", "blend", "synth"};

std::string_view to_string(InputKind kind);
std::string_view to_string(AuditionMode mode);

struct LoopRegion {
  std::uint64_t start_ms = 0;
  std::uint64_t end_ms = 0;
  bool enabled = false;
  bool operator==(const LoopRegion&) const = default;
};

// Defaults are the values of a fresh session.
struct PracticeSettings {
  float synth_volume = 0.92f;
  bool synth_muted = false;
  bool synth_solo = false;
  bool metronome_enabled = false;
  float metronome_volume = 0.65f;
  AuditionMode audition_mode = AuditionMode::Blend;
  double speed = 1.0;
  std::optional<LoopRegion> loop_region;
  bool operator==(const PracticeSettings&) const = default;
};

struct MixerStemState {
  std::string id;     // the stem track's id ("drums", "other", "full_mix")
  std::string kind;   // what presets pick stems by
  std::string label;
  float volume = 1.0f;
  bool muted = false;
  bool solo = false;
  std::uint64_t duration_ms = 0;
  std::optional<float> confidence;
  bool operator==(const MixerStemState&) const = default;
};

struct MixerState {
  float master_volume = 1.0f;
  std::vector<MixerStemState> stems;
  bool operator==(const MixerState&) const = default;
};

// "1/16", the default grid label.
std::string default_quantization();

struct AnalysisOptions {
  bool auto_separate = true;
  float sensitivity = 0.62f;
  std::string quantization = default_quantization();  // grid label, kept as written
  float quantize_strength = 0.85f;
  bool operator==(const AnalysisOptions&) const = default;
};

struct AnalysisModelStatus {
  std::string backend;
  std::string model_name;
  bool available = false;
  std::string detail;
  bool operator==(const AnalysisModelStatus&) const = default;
};

// The placeholder status of a fresh session.
AnalysisModelStatus default_model_status();

struct AudioMetadata {
  std::string path;
  std::uint64_t duration_ms = 0;
  std::uint32_t sample_rate = 0;
  std::uint64_t channels = 0;
  std::string format;  // lower-case extension, or "audio"
  std::uint64_t file_size = 0;
  std::optional<std::uint64_t> source_modified_unix_ms;
  bool operator==(const AudioMetadata&) const = default;
};

struct WaveformPoint {
  std::uint64_t offset_ms = 0;
  float min = 0.0f;
  float max = 0.0f;
  float rms = 0.0f;
  bool operator==(const WaveformPoint&) const = default;
};

struct WaveformLevel {
  float ms_per_point = 0.0f;
  std::uint64_t samples_per_point = 1;  // base points merged into one point
  std::vector<WaveformPoint> points;
  bool operator==(const WaveformLevel&) const = default;
};

struct SourceFingerprint {
  std::uint64_t size_bytes = 0;
  std::uint64_t modified_unix_ms = 0;
  std::optional<std::string> sha256;
  // Free members, kept and written back in ascending byte order of their keys.
  std::map<std::string, json_core::Value> extensions;
  // Members this record does not know, written back after `extensions`.
  std::map<std::string, json_core::Value> extra_members;
  bool operator==(const SourceFingerprint&) const = default;
};

}  // namespace tolvane_engine
